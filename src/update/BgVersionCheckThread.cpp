/*
 * Starts one check from the thread's run; the check is made with make_shared because CheckSocket
 * takes its share through weak_from_this.
 */
#include "BgVersionCheckThread.h"

#include "update/BgVersionCheck.h"
#include "update/VersionCheckStarter.h"

BgVersionCheckThread::BgVersionCheckThread(QObject* parent) : Thread(parent) {}

void BgVersionCheckThread::RunEvent()
{
    VersionCheckStarter::start(std::make_shared<BgVersionCheck>());
}
