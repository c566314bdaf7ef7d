/*
 * Keeps a list of handlers and, apart from it, the one that is active. EnableMenu clears the
 * active handler and lets the handlers claim the item; Action then passes the command to the one
 * that did. The handlers are held by shared_ptr, so one stays alive while a pass or a command
 * still uses it.
 */
#include "NotifyingMenuItem.h"

#include "platform/Thread.h"
#include "shell/MenuHandler.h"
#include "shell/WindowMenuGuard.h"

using DBCModule::Ensure;
using windowmenu::guarded;
using DBCModule::Require;

NotifyingMenuItem::NotifyingMenuItem(const QString& name, const QString& text, const QString& key)
    : MenuItem(name, text, key)
{
}

std::shared_ptr<MenuHandler> NotifyingMenuItem::ActiveHandler() const
{
    return guarded("NotifyingMenuItem.GetActiveHandler", [&] { return pActiveHandler; });
}

void NotifyingMenuItem::setActiveHandler(std::shared_ptr<MenuHandler> h)
{
    guarded("NotifyingMenuItem.SetActiveHandler", [&] {
        pActiveHandler = std::move(h);
        Ensure(ActiveHandler() == pActiveHandler);
    });
}

void NotifyingMenuItem::AddHandler(std::shared_ptr<MenuHandler> h)
{
    guarded("NotifyingMenuItem.AddHandler", [&] {
        Require(h != nullptr);
        // A handler already in the list is not added again, so one RemoveHandler call is enough to
        // take it out.
        if (IndexOf(h.get()) < 0)
            Handlers_.push_back(h);
        Ensure(IndexOf(h.get()) >= 0);
    });
}

void NotifyingMenuItem::RemoveHandler(const std::shared_ptr<MenuHandler>& h)
{
    guarded("NotifyingMenuItem.RemoveHandler", [&] {
        Require(h != nullptr);
        const int i = IndexOf(h.get());
        if (i >= 0)
            Handlers_.erase(Handlers_.begin() + i);
        Ensure(IndexOf(h.get()) == -1);
    });
}

int NotifyingMenuItem::IndexOf(const MenuHandler* o) const
{
    return guarded("NotifyingMenuItem.IndexOf", [&] {
        for (std::size_t i = 0; i < Handlers_.size(); ++i) {
            // A match returns before control is handed over, so RemoveHandler can erase at this
            // index at once.
            if (Handlers_[i].get() == o)
                return int(i);
            platform::yield();
        }
        return -1;
    });
}

void NotifyingMenuItem::EnableMenu()
{
    guarded("NotifyingMenuItem.EnableMenu", [&] {
        // Without this reset, a handler that no longer wants the item would stay active from the
        // pass before.
        setActiveHandler(nullptr);
        // A copy: other threads may change the list while control is handed over.
        const auto handlers = Handlers_;
        for (const auto& h : handlers) {
            h->MenuEnable(this);
            platform::yield();
        }
    });
}

bool NotifyingMenuItem::Action()
{
    return guarded("NotifyingMenuItem.Action", [&] {
        // The local copy keeps the handler alive through its command, even if another one becomes
        // active meanwhile. With no active handler the result is false.
        if (const auto active = pActiveHandler)
            return active->PerformAction(this);
        return false;
    });
}
