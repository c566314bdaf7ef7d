#pragma once
// The Window menu's entry of one registered window: always enabled, shows the window's title
// (its first 31 characters) with a check mark while it is the front window, and brings the
// window to the front when chosen.

#include "shell/WindowCommandHandler.h"

class QString;

class WindowListMenuHandler : public WindowCommandHandler {
public:
    explicit WindowListMenuHandler(QWidget* w);

    // The entry's text for a window title.
    static QString entryText(const QString& title);

protected:
    void EnableMenu(NotifyingMenuItem* item) override;
    bool Action(NotifyingMenuItem* item) override;
};
