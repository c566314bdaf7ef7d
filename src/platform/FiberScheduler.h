#pragma once
// The scheduler behind Thread, CriticalSection and platform::yield (see Thread.h for the rules).
//
// Every started thread owns a fiber: a stack of its own and a Boost.Context fcontext. The
// scheduler resumes fibers in passes, round robin. A pass runs from a zero-interval timer of the
// Qt event loop, or from a yield of the main thread; it gives the fibers one slice each, within
// a budget, and returns to whoever called it. A fiber's yield returns at once while its slice
// lasts and nobody waits, so a yield in a tight loop costs a clock read.
//
// The resumer of a fiber is whatever stack ran the pass: the main stack, or the stack of a
// fiber that is blocked in a nested event loop (the timer fires inside that loop too). A fiber
// in the chain of resumers is "active" and is never resumed until it has switched out.
//
// Switches are annotated for AddressSanitizer so that it follows the stacks.

#include "Thread.h"

#include <QPointer>
#include <QTimer>
#include <boost/context/detail/fcontext.hpp>
#include <boost/context/stack_context.hpp>
#include <chrono>
#include <vector>

struct Thread::Impl {
    using Clock = std::chrono::steady_clock;

    Thread* owner = nullptr;
    std::size_t stackSize = Thread::DefaultStackSize;

    bool started = false; // Run was called and the body has not ended yet
    bool active = false;  // resumed and not switched out (running, or blocked in a nested loop)
    bool done = false;    // the body has ended; the resumer frees the stack
    bool cancel = false;  // Kill: unwind at the next yield
    bool waiting = false; // waiting to enter a CriticalSection
    int nestedPasses = 0; // scheduler passes running on this fiber's stack
    int baseLoopLevel = 0; // the event-loop level when it was resumed
    Clock::time_point deadline;

    boost::context::stack_context stack{};
    std::size_t stackAsked = 0; // the size the stack was allocated for
    void* context = nullptr; // the fiber's fcontext while it is switched out
    void* resumer = nullptr; // the resumer's fcontext while the fiber runs

    // The C++ runtime's exception state of this fiber (caught and uncaught exceptions), swapped
    // in and out at every switch so that a fiber may yield inside a catch block.
    void* caughtExceptions = nullptr;
    unsigned int uncaughtExceptions = 0;

    // AddressSanitizer's view of the switches.
    void* fakeStack = nullptr;
    const void* resumerBottom = nullptr;
    std::size_t resumerSize = 0;
};

namespace platform {

class FiberScheduler {
public:
    using Clock = Thread::Impl::Clock;
    static constexpr auto Slice = std::chrono::milliseconds(4);
    static constexpr auto PassBudget = std::chrono::milliseconds(10);

    static FiberScheduler& instance();

    void start(Thread::Impl* t);
    void kill(Thread::Impl* t);
    void destroying(Thread::Impl* t);

    // yield() and the forced yield of waits (CriticalSection, waitUntil).
    void yield();
    void yieldNow();

    Thread::Impl* current() const;
    bool inThread() const { return current() != nullptr; }
    // A thread asks for a switch: the running party gives way at its next yield.
    void requestSwitch() { switchRequested_ = true; }
    // Marks the current thread as waiting for a CriticalSection (its State is Waiting).
    void setWaiting(bool waiting);

private:
    FiberScheduler() = default;
    bool blocked(const Thread::Impl* t) const;
    bool resumable(const Thread::Impl* t) const { return t->started && !t->active; }
    bool anyResumable() const;
    void contextYield(bool force);
    void runPass(Clock::time_point until);
    void resume(Thread::Impl* t);
    void suspend(Thread::Impl* t);
    void finish(Thread::Impl* t);
    boost::context::stack_context allocateStack(std::size_t size);
    void freeStack(Thread::Impl* t);
    void armTimer();
    void onTimer();
    static void entry(boost::context::detail::transfer_t from);
    static void body(Thread::Impl* t);

    std::vector<Thread::Impl*> threads_; // started, not yet finished
    std::size_t next_ = 0;                // round-robin position
    Thread::Impl* running_ = nullptr;     // the innermost active fiber
    bool mainInPass_ = false;
    bool switchRequested_ = false;
    Clock::time_point mainDeadline_;
    QPointer<QTimer> timer_;

    // Stacks of finished fibers, kept for the next ones of the same size.
    struct SpareStack {
        std::size_t size;
        boost::context::stack_context stack;
    };
    static constexpr std::size_t MaxSpareStacks = 2;
    std::vector<SpareStack> spareStacks_;
};

} // namespace platform
