#pragma once
// The database's write lock: one cooperative thread (or the main thread) at a time writes, and
// the lock is held across yields, so a writer that waits lets the others run. It does not nest:
// a write of the thread that holds it asks heldByCaller() and goes on inside the open
// transaction instead of waiting for itself.

#include "platform/Thread.h"

class VWriteLock {
public:
    // Someone holds the lock (the caller or another thread).
    bool held() const { return held_; }
    bool heldByCaller() const { return held_ && owner_ == Thread::current(); }
    // Waits, yielding, until the lock is free, and takes it.
    void acquire();
    void release();

private:
    CriticalSection lock_;
    bool held_ = false;
    Thread* owner_ = nullptr;
};
