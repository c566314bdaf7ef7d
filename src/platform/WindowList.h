#pragma once
// The application's open windows in their order front to back, as the Window menu needs it.
// Qt does not report the stacking order, so the order is that of activation: the window that
// was active last is in front; windows never activated follow behind them.

#include <QList>

class QWidget;

namespace platform {

// Starts following window activation (the menu bar does this at start-up; idempotent).
void trackWindowOrder();

// The visible top-level windows (no pop-ups, tool tips or splash screens), front to back.
QList<QWidget*> windowsFrontToBack();

// The front window, and the front window that is not a floating (tool) window; none when no
// window is open.
QWidget* frontWindow();
QWidget* frontNonFloatingWindow();

} // namespace platform
