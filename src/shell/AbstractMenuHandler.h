#pragma once
// A MenuHandler whose two operations become events (EnableMenu, Action) for subclasses.

#include "shell/MenuHandler.h"

class AbstractMenuHandler : public MenuHandler {
public:
    bool PerformAction(NotifyingMenuItem* item) override;
    void MenuEnable(NotifyingMenuItem* item) override;

protected:
    // The events; a subclass that does not handle Action answers False.
    virtual void EnableMenu(NotifyingMenuItem* item) {}
    virtual bool Action(NotifyingMenuItem* item) { return false; }

    // Makes this handler the item's active handler and enables the item.
    void claim(NotifyingMenuItem* item);
};
