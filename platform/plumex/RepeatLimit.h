#pragma once

#include <cstdint>

// The trace library's limit on repeated lines. A line's cause is its level, its channel and its
// text with every number taken out (so that "queue of 12 full" and "queue of 40 full" are one
// cause); of each cause at most PLUMEX_LOG_REPEATS lines (default 10; 0: no limit) at the
// information level and above are written in a window of kRepeatWindowMs. The rest are counted,
// and the first line written once the window has passed reports them, with the text of the
// last one, the time from the first to the last held and how long ago the last came:
// "<text> (1,204 more over 2.500 s, the last 7.500 s ago)"; the process's end (exit() or
// zq_log_flush()) reports every count still held. Detail lines (below information) are asked
// for and written whole; captures always see every line.
namespace plumex {

constexpr std::int64_t kRepeatWindowMs = 10000;
constexpr unsigned kDefaultRepeats = 10;

} // namespace plumex

namespace plumex::detail {

// Milliseconds of a monotonic clock. Tests set their own; nullptr restores the steady clock.
using RepeatClock = std::int64_t (*)();
void setRepeatClock(RepeatClock clock);

} // namespace plumex::detail
