/*
 * Creates the fixed items of the menu and connects windows to them. Registering a window puts one
 * handler on Zoom, one on Minimize and one on a new entry of its own, and notes these three pairs
 * in WindowHandlerMap. Removing the window walks the same pairs to undo this, so a handler put on
 * an item but not noted there would stay behind. With two windows registered, Zoom and Minimize
 * hold two handlers each, while Bring All To Front keeps its single one.
 */
#include "WindowMenuItem.h"

#include "platform/Thread.h"
#include "shell/BringAllToFrontMenuHandler.h"
#include "shell/MinimizeWindowMenuHandler.h"
#include "shell/NotifyingMenuItem.h"
#include "shell/WindowListMenuHandler.h"
#include "shell/WindowMenuGuard.h"
#include "shell/ZoomWindowMenuHandler.h"

#include <QAction>
#include <QWidget>

using DBCModule::Ensure;
using windowmenu::guarded;
using DBCModule::Require;

WindowMenuItem::WindowMenuItem()
{
    guarded("WindowMenuItem.Constructor", [&] {
        WindowHandlerMap.clear();
        Append(new NotifyingMenuItem(QStringLiteral("WindowZoomWindow"),
                                     QStringLiteral("Zoom Window")));
        Append(new NotifyingMenuItem(QStringLiteral("WindowMinimizeWindow"),
                                     QStringLiteral("Minimize Window"), QStringLiteral("M")));
        Append(new NotifyingMenuItem(QStringLiteral("WindowSeparator1"), QStringLiteral("-")));
        Append(new NotifyingMenuItem(QStringLiteral("WindowBringAllToFront"),
                                     QStringLiteral("Bring All To Front")));
        Append(new NotifyingMenuItem(QStringLiteral("WindowSeparator3"), QStringLiteral("-")));
        // The item is looked up by name among the children, so it must have been appended first.
        WindowBringAllToFront()->AddHandler(std::make_shared<BringAllToFrontMenuHandler>());
        Ensure(WindowHandlerMap.isEmpty());
    });
}

NotifyingMenuItem* WindowMenuItem::notifyingChild(const char* name) const
{
    // The cast gives null both for a missing child and for one of another class; Ensure raises in
    // either case, so callers can use the result without a test.
    auto* child = dynamic_cast<NotifyingMenuItem*>(Child(QLatin1String(name)));
    Ensure(child != nullptr);
    return child;
}

NotifyingMenuItem* WindowMenuItem::WindowZoomWindow() const
{
    return guarded("WindowMenuitem.ZoomWindow", [&] { return notifyingChild("WindowZoomWindow"); });
}

NotifyingMenuItem* WindowMenuItem::WindowMinimizeWindow() const
{
    return guarded("WindowMenuItem.MinimizeWindow",
                   [&] { return notifyingChild("WindowMinimizeWindow"); });
}

NotifyingMenuItem* WindowMenuItem::WindowBringAllToFront() const
{
    return guarded("WindowMenuItem.WindowBringAllToFront",
                   [&] { return notifyingChild("WindowBringAllToFront"); });
}

QString WindowMenuItem::entryName(QWidget* w)
{
    // A window with handle 4660 gets the entry "Window4660". AddWindowToMenu and
    // RemoveWindowFromMenu both build the name from the handle, so it must be the same at both
    // calls for the entry to be found.
    return QStringLiteral("Window") + QString::number(quint64(w->winId()));
}

void WindowMenuItem::AddWindowToMenu(QWidget* w)
{
    guarded("WindowMenuItem.AddWindowToMenu", [&] {
        Require(w != nullptr);
        if (WindowHandlerMap.contains(w))
            return;
        // Creating the map entry first makes the window count as registered while its handlers are
        // still being added.
        HandlerList& m = WindowHandlerMap[w];

        auto zoom = std::make_shared<ZoomWindowMenuHandler>(w);
        WindowZoomWindow()->AddHandler(zoom);
        m.emplace_back(WindowZoomWindow(), zoom);

        auto minimize = std::make_shared<MinimizeWindowMenuHandler>(w);
        WindowMinimizeWindow()->AddHandler(minimize);
        m.emplace_back(WindowMinimizeWindow(), minimize);

        auto* entry = new NotifyingMenuItem(entryName(w),
                                            WindowListMenuHandler::entryText(w->windowTitle()));
        // A QAction shows a check mark only when it is checkable; WindowListMenuHandler sets the
        // mark at each enabling pass.
        entry->action()->setCheckable(true);
        Append(entry);
        auto list = std::make_shared<WindowListMenuHandler>(w);
        entry->AddHandler(list);
        m.emplace_back(entry, list);
    });
}

void WindowMenuItem::RemoveWindowFromMenu(QWidget* w)
{
    guarded("WindowMenuItem.RemoveWindowFromMenu", [&] {
        Require(w != nullptr);
        if (!WindowHandlerMap.contains(w))
            return;
        // Taking the list out of the map first means that a second call, made while control is
        // handed over below, finds the window unregistered and returns.
        HandlerList m = WindowHandlerMap.take(w);
        for (const auto& [item, handler] : m) {
            item->RemoveHandler(handler);
            platform::yield();
        }
        // The last pair in the list points to this entry, so it is taken out only after the loop
        // has finished with it.
        if (MenuItem* entry = Child(entryName(w)))
            Remove(entry);
    });
}
