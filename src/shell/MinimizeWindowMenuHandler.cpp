/*
 * Claims the shared Minimize item for its window during an enabling pass, and minimises that
 * window when the item's command reaches it.
 */
#include "MinimizeWindowMenuHandler.h"

#include "platform/WindowList.h"
#include "shell/WindowMenuGuard.h"

MinimizeWindowMenuHandler::MinimizeWindowMenuHandler(QWidget* w)
    : WindowCommandHandler(w, "MinimizeWindowMenuHandler.Constructor")
{
}

bool MinimizeWindowMenuHandler::isCollapsable(const QWidget* w)
{
    // Comparing the whole window type leaves out dialogs and tool windows; a null window gives
    // false.
    return w && w->windowType() == Qt::Window &&
           w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
}

void MinimizeWindowMenuHandler::EnableMenu(NotifyingMenuItem* item)
{
    windowmenu::guarded("MinimizeWindowMenuHandler.EnableMenu", [&] {
        // The handlers of all registered windows sit on the same item, so this test lets only the
        // front window's handler claim it.
        if (window() && window() == platform::frontNonFloatingWindow())
            claim(item);
    });
}

bool MinimizeWindowMenuHandler::Action(NotifyingMenuItem*)
{
    return windowmenu::guarded("MinimizeWindowMenuHandler.Action", [&] {
        if (isCollapsable(window()))
            window()->showMinimized();
        return false;
    });
}
