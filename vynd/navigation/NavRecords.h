#pragma once

// Reading the phones' turn-by-turn records: every record arrives as the bytes the phone
// process sent, so its texts and counts are taken as untrusted. A text ends at its first NUL
// or at the end of its field; a count is read as signed and held to what its record has room
// for, a negative count counting as none.

#include "common/VynNavigationPackets.h"
#include "common/WireRecord.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace vyn {

template <std::size_t N>
std::string fieldText(const char (&field)[N])
{
    return wire::textOf(field);
}

// The count as the signed number its bytes hold, clamped to 0 to `capacity`.
template <typename T>
int clampedCount(T raw, int capacity)
{
    const auto count = static_cast<int32_t>(raw);
    if (count < 0) {
        return 0;
    }
    return count > capacity ? capacity : count;
}

// A record copied out of a queued payload, which is always at least as large.
template <typename T>
T recordAt(const char* data)
{
    return wire::recordAt<T>(data);
}

// Two distances count as equal within the rounding of a double: the difference at most twice
// the machine epsilon of their sum, or below the smallest normal double.
bool sameDistance(double a, double b);

// "km", "mi", "m", "yd", "ft" and "-" for the unit codes 0 to 5; "km" for any other code.
std::string distanceUnitWord(uint32_t code);

// "follow", "prepare", "instruction" and "execute" for the stage codes 0 to 3; any other code
// keeps `current`.
std::string stageWord(uint32_t code, const std::string& current);

} // namespace vyn
