#pragma once
// The class interface of the Window menu's command objects: a handler is put on a
// NotifyingMenuItem, claims the item during an enabling pass and carries out its command.

#include <memory>

class NotifyingMenuItem;

class MenuHandler : public std::enable_shared_from_this<MenuHandler> {
public:
    virtual ~MenuHandler() = default;

    // Carries out the command of the item this handler claimed; True when it was handled.
    virtual bool PerformAction(NotifyingMenuItem* item) = 0;
    // During an enabling pass: claims and enables the item when this handler wants it now
    // (makes itself the item's active handler), otherwise does nothing.
    virtual void MenuEnable(NotifyingMenuItem* item) = 0;
};
