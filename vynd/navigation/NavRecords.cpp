// Reads the phones' untrusted turn-by-turn records: texts, counts, distances and stages.

#include "vynd/navigation/NavRecords.h"

#include <cfloat>
#include <cmath>

namespace vyn {

// Judges distances by a tolerance that grows with them and maps wire codes to words, with a
// fallback for unlisted codes.
bool sameDistance(double a, double b)
{
    const double difference = std::fabs(a - b);
    // At 1000 the tolerance is about 9e-13; near zero it vanishes, so DBL_MIN takes over. A NaN
    // equals nothing, itself included.
    return difference <= 2 * DBL_EPSILON * std::fabs(a + b) || difference < DBL_MIN;
}

std::string distanceUnitWord(uint32_t code)
{
    switch (code) {
    case 1:
        return "mi";
    case 2:
        return "m";
    case 3:
        return "yd";
    case 4:
        return "ft";
    case 5:
        return "-";
    default:
        return "km";
    }
}

std::string stageWord(uint32_t code, const std::string& current)
{
    switch (code) {
    case 0:
        return "follow";
    case 1:
        return "prepare";
    case 2:
        return "instruction";
    case 3:
        return "execute";
    default:
        return current;
    }
}

} // namespace vyn
