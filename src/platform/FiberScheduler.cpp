#include "FiberScheduler.h"

#include "Exceptions.h"
#include "Seams.h"

#include <QCoreApplication>
#include <QThread>
#include <boost/context/protected_fixedsize_stack.hpp>
#include <boost/context/stack_traits.hpp>
#include <algorithm>
#include <cxxabi.h>
#include <exception>

#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_ASAN 1
#endif
#endif
#ifdef QUORVEL_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace ctx = boost::context;
using ctx::detail::jump_fcontext;
using ctx::detail::make_fcontext;
using ctx::detail::transfer_t;

namespace platform {

namespace {

// Raised at a yield of a killed thread; deliberately not a std::exception.
struct ThreadCancel {};

#ifdef QUORVEL_ASAN
constexpr std::size_t StackFactor = 4;
#else
constexpr std::size_t StackFactor = 1;
#endif

std::size_t effectiveStackSize(std::size_t requested)
{
    return std::max(requested, Thread::MinimumStackSize) * StackFactor;
}

void startSwitch(void** fakeStack, const void* bottom, std::size_t size)
{
#ifdef QUORVEL_ASAN
    __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#else
    (void)fakeStack, (void)bottom, (void)size;
#endif
}

void finishSwitch(void* fakeStack, const void** bottomOld, std::size_t* sizeOld)
{
#ifdef QUORVEL_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, bottomOld, sizeOld);
#else
    (void)fakeStack, (void)bottomOld, (void)sizeOld;
#endif
}

const void* stackBottom(const ctx::stack_context& stack)
{
    return static_cast<const char*>(stack.sp) - stack.size;
}

// The C++ runtime's per-thread exception state, laid out as the Itanium C++ ABI fixes it.
struct EhGlobals {
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};
EhGlobals* ehGlobals()
{
    return reinterpret_cast<EhGlobals*>(abi::__cxa_get_globals());
}

int loopLevel()
{
    return QThread::currentThread()->loopLevel();
}

} // namespace

FiberScheduler& FiberScheduler::instance()
{
    static FiberScheduler scheduler;
    return scheduler;
}

Thread::Impl* FiberScheduler::current() const
{
    return running_ && !blocked(running_) ? running_ : nullptr;
}

bool FiberScheduler::blocked(const Thread::Impl* t) const
{
    return t->nestedPasses > 0 || loopLevel() > t->baseLoopLevel;
}

bool FiberScheduler::anyResumable() const
{
    return std::any_of(threads_.begin(), threads_.end(),
                       [this](const Thread::Impl* t) { return resumable(t); });
}

void FiberScheduler::setWaiting(bool waiting)
{
    if (Thread::Impl* t = current())
        t->waiting = waiting;
}

void FiberScheduler::start(Thread::Impl* t)
{
    if (t->started)
        throw ThreadAlreadyRunningException(QStringLiteral("The thread is already running."));
    t->started = true;
    t->done = t->cancel = t->waiting = false;
    threads_.push_back(t);
    switchRequested_ = true;
    armTimer();
}

void FiberScheduler::kill(Thread::Impl* t)
{
    if (!t->started)
        return;
    t->cancel = true;
    if (t == current())
        throw ThreadCancel{}; // the thread kills itself: unwind from here
    if (t->active)
        return; // blocked in a nested event loop: unwinds at its first yield after the loop
    if (!t->context) {
        finish(t); // never ran
        return;
    }
    resume(t); // a killed fiber does not switch out again: this returns when it has unwound
}

void FiberScheduler::destroying(Thread::Impl* t)
{
    if (t->active)
        qFatal("A Thread (%s) was destroyed while its fiber runs or is blocked in a nested event "
               "loop.",
               t->owner->metaObject()->className());
    kill(t);
}

void FiberScheduler::yield()
{
    // The fast path: the running party's slice lasts and nobody waits.
    if (threads_.empty())
        return;
    const Thread::Impl* r = running_;
    if (!switchRequested_ && !(r && r->cancel) && Clock::now() < (r ? r->deadline : mainDeadline_))
        return;
    contextYield(false);
}

void FiberScheduler::yieldNow()
{
    contextYield(true);
}

void FiberScheduler::contextYield(bool force)
{
    if (Thread::Impl* f = current()) {
        if (f->cancel) {
            if (std::uncaught_exceptions() == 0)
                throw ThreadCancel{};
            return; // unwinding already: finish that without switching
        }
        if (force || switchRequested_ || Clock::now() >= f->deadline)
            suspend(f);
        if (f->cancel && std::uncaught_exceptions() == 0)
            throw ThreadCancel{};
        return;
    }
    // Main-thread code: the main stack, or an event handler inside a blocked fiber's loop.
    if (threads_.empty())
        return;
    Clock::time_point& deadline = running_ ? running_->deadline : mainDeadline_;
    if (!force && !switchRequested_ && Clock::now() < deadline)
        return;
    runPass(Clock::now() + Slice);
    deadline = Clock::now() + Slice;
}

void FiberScheduler::runPass(Clock::time_point until)
{
    Thread::Impl* host = running_;
    if (host ? host->nestedPasses > 0 : mainInPass_)
        return; // never re-enter a pass on the same stack
    if (host)
        ++host->nestedPasses;
    else
        mainInPass_ = true;
    switchRequested_ = false;

    for (std::size_t turns = threads_.size(); turns > 0 && !threads_.empty(); --turns) {
        if (next_ >= threads_.size())
            next_ = 0;
        Thread::Impl* t = threads_[next_++];
        if (!resumable(t))
            continue;
        resume(t);
        if (Clock::now() >= until)
            break;
    }

    if (host)
        --host->nestedPasses;
    else
        mainInPass_ = false;
    armTimer();
}

void FiberScheduler::resume(Thread::Impl* t)
{
    if (!t->context) {
        t->stackAsked = effectiveStackSize(t->stackSize);
        t->stack = allocateStack(t->stackAsked);
        t->context = make_fcontext(t->stack.sp, t->stack.size - ctx::stack_traits::page_size(),
                                   &FiberScheduler::entry);
        t->caughtExceptions = nullptr;
        t->uncaughtExceptions = 0;
    }
    Thread::Impl* host = running_;
    running_ = t;
    t->active = true;
    t->baseLoopLevel = loopLevel();
    t->deadline = Clock::now() + Slice;
    switchRequested_ = false;

    EhGlobals* eh = ehGlobals();
    const EhGlobals hostEh = *eh;
    eh->caughtExceptions = t->caughtExceptions;
    eh->uncaughtExceptions = t->uncaughtExceptions;

    void* fakeStack = nullptr;
    startSwitch(&fakeStack, stackBottom(t->stack), t->stack.size);
    const transfer_t back = jump_fcontext(t->context, t);
    finishSwitch(fakeStack, nullptr, nullptr);

    t->caughtExceptions = eh->caughtExceptions;
    t->uncaughtExceptions = eh->uncaughtExceptions;
    *eh = hostEh;

    running_ = host;
    t->active = false;
    if (t->done) {
        t->context = nullptr;
        freeStack(t);
        finish(t);
    } else {
        t->context = back.fctx;
    }
}

void FiberScheduler::suspend(Thread::Impl* t)
{
    startSwitch(&t->fakeStack, t->resumerBottom, t->resumerSize);
    const transfer_t from = jump_fcontext(t->resumer, nullptr);
    finishSwitch(t->fakeStack, &t->resumerBottom, &t->resumerSize);
    t->resumer = from.fctx;
}

void FiberScheduler::entry(transfer_t from)
{
    auto* t = static_cast<Thread::Impl*>(from.data);
    finishSwitch(nullptr, &t->resumerBottom, &t->resumerSize);
    t->resumer = from.fctx;
    body(t);
    t->done = true;
    startSwitch(nullptr, t->resumerBottom, t->resumerSize);
    jump_fcontext(t->resumer, nullptr);
    // not reached: the resumer frees this stack
}

void FiberScheduler::body(Thread::Impl* t)
{
    try {
        if (!t->cancel)
            t->owner->RunEvent();
    } catch (const ThreadCancel&) {
    } catch (...) {
        reportException(QStringLiteral("thread %1").arg(
            QString::fromLatin1(t->owner->metaObject()->className())));
    }
}

ctx::stack_context FiberScheduler::allocateStack(std::size_t size)
{
    const auto spare = std::find_if(spareStacks_.begin(), spareStacks_.end(),
                                    [size](const SpareStack& s) { return s.size == size; });
    if (spare != spareStacks_.end()) {
        const ctx::stack_context stack = spare->stack;
        spareStacks_.erase(spare);
        return stack;
    }
    return ctx::protected_fixedsize_stack(size).allocate();
}

void FiberScheduler::freeStack(Thread::Impl* t)
{
#ifdef QUORVEL_ASAN
    // The frames that never returned leave poisoned red zones behind; the pages may be mapped
    // again for something else, or the stack is given to the next fiber.
    __asan_unpoison_memory_region(stackBottom(t->stack), t->stack.size);
#endif
    // A thread that is started again and again (a lookup per search) gets the stack back with
    // its pages still mapped: a fresh mapping costs a page fault for every page the body touches.
    if (spareStacks_.size() < MaxSpareStacks)
        spareStacks_.push_back({t->stackAsked, t->stack});
    else
        ctx::protected_fixedsize_stack().deallocate(t->stack);
    t->stack = {};
}

void FiberScheduler::finish(Thread::Impl* t)
{
    const auto it = std::find(threads_.begin(), threads_.end(), t);
    if (it != threads_.end()) {
        if (static_cast<std::size_t>(it - threads_.begin()) < next_)
            --next_;
        threads_.erase(it);
    }
    t->started = t->done = t->cancel = t->waiting = false;
    Thread* owner = t->owner;
    QMetaObject::invokeMethod(owner, [owner] { emit owner->finished(); }, Qt::QueuedConnection);
    armTimer();
}

void FiberScheduler::armTimer()
{
    if (!QCoreApplication::instance())
        return;
    if (!timer_) {
        timer_ = new QTimer(QCoreApplication::instance());
        timer_->setSingleShot(true);
        timer_->setInterval(0);
        QObject::connect(timer_, &QTimer::timeout, [this] { onTimer(); });
    }
    if (!anyResumable())
        timer_->stop();
    else if (!timer_->isActive())
        timer_->start();
}

void FiberScheduler::onTimer()
{
    // Armed again before the pass, so that a nested event loop inside one of the fibers keeps
    // the other fibers running.
    armTimer();
    runPass(Clock::now() + PassBudget);
}

} // namespace platform
