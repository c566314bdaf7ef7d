#pragma once
// Cooperative threads: every Thread runs as a fiber on the GUI thread and switches only where
// control is handed to the scheduler (yield). No locks are needed anywhere else.
//
// yield() may be called at any depth of a thread's calls and also from the main thread: from a
// fiber it hands control back to the scheduler when the fiber's time slice is used up or
// another party waits; from the main thread it runs the ready threads for a slice. The
// scheduler is driven from the Qt event loop, never re-enters itself and never resumes a fiber
// that is blocked in a nested event loop (a modal alert shown from a thread).

#include <QObject>
#include <memory>

namespace platform {
class FiberScheduler;
}

class Thread : public QObject {
    Q_OBJECT
public:
    enum class ThreadState { NotRunning, Running, Waiting };

    explicit Thread(QObject* parent = nullptr);
    ~Thread() override;

    // Starts the thread: its RunEvent body runs from the next scheduler pass on.
    // Starting a thread that already runs raises a RuntimeException (ThreadAlreadyRunning).
    void Run();
    ThreadState State() const;
    bool isRunning() const { return State() != ThreadState::NotRunning; }

    // The thread's stack size in bytes; set before Run.
    void setStackSize(std::size_t bytes);

    // The thread that runs now, or nullptr on the main thread.
    static Thread* current();

signals:
    // Emitted on the main thread after RunEvent has returned (or thrown).
    void finished();

protected:
    // The thread's body (the framework's Run event). An exception that escapes it is written to
    // standard error and ends the thread.
    virtual void RunEvent() = 0;

private:
    friend class platform::FiberScheduler;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A lock held across yields: a second thread that enters it waits, yielding.
// Entering it again from the thread that holds it nests.
class CriticalSection {
public:
    void Enter();
    void Leave();
    bool TryEnter();

private:
    const void* owner_ = nullptr; // the holding Thread, or a marker for the main thread
    int depth_ = 0;
};

namespace platform {

// Hands control to the scheduler (see above).
void yield();
} // namespace platform
