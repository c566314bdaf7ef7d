/*
 * Checks the item for null inside windowmenu::guarded, then passes it to the subclass's event.
 */
#include "AbstractMenuHandler.h"

#include "shell/NotifyingMenuItem.h"
#include "shell/WindowMenuGuard.h"

bool AbstractMenuHandler::PerformAction(NotifyingMenuItem* item)
{
    return windowmenu::guarded("AbstractMenuHandler.PerformAction", [&] {
        DBCModule::Require(item != nullptr);
        return Action(item);
    });
}

void AbstractMenuHandler::MenuEnable(NotifyingMenuItem* item)
{
    windowmenu::guarded("AbstractMenuHandler.MenuEnable", [&] {
        DBCModule::Require(item != nullptr);
        EnableMenu(item);
    });
}

// The item must not be null, and a shared_ptr must already own this handler, or shared_from_this()
// throws.
void AbstractMenuHandler::claim(NotifyingMenuItem* item)
{
    item->setActiveHandler(shared_from_this());
    item->setEnabled(true);
}
