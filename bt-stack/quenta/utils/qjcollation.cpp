// Collation of 16-bit strings by the weight table: case does not count, accents sort after
// their base letter, characters beyond the table after every character in it.

#include <quenta/qjutf.h>

#include "quenta/utils/collation/qjcollation_table.h"

namespace quenta::collation {
namespace {

constexpr uint16_t kEndMarker = 0xFFFF;
constexpr uint32_t kMaxCompared = 65535;

// The entries whose index is their code point, found once.
uint32_t directCount()
{
    static const uint32_t count = [] {
        uint32_t n = 0;
        while (kWeights[n].codePoint == n) {
            ++n;
        }
        return n;
    }();
    return count;
}

uint32_t keyOf(const Weight& w)
{
    return static_cast<uint32_t>(w.primary) << 16 | w.secondary;
}

} // namespace
} // namespace quenta::collation

using namespace quenta;

extern "C" {

uint32_t QJUTF_GetWeightChar(uint32_t codePoint)
{
    const uint32_t direct = collation::directCount();
    if (codePoint < direct) {
        return collation::keyOf(collation::kWeights[codePoint]);
    }
    if (codePoint < 0xFFFF) {
        for (uint32_t i = direct; collation::kWeights[i].codePoint != collation::kEndMarker; ++i) {
            if (collation::kWeights[i].codePoint == codePoint) {
                return collation::keyOf(collation::kWeights[i]);
            }
        }
    }
    return codePoint | 0x80000000u;
}

int QJUTF_Compare(const uint16_t* a, const uint16_t* b)
{
    if (a == nullptr) {
        return -1;
    }
    if (b == nullptr) {
        return 1;
    }
    uint32_t ia = 0;
    uint32_t ib = 0;
    while (ia < collation::kMaxCompared && ib < collation::kMaxCompared) {
        if (a[ia] == 0) {
            return b[ib] == 0 ? 0 : -1;
        }
        if (b[ib] == 0) {
            return 1;
        }
        uint32_t ca = 0;
        uint32_t cb = 0;
        uint8_t na = 0;
        uint8_t nb = 0;
        if (!QJUTF_GetNextChar(a + ia, &ca, &na)) {
            return -1;
        }
        if (!QJUTF_GetNextChar(b + ib, &cb, &nb)) {
            return 1;
        }
        const uint32_t ka = QJUTF_GetWeightChar(ca);
        const uint32_t kb = QJUTF_GetWeightChar(cb);
        if (ka != kb) {
            return ka > kb ? 1 : -1;
        }
        ia += na;
        ib += nb;
    }
    return 0;
}

} // extern "C"
