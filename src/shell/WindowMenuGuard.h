#pragma once
// How the Window menu's classes check their contracts and report what they cannot handle: a
// failed check raises the contract exception, and every exception that leaves one of their
// methods is logged with the method's location text and goes on to the caller.

namespace windowmenu {

void Require(bool condition);
void Ensure(bool condition);

// Logs the exception being handled with the location (the caller rethrows it).
void logCurrentException(const char* location);

// Runs body; an exception it raises is logged with location and raised again.
template <class F>
auto guarded(const char* location, F&& body) -> decltype(body())
{
    try {
        return body();
    } catch (...) {
        logCurrentException(location);
        throw;
    }
}

} // namespace windowmenu
