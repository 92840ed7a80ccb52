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

// No work waiting or running in the kit, the library's job queues or its timers.
inline bool librarySettled()
{
    return STACKKIT_Settled() && QJJOBQ_IsIdle() && QJTIME_IsIdle();
}

// Moves the clock on by `ms` once the work of the time given so far is done, and waits for the
// work that the new time makes due. False when the work did not end within the event limit.
inline bool advanceClock(uint64_t ms)
{
    if (!zorv::test::waitFor(librarySettled, zorv::test::kEventLimit, std::chrono::milliseconds(1))) {
        return false;
    }
    QJCLOCK_Advance(ms);
    return zorv::test::waitFor(librarySettled, zorv::test::kEventLimit, std::chrono::milliseconds(1));
}

// Moves the clock on in steps of `stepMs` until `predicate` holds; false when `limitMs` passed.
// Each step waits for the work of the steps before it, however long that takes: a step taken
// early would let timers fire before the work that they race with. `poll` is how often the
// predicate and the work are looked at.
template <typename Predicate>
bool stepClockUntil(Predicate predicate, uint64_t limitMs, uint64_t stepMs = 10,
                    std::chrono::microseconds poll = std::chrono::milliseconds(1))
{
    uint64_t moved = 0;
    bool held = false;
    zorv::test::waitFor(
        [&] {
            held = predicate();
            if (held || moved >= limitMs) {
                return true;
            }
            if (!librarySettled()) {
                return false;
            }
            QJCLOCK_Advance(stepMs);
            moved += stepMs;
            return false;
        },
        zorv::test::kEventLimit, poll);
    return held;
}

} // namespace quenta::test
