#include "BringAllToFrontMenuHandler.h"

#include "platform/Thread.h"
#include "platform/WindowList.h"
#include "shell/WindowMenuGuard.h"

#include <QWidget>

void BringAllToFrontMenuHandler::EnableMenu(NotifyingMenuItem* item)
{
    windowmenu::guarded("BringAllToFrontMenuHandler.EnableMenu", [&] {
        if (!platform::windowsFrontToBack().isEmpty())
            claim(item);
    });
}

bool BringAllToFrontMenuHandler::Action(NotifyingMenuItem*)
{
    return windowmenu::guarded("BringAllToFrontMenuHandler.Action", [&] {
        const QList<QWidget*> windows = platform::windowsFrontToBack();
        if (windows.isEmpty())
            return true;
        // Qt cannot put a window behind another, so the windows are raised from the back to the
        // front, which leaves them in the same order above every other application's windows.
        for (qsizetype i = windows.size() - 1; i >= 1; --i) {
            windows[i]->raise();
            platform::yield();
        }
        QWidget* front = windows.first();
        front->show();
        front->raise();
        front->activateWindow();
        return true;
    });
}
