/*
 * Compares the clock with the stored time of the last check at each tick and, when checkIsDue
 * allows, hands the work to a background thread that is deleted after it has finished.
 */
#include "Cron.h"

#include "core/QuorvelPrefs.h"
#include "platform/Date.h"
#include "shell/App.h"
#include "update/BgVersionCheckThread.h"

Cron::Cron(int periodMs, QObject* parent) : Timer(parent)
{
    setPeriod(periodMs);
}

bool Cron::checkIsDue(double nowSeconds, double lastSeconds, bool checkInProgress)
{
    // With the last check at 1000, a tick at 87400 gives exactly 86400 and starts nothing; one at
    // 87401 does.
    return nowSeconds - lastSeconds > CheckInterval && !checkInProgress;
}

void Cron::Action()
{
    App* app = App::instance();
    if (!app || !app->prefs())
        return;
    const double now = Date().totalSeconds();
    // A missing key gives the current date and time: no check until one has been stored.
    const double last = app->prefs()->getDateValue(QStringLiteral("LastUpdateCheck"))->totalSeconds();
    if (!checkIsDue(now, last, app->updateCheckInProgress))
        return;
    auto* thread = new BgVersionCheckThread(this);
    connect(thread, &Thread::finished, thread, &QObject::deleteLater);
    thread->Run();
}
