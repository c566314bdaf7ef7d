/*
 * Refuses a null window, then keeps it in a QPointer, so window() gives null once the window is
 * destroyed.
 */
#include "WindowCommandHandler.h"

#include "shell/WindowMenuGuard.h"

WindowCommandHandler::WindowCommandHandler(QWidget* w, const char* location)
{
    windowmenu::guarded(location, [&] {
        DBCModule::Require(w != nullptr);
        window_ = w;
        DBCModule::Ensure(window_ != nullptr);
    });
}
