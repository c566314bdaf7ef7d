#pragma once
// The recent searches: at most 20 searches that found results, oldest first, shown newest first
// in the button's own menu and in the Recents menu of the menu bar, kept in step. Choosing an
// entry raises LaunchSearch with its text.

#include "platform/toolbar/ESToolbarMenuButton.h"

#include <QStringList>

class QTextStream;

class RecentButton : public ESToolbarMenuButton {
    Q_OBJECT
public:
    static constexpr int MaxRecents = 20;

    explicit RecentButton(QWidget* parent = nullptr);

    QStringList recents; // oldest first

    // Adds s as the newest entry; an entry equal to it (without regard to case) leaves, and the
    // oldest one leaves when the list is full.
    void add(const QString& s);
    void clear();
    // Takes list (oldest first) as the whole list.
    void setRecents(const QStringList& list);
    // Writes the list, one entry per line, oldest first.
    void writeDown(QTextStream& stream) const;
    // Runs the entry at menu position index (0 = newest): it leaves the list (a lookup that finds
    // it adds it back) and LaunchSearch is raised.
    void doSearch(int index);
    // Takes entry index (0 = oldest) out of the list.
    void remove(int index);
    // Enables the button while it holds searches (false disables it).
    void Enable(bool b);
    // Rebuilds the button's menu and the Recents menu from the list.
    void buildMenu();

signals:
    void LaunchSearch(const QString& text);

private:
    void onChange(const QString& text, int index);
};
