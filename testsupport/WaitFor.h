#pragma once

#include <chrono>
#include <thread>

namespace zorv::test {

// How long a test waits for an event that must come (a line, an exit, a state): a bound against
// a hang only, far above what a small machine under full load takes, so that no test depends on
// the machine's speed. A test that checks that something does not happen gives its own short
// limit instead.
constexpr std::chrono::seconds kEventLimit{120};

// Polls a condition until it holds or the time limit passes; answers the last result.
// Tests assert outcomes, never durations. A harness that waits many thousands of times for work
// of some microseconds (a fuzz target) gives a poll finer than milliseconds.
template <typename Predicate>
bool waitFor(Predicate predicate, std::chrono::milliseconds limit = kEventLimit,
             std::chrono::microseconds poll = std::chrono::milliseconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return predicate();
        }
        std::this_thread::sleep_for(poll);
    }
    return true;
}

} // namespace zorv::test
