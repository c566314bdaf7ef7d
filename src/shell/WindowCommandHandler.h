#pragma once
// The part that the Window menu's per-window handlers share: the window they act on, required
// and kept by the constructor.

#include "shell/AbstractMenuHandler.h"

#include <QPointer>
#include <QWidget>

class WindowCommandHandler : public AbstractMenuHandler {
public:
    QWidget* window() const { return window_; }

protected:
    // location: the constructor's location text for the contract check.
    WindowCommandHandler(QWidget* w, const char* location);

private:
    QPointer<QWidget> window_;
};
