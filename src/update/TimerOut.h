#pragma once
// The time-out of an update check's connection: one period of the check's siteTimeout, after
// which the connection is closed and the check reports -1. The connection that makes it sets
// its single mode.

#include "platform/Timer.h"

class CheckSocket;

class TimerOut : public Timer {
    Q_OBJECT
public:
    explicit TimerOut(CheckSocket* owner);

    CheckSocket* owner;

protected:
    void Action() override;
};
