#include "ESToolbarMenuButton.h"

#include <QMenu>
#include <QTimer>

namespace {
// An action shows its text with "&" doubled, so that no letter becomes a mnemonic; the item's
// own text is kept in the action's data.
QString itemText(const QAction* action)
{
    return action->isSeparator() ? QStringLiteral("-") : action->data().toString();
}
} // namespace

ESToolbarMenuButton::ESToolbarMenuButton(QWidget* parent)
    : ESToolbarItem(parent), menu_(new QMenu(this))
{
    setMenu(menu_);
    setPopupMode(QToolButton::InstantPopup);
    connect(menu_, &QMenu::triggered, this, &ESToolbarMenuButton::chosen);
    // A click opens the menu with its first item selected, once the menu is up.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        QTimer::singleShot(0, menu_, [this] {
            if (menu_->isVisible() && !menu_->actions().isEmpty())
                menu_->setActiveAction(menu_->actions().first());
        });
    });
}

void ESToolbarMenuButton::chosen(QAction* action)
{
    // Change comes once the menu has closed, so that its handler may rebuild the menu.
    const QString text = itemText(action);
    const int index = int(menu_->actions().indexOf(action));
    if (index < 0)
        return;
    QMetaObject::invokeMethod(this, [this, text, index] { emit Change(text, index); },
                              Qt::QueuedConnection);
}

void ESToolbarMenuButton::clearItems()
{
    menu_->clear();
}

void ESToolbarMenuButton::AddItem(const QString& text)
{
    if (text == QLatin1String("-")) {
        menu_->addSeparator();
        return;
    }
    QAction* action = menu_->addAction(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    action->setData(text);
}

QStringList ESToolbarMenuButton::Items() const
{
    QStringList items;
    for (const QAction* action : menu_->actions())
        items << itemText(action);
    return items;
}

void ESToolbarMenuButton::addToOverflowMenu(QMenu* menu)
{
    // The submenu shows the button's own actions, so a choice there is a choice in its menu.
    QMenu* sub = menu->addMenu(icon(), text().trimmed());
    sub->addActions(menu_->actions());
    sub->menuAction()->setEnabled(isEnabled());
    connect(sub, &QMenu::triggered, this, &ESToolbarMenuButton::chosen);
}
