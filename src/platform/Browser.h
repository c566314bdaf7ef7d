#pragma once
// Opening an address in the user's default browser. A test seam like the others (Seams.h): the
// real opener by default; tests put a hook in its place and read what would have opened.

#include <QUrl>
#include <functional>

namespace platform {

// Opens url in the default browser; false when nothing could open it.
bool ShowURL(const QUrl& url);

// Sends the addresses to hook instead (an empty function restores the real opener). Returns the
// hook that was set before.
using BrowserHook = std::function<bool(const QUrl&)>;
BrowserHook setBrowserHook(BrowserHook hook);

} // namespace platform
