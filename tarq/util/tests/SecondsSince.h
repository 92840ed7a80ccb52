#pragma once

#include <chrono>

namespace util_test {

// The seconds gone by since a moment of the steady clock.
inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace util_test
