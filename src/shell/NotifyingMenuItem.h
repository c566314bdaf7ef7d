#pragma once
// A menu item that hands its enabling and its command to a list of MenuHandler objects: at
// every enabling pass it forgets its active handler and asks each handler in turn to claim it
// (the last to claim wins); when chosen it runs the active handler's PerformAction.

#include "platform/MenuBar.h"

#include <memory>
#include <vector>

class MenuHandler;

class NotifyingMenuItem : public MenuItem {
    Q_OBJECT
public:
    explicit NotifyingMenuItem(const QString& name = {}, const QString& text = {},
                               const QString& key = {});

    // The handler that claimed the item in the last enabling pass, or none.
    std::shared_ptr<MenuHandler> ActiveHandler() const;
    void setActiveHandler(std::shared_ptr<MenuHandler> h);

    // Adds h once (by identity), removes it, finds it (-1 when absent).
    void AddHandler(std::shared_ptr<MenuHandler> h);
    void RemoveHandler(const std::shared_ptr<MenuHandler>& h);
    int IndexOf(const MenuHandler* o) const;

    const std::vector<std::shared_ptr<MenuHandler>>& Handlers() const { return Handlers_; }

protected:
    void EnableMenu() override;
    bool Action() override;

private:
    std::shared_ptr<MenuHandler> pActiveHandler;
    std::vector<std::shared_ptr<MenuHandler>> Handlers_;
};
