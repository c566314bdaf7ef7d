/*
 * Lasts the check's siteTimeout, then passes itself to its connection's timedOut.
 */
#include "TimerOut.h"

#include "update/CheckSocket.h"
#include "update/VersionCheckClass.h"

TimerOut::TimerOut(CheckSocket* owner) : Timer(owner), owner(owner)
{
    setPeriod(owner->owner ? owner->owner->siteTimeout : 0);
}

void TimerOut::Action()
{
    owner->timedOut(this);
}
