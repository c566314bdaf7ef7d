#include "ESToolbarController.h"

#include <QPainter>

ESToolbarController::ESToolbarController(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    resize(width(), heightForView(0));
}

int ESToolbarController::heightForView(int mode)
{
    switch (mode) {
    case 1: return 41;
    case 2: return 21;
    default: return 57;
    }
}

void ESToolbarController::InitWithView(int mode)
{
    ChangeView(mode);
    Enable(true);
}

void ESToolbarController::ChangeView(int mode)
{
    if (hidden_)
        return;
    resize(width(), heightForView(mode));
    Resized();
    view_ = mode;
    emit ViewChanged(height());
}

void ESToolbarController::Hide(bool hidden)
{
    hidden_ = hidden;
    move(x(), y() + (hidden ? -height() : height()));
    setVisible(!hidden);
    emit ToolbarHidden(hidden, height());
}

void ESToolbarController::Enable(bool enabled)
{
    setEnabled(enabled);
}

void ESToolbarController::Resized()
{
    update();
}

void ESToolbarController::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, height() - 1, width(), height() - 1);
}
