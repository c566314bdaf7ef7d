#pragma once
// Window > Minimize Window for one registered window: enabled while that window is the front
// non-floating window; minimises it when it can be minimised.

#include "shell/WindowCommandHandler.h"

class MinimizeWindowMenuHandler : public WindowCommandHandler {
public:
    explicit MinimizeWindowMenuHandler(QWidget* w);

    // Whether the window can be minimised: a document window with a minimise button.
    static bool isCollapsable(const QWidget* w);

protected:
    void EnableMenu(NotifyingMenuItem* item) override;
    bool Action(NotifyingMenuItem* item) override;
};
