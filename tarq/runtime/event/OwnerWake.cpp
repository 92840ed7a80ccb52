// The wake-up of an event loop's owning thread: the word every wake-up changes, and the futex calls
// that sleep on it and wake it.
#include "tarq/runtime/event/OwnerWake.h"

#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

void OwnerWake::wait(std::uint32_t ticket) { sleep(ticket, nullptr); }

void OwnerWake::waitUntil(std::uint32_t ticket, std::chrono::steady_clock::time_point deadline) {
    // The steady clock is the monotonic one, the futex's absolute deadline without its
    // real-time flag.
    const auto since = deadline.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec at{};
    at.tv_sec = static_cast<time_t>(seconds.count());
    at.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    if (at.tv_sec < 0) {
        return;
    }
    sleep(ticket, &at);
}

void OwnerWake::sleep(std::uint32_t ticket, const timespec* deadline) {
    // The sleeper is counted before it looks at the word, and a wake-up changes the word before
    // it looks at the count (both sequentially consistent): either the wake-up sees the sleeper
    // and wakes it, or the sleeper sees the new word and does not sleep. The kernel compares
    // the word again as it puts the thread to sleep, so a wake-up in between is not lost either.
    mSleepers.fetch_add(1);
    if (mWord.load() == ticket) {
        // Woken, timed out, interrupted or the word changed meanwhile: the caller looks again.
        ::syscall(SYS_futex, &mWord, FUTEX_WAIT_BITSET_PRIVATE, ticket, deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
    }
    mSleepers.fetch_sub(1);
}

void OwnerWake::wake() {
    mWord.fetch_add(1);
    if (mSleepers.load() > 0) {
        ::syscall(SYS_futex, &mWord, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }
}
