#pragma once

// Steps the library's manual clock the way every test that runs the library does: a step is
// taken only once the stack kit and the library have done what the time already given asks of
// them, so that time never runs ahead of the work, however slowly the threads run.

#include <stackkit/kit_control.h>

#include <quenta/qjclock.h>
#include <quenta/qjjobqueue.h>
#include <quenta/qjtime.h>

#include "testsupport/WaitFor.h"

#include <chrono>
#include <cstdint>

namespace quenta::test {

// How many polls (1 ms apart) a step waits at most for the kit and the library to catch up: a
// part that has stopped (the library is down) does not hold the clock for long.
constexpr int kSettlePolls = 200;

// No work waiting or running in the kit, the library's job queues or its timers.
inline bool librarySettled()
{
    return STACKKIT_Settled() && QJJOBQ_IsIdle() && QJTIME_IsIdle();
}

// Moves the clock on in steps of `stepMs` until `predicate` holds; false when `limitMs` passed.
template <typename Predicate>
bool stepClockUntil(Predicate predicate, uint64_t limitMs, uint64_t stepMs = 10)
{
    uint64_t moved = 0;
    bool held = false;
    int unsettled = 0;
    zorv::test::waitFor(
        [&] {
            held = predicate();
            if (held || moved >= limitMs) {
                return true;
            }
            if (!librarySettled() && ++unsettled < kSettlePolls) {
                return false;
            }
            unsettled = 0;
            QJCLOCK_Advance(stepMs);
            moved += stepMs;
            return false;
        },
        zorv::test::kEventLimit, std::chrono::milliseconds(1));
    return held;
}

} // namespace quenta::test
