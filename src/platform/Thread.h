#pragma once
// Cooperative threads: every Thread runs as a fiber on the GUI thread and switches only where
// control is handed to the scheduler (yield). No locks are needed anywhere else.
//
// yield() may be called at any depth of a thread's calls and also from the main thread: from a
// fiber it hands control back to the scheduler when the fiber's time slice is used up or
// another party waits; from the main thread it runs the ready threads for a slice. The
// scheduler is driven from the Qt event loop, never re-enters itself and never resumes a fiber
// that is blocked in a nested event loop (a modal alert shown from a thread).
//
// A fiber that opens a nested event loop (QDialog::exec, QEventLoop::exec, a modal alert) stays
// blocked inside it: the nested loop goes on processing events and runs the other threads, and
// the blocked fiber continues only once its loop has returned. Code that runs inside such a loop
// (an event handler) counts as main-thread code: current() is nullptr there and its yields do
// not switch the blocked fiber out. Loops nest like stack frames: a loop opened further down
// returns only after the loops opened above it have returned.
//
// Ending a thread early: Kill(), or destroying the Thread object, unwinds the fiber's stack
// (destructors of its locals run) by raising an internal exception at the yield where the fiber
// waits. Code must not swallow it: a catch (...) in a thread's body should rethrow. A subclass
// whose RunEvent uses the subclass's own members must call Kill() in its own destructor, since
// ~Thread runs after those members are gone. A thread must not destroy itself (use
// deleteLater()), and a Thread must not be destroyed while its fiber is blocked in a nested
// event loop; both are fatal errors.

#include <QObject>
#include <cstddef>
#include <functional>
#include <memory>

namespace platform {
class FiberScheduler;
}

class Thread : public QObject {
    Q_OBJECT
public:
    enum class ThreadState { NotRunning, Running, Waiting };

    // A fiber's stack: the default, and the least it is given whatever setStackSize asks for
    // (a smaller stack does not hold the Qt and SQLite calls that threads make). Builds with
    // AddressSanitizer give every stack four times the size, for the sanitizer's red zones.
    static constexpr std::size_t DefaultStackSize = 1024 * 1024;
    static constexpr std::size_t MinimumStackSize = 256 * 1024;

    explicit Thread(QObject* parent = nullptr);
    ~Thread() override;

    // Starts the thread: its RunEvent body runs from the next scheduler pass on.
    // Starting a thread that already runs raises a ThreadAlreadyRunningException.
    void Run();
    // Ends the thread: a suspended thread is unwound at once; the running thread (called from
    // its own body) unwinds from here; a thread blocked in a nested event loop unwinds at its
    // first yield after that loop. A thread that does not run is left alone.
    void Kill();
    ThreadState State() const;
    bool isRunning() const { return State() != ThreadState::NotRunning; }

    // The thread's stack size in bytes; takes effect at the next Run.
    void setStackSize(std::size_t bytes);
    std::size_t stackSize() const;

    // The thread that runs now, or nullptr on the main thread (and inside a nested event loop
    // opened by a thread).
    static Thread* current();

signals:
    // Emitted from the event loop after RunEvent has returned (or thrown, or was killed).
    void finished();

protected:
    // The thread's body (the framework's Run event). An exception that escapes it is written to
    // standard error (platform::console) and ends the thread.
    virtual void RunEvent() = 0;

private:
    friend class platform::FiberScheduler;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A lock held across yields: a second thread that enters it waits, yielding.
// Entering it again from the thread that holds it nests; Leave undoes one Enter.
// The main thread (and code inside nested event loops) counts as one party of its own.
class CriticalSection {
public:
    void Enter();
    void Leave();
    bool TryEnter();

private:
    const void* owner_ = nullptr; // the holding Thread, or a marker for the main thread
    int depth_ = 0;
    int waiters_ = 0;
};

namespace platform {

// Hands control to the scheduler (see above).
void yield();

// Waits until done() holds, keeping the event loop alive: on the main thread it processes
// events (and so runs the threads); in a thread it yields at every check. With a time-out
// (milliseconds, negative for none) it gives up when the time is over. Returns done()'s last
// value.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = -1);

} // namespace platform
