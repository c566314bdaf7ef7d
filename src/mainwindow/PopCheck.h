#pragma once
// The thread that a mouse press on a SafePopupMenu starts: it waits, yielding, while the mouse
// button is down or the pop-up's menu is open, then calls the control's MouseButtonReleased and
// lets go of it. It starts at once.

#include "platform/Thread.h"

#include <QPointer>

class SafePopupMenu;

class PopCheck : public Thread {
    Q_OBJECT
public:
    explicit PopCheck(SafePopupMenu* pop);
    ~PopCheck() override;

    QPointer<SafePopupMenu> pop;

protected:
    void RunEvent() override;
};
