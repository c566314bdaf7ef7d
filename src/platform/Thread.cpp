/*
 * Passes thread control on to the FiberScheduler, and builds a nesting lock and a wait loop on its
 * yields. Fibers switch only where they yield, so the lock gets by with plain fields instead of
 * atomics. A party is identified by an address: that of the current Thread, or that of a static
 * marker when there is none.
 */
#include "Thread.h"

#include "FiberScheduler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

using platform::FiberScheduler;

Thread::Thread(QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->owner = this;
}

Thread::~Thread()
{
    // Runs while d still exists, since the scheduler works on the Impl it is handed.
    FiberScheduler::instance().destroying(d.get());
}

void Thread::Run()
{
    FiberScheduler::instance().start(d.get());
}

void Thread::Kill()
{
    FiberScheduler::instance().kill(d.get());
}

Thread::ThreadState Thread::State() const
{
    if (!d->started)
        return ThreadState::NotRunning;
    return d->waiting ? ThreadState::Waiting : ThreadState::Running;
}

void Thread::setStackSize(std::size_t bytes)
{
    d->stackSize = bytes;
}

std::size_t Thread::stackSize() const
{
    return d->stackSize;
}

Thread* Thread::current()
{
    const Impl* t = FiberScheduler::instance().current();
    return t ? t->owner : nullptr;
}

namespace {
// The owner marker of the main thread's party.
const char mainThreadMarker = 0;

const void* party()
{
    if (const Thread* t = Thread::current())
        return t;
    return &mainThreadMarker;
}
} // namespace

void CriticalSection::Enter()
{
    const void* me = party();
    if (owner_ && owner_ != me) {
        FiberScheduler& scheduler = FiberScheduler::instance();
        struct Waiting {
            CriticalSection* cs;
            FiberScheduler& scheduler;
            // A destructor does this because yieldNow() can throw when the waiting thread is
            // killed. Otherwise waiters_ would stay too high and each final Leave would request a
            // switch for a party that is gone.
            ~Waiting()
            {
                --cs->waiters_;
                scheduler.setWaiting(false);
            }
        } waiting{this, scheduler};
        ++waiters_;
        scheduler.setWaiting(true);
        // Tested again after each yield, as another waiter may have taken the lock first.
        while (owner_)
            scheduler.yieldNow();
    }
    owner_ = me;
    ++depth_;
}

bool CriticalSection::TryEnter()
{
    const void* me = party();
    if (owner_ && owner_ != me)
        return false;
    owner_ = me;
    ++depth_;
    return true;
}

void CriticalSection::Leave()
{
    if (owner_ != party() || depth_ == 0)
        return;
    // After two Enters depth_ is 2: the first Leave makes it 1 and keeps the lock, the second
    // frees it.
    if (--depth_ == 0) {
        owner_ = nullptr;
        if (waiters_ > 0)
            FiberScheduler::instance().requestSwitch();
    }
}

namespace platform {

void yield()
{
    FiberScheduler::instance().yield();
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                : QDeadlineTimer(timeoutMs));
    while (!done()) {
        // One last check, so that a condition which came true just before the deadline still
        // counts.
        if (deadline.hasExpired())
            return done();
        // A fiber yields instead of processing events itself, which would open a nested loop
        // inside it.
        if (Thread::current()) {
            FiberScheduler::instance().yieldNow();
            continue;
        }
        // Wakes the wait below when the time is over.
        QTimer wake;
        if (!deadline.isForever()) {
            wake.setSingleShot(true);
            wake.start(std::max<qint64>(0, deadline.remainingTime()));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace platform
