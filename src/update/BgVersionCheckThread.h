#pragma once
// The short-lived thread that starts one background check; it ends once the check has started.

#include "platform/Thread.h"

class BgVersionCheckThread : public Thread {
    Q_OBJECT
public:
    explicit BgVersionCheckThread(QObject* parent = nullptr);

protected:
    void RunEvent() override;
};
