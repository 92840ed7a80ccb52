// ITU-T G.711 companding in its segment-table form.

#include <quenta/lin2log.h>

#include "quenta/base/qjcheck.h"

namespace quenta::g711 {
namespace {

constexpr int32_t kSegmentEnd[8] = {0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF, 0x3FFF, 0x7FFF};
constexpr int32_t kUlawBias = 0x84;
constexpr uint8_t kSegmentShift = 4;

// The standard's code conversion tables, indexed by the magnitude number of a code (segment in
// bits 6..4, step in bits 3..0, 0 the smallest). They are not a plain decode and re-encode: an
// A-law code that survives the trip keeps its value through mu-law and back, so where two
// neighbouring levels of one law fall in one level of the other, both ends agree on the pick.
constexpr uint8_t kUlawToAlaw[128] = {
    0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,  7,  7,
    8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
    24, 26, 28, 30, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    45, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61,
    63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78,
    79, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95,
    96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127};

constexpr uint8_t kAlawToUlaw[128] = {
    1,  3,  5,  7,  9,  11, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23,
    24, 25, 26, 27, 28, 29, 30, 31, 32, 32, 33, 33, 34, 34, 35, 35,
    36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 48, 49, 49,
    50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 64,
    65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80,
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95,
    96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127};

constexpr uint8_t kSignBit = 0x80;
constexpr uint8_t kMagnitudeBits = 0x7F;

// The first segment whose end is not below the magnitude; 8 beyond the last.
int segmentOf(int32_t magnitude)
{
    int segment = 0;
    while (segment < 8 && magnitude > kSegmentEnd[segment]) {
        ++segment;
    }
    return segment;
}

} // namespace
} // namespace quenta::g711

using namespace quenta;

extern "C" {

uint8_t linear2alaw_sample(int16_t pcm)
{
    int32_t magnitude = pcm;
    uint8_t mask = 0xD5; // sign bit set and even bits inverted
    if (magnitude < 0) {
        mask = 0x55;
        // Samples -1 to -7 lie in the smallest negative step; taken as -8 - sample without the
        // floor they would come out as a large negative code.
        magnitude = magnitude > -8 ? 0 : -8 - magnitude;
    }
    const int segment = g711::segmentOf(magnitude);
    if (segment >= 8) {
        return static_cast<uint8_t>(0x7F ^ mask);
    }
    uint8_t code = static_cast<uint8_t>(segment << g711::kSegmentShift);
    code |= static_cast<uint8_t>((segment < 2 ? magnitude >> 4 : magnitude >> (segment + 3)) & 0x0F);
    return static_cast<uint8_t>(code ^ mask);
}

int16_t alaw2linear_sample(uint8_t code)
{
    code ^= 0x55;
    int32_t value = (code & 0x0F) << 4;
    const int segment = (code & 0x70) >> g711::kSegmentShift;
    if (segment == 0) {
        value += 8;
    } else {
        value += 0x108;
        value <<= segment - 1;
    }
    return static_cast<int16_t>((code & 0x80) ? value : -value);
}

uint8_t linear2ulaw_sample(int16_t pcm)
{
    int32_t magnitude = pcm;
    uint8_t mask = 0xFF;
    if (magnitude < 0) {
        magnitude = g711::kUlawBias - magnitude;
        mask = 0x7F;
    } else {
        magnitude += g711::kUlawBias;
    }
    const int segment = g711::segmentOf(magnitude);
    if (segment >= 8) {
        return static_cast<uint8_t>(0x7F ^ mask);
    }
    const uint8_t code =
        static_cast<uint8_t>((segment << g711::kSegmentShift) | ((magnitude >> (segment + 3)) & 0x0F));
    return static_cast<uint8_t>(code ^ mask);
}

int16_t ulaw2linear_sample(uint8_t code)
{
    code = static_cast<uint8_t>(~code);
    int32_t value = ((code & 0x0F) << 3) + g711::kUlawBias;
    value <<= (code & 0x70) >> g711::kSegmentShift;
    return static_cast<int16_t>((code & 0x80) ? g711::kUlawBias - value : value - g711::kUlawBias);
}

uint8_t alaw2ulaw(uint8_t code)
{
    const uint8_t plain = static_cast<uint8_t>(code ^ 0x55);
    const uint8_t mask = (plain & g711::kSignBit) ? 0xFF : 0x7F;
    return static_cast<uint8_t>(g711::kAlawToUlaw[plain & g711::kMagnitudeBits] ^ mask);
}

uint8_t ulaw2alaw(uint8_t code)
{
    const uint8_t mask = (code & g711::kSignBit) ? 0xD5 : 0x55;
    const uint8_t magnitude = static_cast<uint8_t>(~code & g711::kMagnitudeBits);
    return static_cast<uint8_t>(g711::kUlawToAlaw[magnitude] ^ mask);
}

uint32_t linear2aLaw(const int16_t* linBuf, uint32_t pcmCount, uint8_t* alawBuf, uint32_t codeCount)
{
    const uint32_t n = pcmCount < codeCount ? pcmCount : codeCount;
    for (uint32_t i = 0; i < n; ++i) {
        alawBuf[i] = linear2alaw_sample(linBuf[i]);
    }
    return n;
}

uint32_t linear2uLaw(const int16_t* linBuf, uint32_t pcmCount, uint8_t* ulawBuf, uint32_t codeCount)
{
    const uint32_t n = pcmCount < codeCount ? pcmCount : codeCount;
    for (uint32_t i = 0; i < n; ++i) {
        ulawBuf[i] = linear2ulaw_sample(linBuf[i]);
    }
    return n;
}

uint32_t aLaw2Linear(const uint8_t* alawBuf, uint32_t codeCount, int16_t* linBuf, uint32_t pcmCount)
{
    if (!QJ_CHECK(kModLin2Log, static_cast<const void*>(linBuf) != static_cast<const void*>(alawBuf),
                  "(void *)linBuf != (void *)alawBuf")) {
        return 0;
    }
    const uint32_t n = pcmCount < codeCount ? pcmCount : codeCount;
    for (uint32_t i = 0; i < n; ++i) {
        linBuf[i] = alaw2linear_sample(alawBuf[i]);
    }
    return n;
}

uint32_t uLaw2Linear(const uint8_t* ulawBuf, uint32_t codeCount, int16_t* linBuf, uint32_t pcmCount)
{
    if (!QJ_CHECK(kModLin2Log, static_cast<const void*>(linBuf) != static_cast<const void*>(ulawBuf),
                  "(void *)linBuf != (void *)ulawBuf")) {
        return 0;
    }
    const uint32_t n = pcmCount < codeCount ? pcmCount : codeCount;
    for (uint32_t i = 0; i < n; ++i) {
        linBuf[i] = ulaw2linear_sample(ulawBuf[i]);
    }
    return n;
}

} // extern "C"
