/*
 * Hands an address to the hook when one is set, otherwise to the desktop's opener; one
 * function-local static holds the hook for both functions.
 */
#include "Browser.h"

#include <QDesktopServices>

namespace platform {

namespace {
BrowserHook& browserHook()
{
    static BrowserHook hook;
    return hook;
}
} // namespace

bool ShowURL(const QUrl& url)
{
    if (const BrowserHook& hook = browserHook())
        return hook(url);
    return QDesktopServices::openUrl(url);
}

BrowserHook setBrowserHook(BrowserHook hook)
{
    BrowserHook previous = std::move(browserHook());
    browserHook() = std::move(hook);
    return previous;
}

} // namespace platform
