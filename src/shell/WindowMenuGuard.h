#pragma once
// How the Window menu's classes report what they cannot handle: every exception that leaves one
// of their methods goes to DBCModule::LogException with the method's location text, which logs
// it when logging is on and raises it again to the caller.

#include "core/DBCModule.h"

#include <exception>

namespace windowmenu {

// Runs body; an exception it raises is logged with location and raised again.
template <class F>
auto guarded(const char* location, F&& body) -> decltype(body())
{
    try {
        return body();
    } catch (...) {
        DBCModule::LogException(std::current_exception(), QString::fromLatin1(location));
    }
}

} // namespace windowmenu
