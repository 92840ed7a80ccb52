#pragma once

// The library's one clock (see quenta/qjclock.h), for the OSAL and every timed wait.

#include <pthread.h>
#include <time.h>
#include <stdint.h>

namespace quenta::clock {

// Milliseconds and microseconds of the monotonic clock, or of the manual clock in tests.
uint64_t nowMs();
uint64_t nowUs();

// Sets up a condition variable whose timed waits run on the monotonic clock.
void initCondition(pthread_cond_t* condition);

// Waits on `condition` with `mutex` locked until it is signalled or the clock reaches
// `deadlineMs`: 0 when woken (the caller checks its predicate again), ETIMEDOUT once the
// deadline has passed, another error number when the wait failed.
int waitUntil(pthread_cond_t* condition, pthread_mutex_t* mutex, uint64_t deadlineMs);

// How long a timed wait of `remainingMs` on the library's clock sleeps before it looks at the
// clock again: the whole time on the system clock, a short step on the manual clock, which moves
// by calls rather than by itself.
timespec sleepBefore(uint64_t remainingMs);

// A fixed pause of the library (not a wait for an event): sleeps, or moves the manual clock on.
void pause(uint32_t ms);

} // namespace quenta::clock
