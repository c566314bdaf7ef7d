#pragma once
// A toolbar button with a drop-down menu. A click shows the menu below the button with its first
// item selected; choosing an item raises Change with the item's text and its index among the
// menu's items, from 0. An item "-" is a separator line, which cannot be chosen. In the end cap's
// menu of the items that do not fit, the button is a submenu with the same items.

#include "ESToolbarItem.h"

#include <QStringList>

class QMenu;

class ESToolbarMenuButton : public ESToolbarItem {
    Q_OBJECT
public:
    explicit ESToolbarMenuButton(QWidget* parent = nullptr);

    // The menu's items.
    void clearItems();
    void AddItem(const QString& text);
    QStringList Items() const;
    QMenu* popupMenu() const { return menu_; }

    void enable(bool enabled) { setEnabled(enabled); }

    void addToOverflowMenu(QMenu* menu) override;

signals:
    void Change(const QString& text, int index);

private:
    // An item of the menu was chosen (in the button's menu or in the end cap's).
    void chosen(QAction* action);

    QMenu* menu_;
};
