#pragma once
// A toolbar button with a drop-down menu. A click shows the menu below the button; choosing an
// item raises Change with the item's text and its index among the menu's items, from 0. An item
// "-" is a separator line, which cannot be chosen.

#include <QStringList>
#include <QToolButton>

class QMenu;

class ESToolbarMenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit ESToolbarMenuButton(QWidget* parent = nullptr);

    // The menu's items.
    void clearItems();
    void AddItem(const QString& text);
    QStringList Items() const;
    QMenu* popupMenu() const { return menu_; }

    void enable(bool enabled) { setEnabled(enabled); }

signals:
    void Change(const QString& text, int index);

private:
    QMenu* menu_;
};
