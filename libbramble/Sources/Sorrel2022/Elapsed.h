#pragma once

// Elapsed milliseconds on the AirPlay clock seam.

#include "platform/airplay/Clock.h"

#include <cstdint>

// Milliseconds on the clock seam since `start` (up-ticks).
inline uint64_t millisecondsSince(uint64_t start)
{
    return UpTicksToMilliseconds(UpTicks() - start);
}
