#pragma once

// A condition variable whose time-outs run on the monotonic clock, so that a change of the wall
// clock neither shortens nor lengthens a wait. No wait loops on a predicate: a spurious wake-up
// returns like a real one and callers re-check their own condition.

#include "selkra/src/utils/Lock.h"

#include <pthread.h>

class ConditionalVariable {
public:
    ConditionalVariable();
    ~ConditionalVariable();
    ConditionalVariable(const ConditionalVariable&) = delete;
    ConditionalVariable& operator=(const ConditionalVariable&) = delete;

    int NotifyOne();
    int Broadcast();
    // The caller holds the lock. True when woken with a zero system result.
    bool Wait(Lock& lock);
    bool Wait(AutoLock& lock);
    // The caller holds the lock. True exactly when the wait ended by time-out.
    bool WaitFor(AutoLock& lock, unsigned int ms);

private:
    // The condition itself; waits use the caller's Lock, never one of this object's own.
    pthread_cond_t mCond;
};
