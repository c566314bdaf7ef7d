/*
 * Turns the ticks of a QBasicTimer into calls of Action(). While the mode is off, a new period is
 * only stored; otherwise a change of period or mode goes through restart(), which begins a full
 * period.
 */
#include "Timer.h"

#include "Seams.h"

#include <QTimerEvent>

Timer::Timer(QObject* parent) : QObject(parent) {}

Timer::Timer(int periodMs, int mode, QObject* parent) : QObject(parent), period_(periodMs)
{
    setMode(mode);
}

void Timer::setPeriod(int ms)
{
    period_ = ms;
    if (mode_ != ModeOff)
        restart();
}

void Timer::setMode(int mode)
{
    mode_ = (mode == ModeSingle || mode == ModeMultiple) ? mode : ModeOff;
    if (mode_ == ModeOff)
        timer_.stop();
    else
        restart();
}

void Timer::Reset()
{
    if (mode_ != ModeOff)
        restart();
}

void Timer::restart()
{
    // Starting a running QBasicTimer replaces its countdown. A negative period counts as 0.
    timer_.start(period_ < 0 ? 0 : period_, Qt::PreciseTimer, this);
}

void Timer::Action()
{
    emit triggered();
}

void Timer::timerEvent(QTimerEvent* event)
{
    // Timers that a subclass starts with startTimer() arrive here too and go to the base class.
    if (event->timerId() != timer_.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    if (mode_ == ModeSingle) {
        mode_ = ModeOff;
        timer_.stop();
    }
    try {
        Action();
    } catch (...) {
        platform::reportException(QStringLiteral("a timer's Action"));
    }
}
