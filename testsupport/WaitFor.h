#pragma once

#include <chrono>
#include <thread>

namespace zorv::test {

// Polls a condition until it holds or the time limit passes; answers the last result.
// Limits are generous: tests assert outcomes, never durations.
template <typename Predicate>
bool waitFor(Predicate predicate, std::chrono::milliseconds limit = std::chrono::seconds(10),
             std::chrono::milliseconds poll = std::chrono::milliseconds(10))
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
