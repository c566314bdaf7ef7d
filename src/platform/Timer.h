#pragma once
// A timer of the event loop: a period in milliseconds and a mode (off, once, repeating).
//
// Setting the mode to ModeSingle or ModeMultiple starts the countdown of one period (again, when
// it was already running); ModeOff stops it. A single timer goes back to ModeOff before its
// Action runs, so the Action may start it again. Setting the period restarts a running
// countdown with the new period; Reset starts the countdown of a running timer afresh.
//
// Action() is called at every tick; by default it emits triggered(). Subclasses override it.
// An exception that escapes Action is written to the console and goes no further.

#include <QBasicTimer>
#include <QObject>

class Timer : public QObject {
    Q_OBJECT
public:
    enum : int { ModeOff = 0, ModeSingle = 1, ModeMultiple = 2 };

    explicit Timer(QObject* parent = nullptr);
    Timer(int periodMs, int mode, QObject* parent = nullptr);

    int Period() const { return period_; }
    void setPeriod(int ms);
    int Mode() const { return mode_; }
    void setMode(int mode);
    void Reset();

signals:
    void triggered();

protected:
    virtual void Action();
    void timerEvent(QTimerEvent* event) override;

private:
    void restart();

    QBasicTimer timer_;
    int period_ = 1000;
    int mode_ = ModeOff;
};
