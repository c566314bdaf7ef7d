/*
 * The flag and owner change only while the lock is held.
 */
#include "VWriteLock.h"

void VWriteLock::acquire()
{
    lock_.Enter();
    held_ = true;
    owner_ = Thread::current();
}

void VWriteLock::release()
{
    held_ = false;
    owner_ = nullptr;
    lock_.Leave();
}
