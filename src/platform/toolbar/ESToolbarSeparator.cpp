/*
 * Replaces the button's drawing with a line and its overflow entry with a menu separator.
 */
#include "ESToolbarSeparator.h"

#include <QMenu>
#include <QPainter>

ESToolbarSeparator::ESToolbarSeparator(QWidget* parent) : ESToolbarItem(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ESToolbarSeparator::addToOverflowMenu(QMenu* menu)
{
    menu->addSeparator();
}

void ESToolbarSeparator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    const int x = width() / 2;
    // At the hinted height of 32 the line runs from y 4 to 27.
    p.drawLine(x, 4, x, height() - 5);
}
