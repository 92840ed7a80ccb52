#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// The trace library's limit on repeated lines. A line's cause is its level, its channel and its
// text with every number and every blank taken out (so that "queue of 12 full" and "queue of 40
// full" are one cause, and so are "[9]   full" and "[10]  full"); of each cause at most
// PLUMEX_LOG_REPEATS lines (default 10; 0: no limit) at the information level and above are
// written in a window of kRepeatWindowMs. The rest are counted, and the first line written once
// the window has passed reports them, with the text of the last one, the time from the first to
// the last held and how long ago the last came: "<text> (1,204 more over 2.500 s, the last
// 7.500 s ago)"; the process's end (exit() or zq_log_flush()) reports every count still held.
// Detail lines (below information) are asked for and written whole; captures always see every
// line.
namespace plumex {

constexpr std::int64_t kRepeatWindowMs = 10000;
constexpr unsigned kDefaultRepeats = 10;

// The setting PLUMEX_LOG_REPEATS: unset, empty or malformed gives the default; 0 turns the limit
// off.
unsigned repeatsSetting();

// One output's limit: the causes of its lines and the counts they hold back. Another output of
// already formatted lines (a library's own printer) keeps one of its own, so that its floods are
// limited as the trace library's are and its counts land in its own output. Not locked: the
// output calls it under the lock that orders its lines.
class RepeatLimit {
public:
    // Writes a count held back: the text of the last line held, with `suffix` after it.
    using HeldWriter = void (*)(void* context, int level, int channel, const std::string& text,
                                const std::string& suffix);

    RepeatLimit(unsigned repeats, HeldWriter writer, void* context);

    unsigned repeats() const { return repeats_; }

    // Whether the line is written (at `nowMs` of a monotonic clock); a line held back is counted
    // for its cause. The counts of causes whose window has ended are written first.
    bool admit(int level, int channel, const std::string& text, std::int64_t nowMs);

    // Writes every count still held, whatever its window: the output ends, and with it the
    // chance of a later line to carry them.
    void writeAllHeld(std::int64_t nowMs);

private:
    struct Cause {
        std::int64_t windowStart = 0;
        unsigned written = 0;
        unsigned long long held = 0;
        // When the first and the last of the lines held back came.
        std::int64_t firstHeldAt = 0;
        std::int64_t lastHeldAt = 0;
        int level = 0;
        int channel = 0;
        std::string lastText;
    };

    void writeHeld(Cause& cause, std::int64_t nowMs);
    void writeEndedHeld(std::int64_t nowMs);
    void forgetQuietCauses(std::int64_t nowMs);

    unsigned repeats_;
    HeldWriter writer_;
    void* context_;
    std::unordered_map<std::uint64_t, Cause> causes_;
    // Causes whose window holds lines not written, and the earliest end of their windows.
    size_t pending_ = 0;
    std::int64_t earliestEnd_ = 0;
};

} // namespace plumex

namespace plumex::detail {

// Milliseconds of a monotonic clock. Tests set their own; nullptr restores the steady clock.
using RepeatClock = std::int64_t (*)();
void setRepeatClock(RepeatClock clock);

} // namespace plumex::detail
