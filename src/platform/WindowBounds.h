#pragma once
// A window's bounds as the application keeps them: the rectangle of its content on the screen.
// Linux puts a window's menu bar inside the window, where the Mac puts it at the top of the
// screen; so the content of a QMainWindow is its central widget, below its menu bar (and inside
// any tool bars), or without one the part below its menu bar; the content of any other window
// is its whole inside.

#include <QRect>

class QWidget;

namespace platform {

QRect contentBounds(const QWidget* window);
// Moves and resizes the window so that its content takes bounds (within its size limits).
void setContentBounds(QWidget* window, const QRect& bounds);

// Where the window's content can be on the screen that holds the point at (the window's own
// screen, then the primary screen, when no screen holds it): that screen's available area (less
// panels and docks), less the window's frame and whatever the window holds beside its content.
QRect availableContentArea(const QWidget* window, const QPoint& at);

// The bounds (left, top, width, height, any numbers) shrunk to at most area's size and moved
// inside it.
QRect fitInto(qint64 left, qint64 top, qint64 width, qint64 height, const QRect& area);

// Once the window is first shown, and its frame is known, moves and shrinks it into the free area
// of its screen as above (a window is placed before it is shown, when the frame that the window
// manager puts around it is not known yet).
void keepInScreenWhenShown(QWidget* window);

} // namespace platform
