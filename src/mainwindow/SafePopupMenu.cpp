/*
 * Raises Change for a choice of another row at once and for the same row late. A press notes the
 * current row and clears ChangeDone; activatedRow sets it when it raises Change, and
 * MouseButtonReleased, called by the PopCheck, stops if it finds it set.
 */
#include "SafePopupMenu.h"

#include "PopCheck.h"

#include "platform/Mouse.h"

#include <QAbstractItemView>
#include <QMouseEvent>

SafePopupMenu::SafePopupMenu(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, &SafePopupMenu::activatedRow);
}

bool SafePopupMenu::menuOpen() const
{
    return view() && view()->isVisible();
}

void SafePopupMenu::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QComboBox::mousePressEvent(event);
        return;
    }
    // The press's state is set before the PopCheck is made, because its constructor calls Run at
    // once.
    ChangeDone = false;
    pressWatched_ = true;
    rowAtPress_ = currentIndex();
    auto* check = new PopCheck(this);
    connect(check, &Thread::finished, check, &QObject::deleteLater);
    bool handled = false;
    const QPoint p = event->position().toPoint();
    emit MouseDown(p.x(), p.y(), handled);
    if (handled)
        event->accept();
    else
        QComboBox::mousePressEvent(event);
}

void SafePopupMenu::activatedRow(int row)
{
    // The same row chosen again through a press's menu: the press's PopCheck decides.
    if (pressWatched_ && row == rowAtPress_)
        return;
    ChangeDone = true;
    emit Change();
}

void SafePopupMenu::MouseButtonReleased()
{
    pressWatched_ = false;
    if (ChangeDone)
        return;
    const QPoint mouse = platform::Mouse::Position();
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    // With the origin at x 100 and a width of 80, x from 101 to 179 counts as inside.
    if (origin.x() < mouse.x() && mouse.x() < origin.x() + width() && origin.y() < mouse.y() &&
        mouse.y() < origin.y() + height())
        emit Change();
}
