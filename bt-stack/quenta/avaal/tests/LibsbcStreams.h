#pragma once

// SBC streams made and decoded by libsbc alone: the reference the audio path's tests and
// benchmarks hold the library's codec to. Joint stereo, 16 blocks, 8 subbands, loudness.

#include <sbc/sbc.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace quenta::test::libsbc {

using Bytes = std::vector<uint8_t>;
using Samples = std::vector<int16_t>;

// A stereo tone: `hz` on the left, 1.5 x `hz` on the right.
inline Samples tone(uint32_t rate, size_t frames, double hz)
{
    Samples s(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        s[2 * i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * t));
        s[2 * i + 1] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * hz * 1.5 * t));
    }
    return s;
}

inline void setUpEncoder(sbc_t* sbc, uint8_t freq, uint8_t bitpool)
{
    sbc_init(sbc, 0);
    sbc->frequency = freq;
    sbc->mode = SBC_MODE_JOINT_STEREO;
    sbc->subbands = SBC_SB_8;
    sbc->blocks = SBC_BLK_16;
    sbc->allocation = SBC_AM_LOUDNESS;
    sbc->bitpool = bitpool;
    sbc->endian = SBC_LE;
}

// The whole frames of the PCM, encoded one after the other.
inline Bytes encode(uint8_t freq, const Samples& pcm, uint8_t bitpool, size_t* frameLen)
{
    sbc_t sbc;
    setUpEncoder(&sbc, freq, bitpool);
    const size_t code = sbc_get_codesize(&sbc);
    *frameLen = sbc_get_frame_length(&sbc);
    Bytes out;
    const auto* in = reinterpret_cast<const uint8_t*>(pcm.data());
    for (size_t at = 0; at + code <= pcm.size() * 2; at += code) {
        uint8_t frame[512];
        ssize_t written = 0;
        if (sbc_encode(&sbc, in + at, code, frame, sizeof(frame), &written) <= 0) {
            break;
        }
        out.insert(out.end(), frame, frame + written);
    }
    sbc_finish(&sbc);
    return out;
}

inline Samples decode(const Bytes& stream)
{
    sbc_t sbc;
    sbc_init(&sbc, 0);
    sbc.endian = SBC_LE;
    Samples out;
    size_t at = 0;
    while (at < stream.size()) {
        int16_t pcm[2048];
        size_t written = 0;
        const ssize_t used = sbc_decode(&sbc, stream.data() + at, stream.size() - at, pcm, sizeof(pcm), &written);
        if (used <= 0) {
            break;
        }
        at += static_cast<size_t>(used);
        out.insert(out.end(), pcm, pcm + written / 2);
    }
    sbc_finish(&sbc);
    return out;
}

} // namespace quenta::test::libsbc
