#pragma once
// The Window menu: Zoom Window, Minimize Window, Bring All To Front, and one entry per
// registered window. A window registers with AddWindowToMenu (the main window does so at the end
// of its Open handler) and leaves with RemoveWindowFromMenu (in its Close handler); while
// registered it has a Zoom handler, a Minimize handler and its own entry, named "Window"
// followed by its window handle in decimal.

#include "platform/MenuBar.h"

#include <QHash>
#include <memory>
#include <utility>
#include <vector>

class MenuHandler;
class NotifyingMenuItem;
class QWidget;

class WindowMenuItem : public MenuItem {
    Q_OBJECT
public:
    WindowMenuItem();

    NotifyingMenuItem* WindowZoomWindow() const;
    NotifyingMenuItem* WindowMinimizeWindow() const;
    NotifyingMenuItem* WindowBringAllToFront() const;

    // Registering twice, or removing a window that is not registered, changes nothing.
    void AddWindowToMenu(QWidget* w);
    void RemoveWindowFromMenu(QWidget* w);

    bool isRegistered(QWidget* w) const { return WindowHandlerMap.contains(w); }
    // The name of a window's entry: "Window" and its handle in decimal.
    static QString entryName(QWidget* w);

private:
    NotifyingMenuItem* notifyingChild(const char* name) const;

    // For each registered window: the items a handler was put on, with that handler.
    using HandlerList = std::vector<std::pair<NotifyingMenuItem*, std::shared_ptr<MenuHandler>>>;
    QHash<QWidget*, HandlerList> WindowHandlerMap;
};
