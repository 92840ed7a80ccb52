#pragma once

#include <chrono>

// The clock the event benchmarks read, in nanoseconds, and the figure of a run that could not
// be measured.
namespace bench_event {

constexpr long kFailed = -1;

inline long now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

} // namespace bench_event
