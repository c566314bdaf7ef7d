#pragma once
// The update scheduler (App.CheckTimer): at every tick it starts a background check when more
// than a day has passed since "LastUpdateCheck" and no check is running. Its mode says whether
// automatic checks are on: repeating, or off.

#include "platform/Timer.h"

class Cron : public Timer {
    Q_OBJECT
public:
    static constexpr double CheckInterval = 86400; // seconds

    explicit Cron(int periodMs, QObject* parent = nullptr);

    // The daily rule: strictly more than a day since the last check, and none running.
    static bool checkIsDue(double nowSeconds, double lastSeconds, bool checkInProgress);

protected:
    void Action() override;
};
