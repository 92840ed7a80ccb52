#pragma once

// Whether a technology byte of the daemon's diagnosis status enables the technology.

#include <cstdint>

namespace vyn {

// Whether a technology byte of the daemon's diagnosis status (E_DIAG) enables the technology:
// 1, 2 and 3 do; 0 is off, 4 means the daemon has no coding yet, and larger values are unknown.
// Every user of the diagnosis status decides with this one function.
constexpr bool isTechnologyEnabled(uint8_t diagnosisByte)
{
    return diagnosisByte >= 1 && diagnosisByte <= 3;
}

} // namespace vyn
