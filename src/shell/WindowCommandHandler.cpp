#include "WindowCommandHandler.h"

#include "shell/WindowMenuGuard.h"

WindowCommandHandler::WindowCommandHandler(QWidget* w, const char* location)
{
    windowmenu::guarded(location, [&] {
        windowmenu::Require(w != nullptr);
        window_ = w;
        windowmenu::Ensure(window_ != nullptr);
    });
}
