/*
 * Finds the last element of the item array in the current menu bar and puts the new item straight
 * after it, in the array and in the menu.
 */
#include "MENURecentsRecentItem.h"

#include "platform/Exceptions.h"

MENURecentsRecentItem::MENURecentsRecentItem() : MenuItem(QStringLiteral("MENURecentsRecentItem"))
{
    MenuBar* bar = MenuBar::current();
    const QList<MenuItem*> elements =
        bar ? bar->items(QStringLiteral("MENURecentsRecentItem")) : QList<MenuItem*>();
    if (elements.isEmpty() || !elements.last()->parentItem())
        throw NilObjectException(QStringLiteral("no Recents item array in the menu bar"));
    MenuItem* last = elements.last();
    MenuItem* menu = last->parentItem();
    int position = 0;
    while (menu->Item(position) != last)
        ++position;
    // Index and menu position are separate numbers: after a last element with index 2 at position
    // 2, the new item gets index 3 and is inserted at position 3, ahead of the separator.
    setIndex(last->Index() + 1);
    menu->Insert(position + 1, this);
}
