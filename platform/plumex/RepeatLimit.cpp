#include "platform/plumex/RepeatLimit.h"

#include "platform/plumex/TraceLevels.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace plumex {
namespace {

// The cause of a line: its level, channel and text with each run of digits (and a "0x" before
// hexadecimal digits) reduced to one mark, so that the values a line carries (ids, sizes,
// counts, addresses) do not make it a cause of its own. Blanks are left out: a value printed in
// a column of fixed width (the Bluetooth library's time stamp, "[9]" then "[10]") is padded by as
// many fewer blanks as it has more digits, down to none once it fills the column.
std::uint64_t causeOf(int level, int channel, const std::string& text)
{
    std::uint64_t hash = 1469598103934665603ULL;
    auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    };
    mix(static_cast<unsigned char>(level));
    mix(static_cast<unsigned char>(channel));
    mix(static_cast<unsigned char>(channel >> 8));
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (std::isdigit(c) != 0) {
            if (c == '0' && i + 2 < size && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
                std::isxdigit(static_cast<unsigned char>(text[i + 2])) != 0) {
                i += 2;
                while (i < size && std::isxdigit(static_cast<unsigned char>(text[i])) != 0) {
                    ++i;
                }
            } else {
                while (i < size && std::isdigit(static_cast<unsigned char>(text[i])) != 0) {
                    ++i;
                }
            }
            mix('#');
            continue;
        }
        mix(c);
        ++i;
    }
    return hash;
}

// "1,204"
std::string groupedNumber(unsigned long long value)
{
    std::string digits = std::to_string(value);
    for (size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

// "2.500 s"
std::string seconds(std::int64_t milliseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld s", static_cast<long long>(milliseconds / 1000),
                  static_cast<long long>(milliseconds % 1000));
    return text;
}

// The table is bounded: a process that logs many different texts (names from outside) keeps
// only the causes that hold lines back or whose window still runs.
constexpr size_t kMaxCauses = 4096;

} // namespace

unsigned repeatsSetting()
{
    const char* text = std::getenv("PLUMEX_LOG_REPEATS");
    if (text == nullptr || *text == '\0') {
        return kDefaultRepeats;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 0) {
        return kDefaultRepeats;
    }
    return static_cast<unsigned>(std::min<long>(value, 1000000));
}

RepeatLimit::RepeatLimit(unsigned repeats, HeldWriter writer, void* context)
    : repeats_(repeats), writer_(writer), context_(context)
{
}

// The count may be written long after the lines it stands for (the next line of the output
// writes it, or its end), so it says over what time they came and how long ago the last did.
void RepeatLimit::writeHeld(Cause& cause, std::int64_t nowMs)
{
    const std::string suffix = " (" + groupedNumber(cause.held) + " more over " +
                               seconds(cause.lastHeldAt - cause.firstHeldAt) + ", the last " +
                               seconds(std::max<std::int64_t>(nowMs - cause.lastHeldAt, 0)) + " ago)";
    writer_(context_, cause.level, cause.channel, cause.lastText, suffix);
    cause.held = 0;
}

// Reports the lines held back by causes whose window has ended.
void RepeatLimit::writeEndedHeld(std::int64_t nowMs)
{
    if (pending_ == 0 || nowMs < earliestEnd_) {
        return;
    }
    pending_ = 0;
    earliestEnd_ = 0;
    for (auto& entry : causes_) {
        Cause& cause = entry.second;
        if (cause.held == 0) {
            continue;
        }
        const std::int64_t end = cause.windowStart + kRepeatWindowMs;
        if (nowMs >= end) {
            writeHeld(cause, nowMs);
        } else {
            earliestEnd_ = pending_ == 0 ? end : std::min(earliestEnd_, end);
            ++pending_;
        }
    }
}

void RepeatLimit::forgetQuietCauses(std::int64_t nowMs)
{
    for (auto it = causes_.begin(); it != causes_.end();) {
        const bool windowOver = nowMs - it->second.windowStart >= kRepeatWindowMs;
        if (it->second.held == 0 && (windowOver || causes_.size() > kMaxCauses)) {
            it = causes_.erase(it);
        } else {
            ++it;
        }
    }
}

bool RepeatLimit::admit(int level, int channel, const std::string& text, std::int64_t nowMs)
{
    if (repeats_ == 0 || level < kTraceInfo) {
        return true;
    }
    writeEndedHeld(nowMs);
    if (causes_.size() >= kMaxCauses) {
        forgetQuietCauses(nowMs);
    }
    const std::uint64_t key = causeOf(level, channel, text);
    auto found = causes_.find(key);
    if (found == causes_.end()) {
        if (causes_.size() >= kMaxCauses) {
            return true;
        }
        found = causes_.emplace(key, Cause{}).first;
        found->second.windowStart = nowMs;
    }
    Cause& cause = found->second;
    if (nowMs - cause.windowStart >= kRepeatWindowMs) {
        cause.windowStart = nowMs;
        cause.written = 0;
    }
    if (cause.written < repeats_) {
        ++cause.written;
        return true;
    }
    if (cause.held == 0) {
        const std::int64_t end = cause.windowStart + kRepeatWindowMs;
        earliestEnd_ = pending_ == 0 ? end : std::min(earliestEnd_, end);
        ++pending_;
        cause.firstHeldAt = nowMs;
    }
    ++cause.held;
    cause.lastHeldAt = nowMs;
    cause.level = level;
    cause.channel = channel;
    cause.lastText = text;
    return false;
}

void RepeatLimit::writeAllHeld(std::int64_t nowMs)
{
    if (pending_ == 0) {
        return;
    }
    for (auto& entry : causes_) {
        if (entry.second.held != 0) {
            writeHeld(entry.second, nowMs);
        }
    }
    pending_ = 0;
    earliestEnd_ = 0;
}

} // namespace plumex
