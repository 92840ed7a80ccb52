#pragma once

#include <chrono>
#include <cstdlib>

// A cost added to our side of a case alone, to check that its ratio sees our work: with
// ZORV_BENCH_OURS_COST_US set, the point of our path that each case names (docs/benchmarks.md,
// "Seeing our cost") keeps its processor busy for that many microseconds each time it is
// passed. Only the benchmark programs, and what they load into our side's processes, read it;
// unset, nothing is added.
namespace zorv::bench {

inline double oursCostUs()
{
    static const double us = [] {
        const char* value = std::getenv("ZORV_BENCH_OURS_COST_US");
        return value != nullptr ? std::strtod(value, nullptr) : 0.0;
    }();
    return us;
}

// Busy for `us` microseconds of the clock (work, not a sleep: under load it waits for its
// processor as work does). Returns the microseconds it took, which pass `us` by up to a read of
// the clock: a caller that spends small costs often carries that over (see OwedCost).
inline double burnFor(double us)
{
    if (us <= 0) {
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double, std::micro>(us);
    auto now = start;
    while (now < end) {
        now = std::chrono::steady_clock::now();
    }
    return std::chrono::duration<double, std::micro>(now - start).count();
}

inline void burnOursCost()
{
    burnFor(oursCostUs());
}

} // namespace zorv::bench
