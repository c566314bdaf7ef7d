/*
 * Keeps one window's menu entry in step with its title and front state at each enabling pass, and
 * shows, raises and activates the window when the entry is chosen.
 */
#include "WindowListMenuHandler.h"

#include "platform/WindowList.h"
#include "shell/NotifyingMenuItem.h"
#include "shell/WindowMenuGuard.h"

WindowListMenuHandler::WindowListMenuHandler(QWidget* w)
    : WindowCommandHandler(w, "WindowListMenuHandler.Constructor")
{
}

QString WindowListMenuHandler::entryText(const QString& title)
{
    // A title of 40 characters loses its last 9; one of 31 or fewer is kept whole.
    return title.left(31);
}

void WindowListMenuHandler::EnableMenu(NotifyingMenuItem* item)
{
    windowmenu::guarded("WindowListMenuHandler.EnableMenu", [&] {
        // The claim comes before the window test, so it does not depend on the window still
        // existing.
        claim(item);
        if (QWidget* w = window()) {
            item->setText(entryText(w->windowTitle()));
            item->setChecked(w == platform::frontWindow());
        }
    });
}

bool WindowListMenuHandler::Action(NotifyingMenuItem*)
{
    return windowmenu::guarded("WindowListMenuHandler.Action", [&] {
        if (QWidget* w = window()) {
            // A plain show() would leave a minimised window minimised.
            if (w->isMinimized())
                w->showNormal();
            else
                w->show();
            w->raise();
            w->activateWindow();
        }
        return true;
    });
}
