// ITU-T G.711 companding in its segment-table form.

#include <quenta/lin2log.h>

#include "quenta/core/qjcheck.h"

namespace quenta::g711 {
namespace {

constexpr int32_t kSegmentEnd[8] = {0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF, 0x3FFF, 0x7FFF};
constexpr int32_t kUlawBias = 0x84;
constexpr uint8_t kSegmentShift = 4;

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
