/*
 * Builds a chevron button whose menu is emptied and filled again through aboutToShowOverflow at
 * each opening.
 */
#include "ESToolbarEndcap.h"

#include <QMenu>

ESToolbarEndcap::ESToolbarEndcap(QWidget* parent) : ESToolbarItem(parent), menu_(new QMenu(this))
{
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setText(QString(QChar(0x00BB))); // »
    setMenu(menu_);
    setPopupMode(QToolButton::InstantPopup);
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        menu_->clear();
        emit aboutToShowOverflow(menu_);
    });
    // Until something shows it, the end cap stays off the strip.
    hide();
}
