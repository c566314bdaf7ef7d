#include "RecentButton.h"

#include "core/Globals.h"
#include "platform/MenuBar.h"
#include "shell/MENURecentsRecentItem.h"
#include "platform/Thread.h"

#include <QTextStream>

namespace {

const QString kRecentItem = QStringLiteral("MENURecentsRecentItem");
const QString kClearRecents = QStringLiteral("Clear Recents");

// Element index of the Recents menu's item array, or none.
MenuItem* recentItem(int index)
{
    MenuBar* bar = MenuBar::current();
    return bar ? bar->item(kRecentItem, index) : nullptr;
}

// A new element at the end of the Recents menu's item array (none without a menu bar).
void appendRecentItem(const QString& text)
{
    if (!recentItem(0))
        return;
    (new MENURecentsRecentItem())->setText(text);
}

} // namespace

RecentButton::RecentButton(QWidget* parent) : ESToolbarMenuButton(parent)
{
    setText(QStringLiteral("Recents"));
    connect(this, &ESToolbarMenuButton::Change, this, &RecentButton::onChange);
    setEnabled(false);
}

void RecentButton::add(const QString& s)
{
    if (recents.size() == MaxRecents)
        recents.removeFirst();
    for (int i = 0; i < recents.size(); ++i) {
        platform::yield();
        if (recents[i].compare(s, Qt::CaseInsensitive) == 0) {
            recents.removeAt(i);
            break;
        }
    }
    recents.append(s);
    buildMenu();
}

void RecentButton::clear()
{
    recents.clear();
    buildMenu();
}

void RecentButton::setRecents(const QStringList& list)
{
    recents.clear();
    for (const QString& s : list) {
        recents.append(s);
        platform::yield();
    }
    buildMenu();
}

void RecentButton::writeDown(QTextStream& stream) const
{
    for (const QString& s : recents) {
        stream << s << '\n';
        platform::yield();
    }
}

void RecentButton::doSearch(int index)
{
    const int k = int(recents.size()) - 1 - index;
    if (k < 0 || k >= recents.size())
        return;
    const QString text = recents[k];
    remove(k);
    buildMenu();
    emit LaunchSearch(text);
}

void RecentButton::remove(int index)
{
    if (index >= 0 && index < recents.size())
        recents.removeAt(index);
}

void RecentButton::Enable(bool b)
{
    enable(b && !recents.isEmpty());
}

void RecentButton::buildMenu()
{
    clearItems();
    for (int i = Globals::MenuRecentNum; i >= 1; --i) {
        if (MenuItem* element = recentItem(i))
            element->Close();
        platform::yield();
    }
    Globals::MenuRecentNum = 0;
    if (recents.isEmpty()) {
        Enable(false);
        return;
    }
    if (!isEnabled())
        Enable(true);
    // The list may change while this yields (a lookup adding to it), so walk a copy.
    const QStringList list = recents;
    int element = 0;
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        AddItem(*it);
        appendRecentItem(*it);
        ++element;
        platform::yield();
    }
    Globals::MenuRecentNum = element;
    AddItem(QStringLiteral("-"));
    AddItem(kClearRecents);
}

void RecentButton::onChange(const QString& text, int index)
{
    // The command is the menu's last item; an entry that reads the same is a search like any.
    if (text.compare(kClearRecents, Qt::CaseInsensitive) == 0 && index == Items().size() - 1)
        clear();
    else
        doSearch(index);
}
