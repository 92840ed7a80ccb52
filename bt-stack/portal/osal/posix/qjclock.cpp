// The library's one clock on POSIX: the system's monotonic time, or the manual clock a test moves.

#include "portal/osal/posix/qjclock_internal.h"

#include <quenta/qjclock.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <unistd.h>

namespace quenta::clock {
namespace {

std::atomic<bool> manualClock{false};
std::atomic<uint64_t> manualUs{0};

uint64_t systemUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

timespec monotonicIn(uint64_t us)
{
    const uint64_t at = systemUs() + us;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(at / 1000000u);
    ts.tv_nsec = static_cast<long>((at % 1000000u) * 1000u);
    return ts;
}

// How long a timed wait on the manual clock sleeps before it looks at that clock again.
constexpr uint64_t kManualPollUs = 1000;

timespec realMoment()
{
    timespec ts{};
    ts.tv_nsec = static_cast<long>(kManualPollUs * 1000u);
    return ts;
}

} // namespace

uint64_t nowUs()
{
    return manualClock.load() ? manualUs.load() : systemUs();
}

uint64_t nowMs()
{
    return nowUs() / 1000u;
}

void initCondition(pthread_cond_t* condition)
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(condition, &attr);
    pthread_condattr_destroy(&attr);
}

int waitUntil(pthread_cond_t* condition, pthread_mutex_t* mutex, uint64_t deadlineMs)
{
    if (!manualClock.load()) {
        const uint64_t now = nowMs();
        if (now >= deadlineMs) {
            return ETIMEDOUT;
        }
        const timespec until = monotonicIn((deadlineMs - now) * 1000u);
        return pthread_cond_timedwait(condition, mutex, &until);
    }
    // The manual clock moves by calls, not by itself: look at it again after each short sleep.
    if (nowMs() >= deadlineMs) {
        return ETIMEDOUT;
    }
    const timespec until = monotonicIn(kManualPollUs);
    const int rc = pthread_cond_timedwait(condition, mutex, &until);
    if (rc == ETIMEDOUT) {
        return nowMs() >= deadlineMs ? ETIMEDOUT : 0;
    }
    return rc;
}

timespec sleepBefore(uint64_t remainingMs)
{
    const uint64_t us = manualClock.load() ? kManualPollUs : remainingMs * 1000u;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(us / 1000000u);
    ts.tv_nsec = static_cast<long>((us % 1000000u) * 1000u);
    return ts;
}

void pause(uint32_t ms)
{
    if (manualClock.load()) {
        manualUs.fetch_add(static_cast<uint64_t>(ms) * 1000u);
        // The pauses that wait for another thread (a drain, a thread's end) give it a real
        // moment, as a pause on the system clock would.
        const timespec moment = realMoment();
        nanosleep(&moment, nullptr);
        return;
    }
    usleep(static_cast<useconds_t>(ms) * 1000u);
}

} // namespace quenta::clock

extern "C" {

void QJCLOCK_UseManual(uint64_t startMs)
{
    quenta::clock::manualUs.store(startMs * 1000u);
    quenta::clock::manualClock.store(true);
}

void QJCLOCK_Advance(uint64_t ms)
{
    quenta::clock::manualUs.fetch_add(ms * 1000u);
}

void QJCLOCK_UseSystem(void)
{
    quenta::clock::manualClock.store(false);
}

} // extern "C"
