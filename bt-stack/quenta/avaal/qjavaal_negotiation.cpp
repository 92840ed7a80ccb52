// The choice of a codec configuration that both sides support (SBC, MPEG-1,2 audio, MPEG-2,4 AAC,
// in their A2DP codec information elements): of each field the values both sides offer, one picked
// in the order of preference.

#include <quenta/qjavaal.h>

#include "quenta/avaal/qjavaal_negotiation.h"

#include <cstddef>

namespace quenta::avaal {
namespace {

// The first preferred bit that both sides have, or 0.
uint8_t pick(uint8_t common, const uint8_t* order, size_t n)
{
    // The position in `order` decides, not the size of the bit: with 0x30 in common and the order
    // 0x10, 0x20, the result is 0x10.
    for (size_t i = 0; i < n; ++i) {
        if ((common & order[i]) != 0) {
            return order[i];
        }
    }
    return 0;
}

// The SBC tables run from the lowest bit to the highest. In the A2DP element 0x10 is 48 kHz and
// 0x80 is 16 kHz, so the highest rate both sides offer wins, and joint stereo (0x01) comes before
// the other modes.
constexpr uint8_t kSbcFreq[] = {0x10, 0x20, 0x40, 0x80};
constexpr uint8_t kSbcMode[] = {0x01, 0x02, 0x04, 0x08};
constexpr uint8_t kSbcBlocks[] = {0x10, 0x20, 0x40, 0x80};
constexpr uint8_t kSbcSubbands[] = {0x04, 0x08};
constexpr uint8_t kSbcAlloc[] = {0x01, 0x02};

// Upper limit of the bitpool for the chosen rate and mode. Modes 0x01 and 0x02 code the channels
// as a stereo pair and get the larger value; 0xFF for the lower rates means no limit of its own,
// since no bitpool byte exceeds it.
uint8_t sbcMaxBitpoolCap(uint8_t freq, uint8_t mode)
{
    const bool stereo = mode == 0x01 || mode == 0x02;
    if (freq == 0x10) {
        return stereo ? 51 : 29;
    }
    if (freq == 0x20) {
        return stereo ? 53 : 31;
    }
    return 0xFF;
}

uint8_t configureSbc(const uint8_t* local, const uint8_t* peer, uint8_t* out)
{
    // Byte 0 holds rates in its high half and modes in its low half; byte 1 holds blocks, subbands
    // and allocation. A bit that survives the AND is offered by both sides.
    const uint8_t freqs = local[0] & peer[0] & 0xF0;
    const uint8_t modes = local[0] & peer[0] & 0x0F;
    const uint8_t blocks = local[1] & peer[1] & 0xF0;
    const uint8_t subbands = local[1] & peer[1] & 0x0C;
    const uint8_t allocs = local[1] & peer[1] & 0x03;
    const struct {
        uint8_t common;
        uint8_t error;
    } fields[] = {{freqs, QJAVAAL_A2DP_NOT_SUPPORTED_SAMPLING_FREQ}, {modes, QJAVAAL_A2DP_NOT_SUPPORTED_CHANNEL_MODE},
                  {blocks, QJAVAAL_A2DP_INVALID_BLOCK_LENGTH}, {subbands, QJAVAAL_A2DP_NOT_SUPPORTED_SUBBANDS},
                  {allocs, QJAVAAL_A2DP_NOT_SUPPORTED_ALLOC_METHOD}};
    // Fields are tested in table order, so with several mismatches the rate's error is reported
    // before the mode's. `out` is not touched on this path.
    for (const auto& f : fields) {
        if (f.common == 0) {
            return f.error;
        }
    }
    // Without an output the call only checks the peer's element against the local one. Its bitpool
    // range must then lie inside the local range: with 2 to 53 locally, a peer maximum of 60 is
    // refused, whereas choosing a configuration would lower it.
    if (out == nullptr) {
        if (peer[2] < local[2]) {
            return QJAVAAL_A2DP_INVALID_MIN_BITPOOL;
        }
        if (peer[3] > local[3]) {
            return QJAVAAL_A2DP_INVALID_MAX_BITPOOL;
        }
        return QJAVAAL_A2DP_OK;
    }
    memset(out, 0, 4);
    // Each pick finds a bit, because the loop above has returned for every empty field.
    const uint8_t freq = pick(freqs, kSbcFreq, 4);
    const uint8_t mode = pick(modes, kSbcMode, 4);
    out[0] = static_cast<uint8_t>(freq | mode);
    out[1] = static_cast<uint8_t>(pick(blocks, kSbcBlocks, 4) | pick(subbands, kSbcSubbands, 2) |
                                  pick(allocs, kSbcAlloc, 2));
    // The bitpool range is the overlap of both ranges: the larger minimum and the smaller maximum.
    out[2] = local[2] > peer[2] ? local[2] : peer[2];
    uint8_t maxPool = local[3] < peer[3] ? local[3] : peer[3];
    const uint8_t cap = sbcMaxBitpoolCap(freq, mode);
    // The cap comes last, as it depends on the rate and mode just picked. With maxima 53 and 60 at
    // rate 0x10 in mode 0x01, the overlap gives 53 and the cap lowers it to 51.
    out[3] = maxPool < cap ? maxPool : cap;
    return QJAVAAL_A2DP_OK;
}

constexpr uint8_t kMpegLayer[] = {0x20, 0x40, 0x80};
constexpr uint8_t kMpegFreq[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20};

// Unlike the SBC case, choosing clears `out` before the fields are tested, so after an error it
// holds four zero bytes and not its earlier content.
uint8_t configureMpeg(const uint8_t* local, const uint8_t* peer, uint8_t* out)
{
    const uint8_t layers = local[0] & peer[0] & 0xE0;
    const uint8_t modes = local[0] & peer[0] & 0x0F;
    const uint8_t freqs = local[1] & peer[1] & 0x3F;
    // The bit-rate set is 15 bits wide across two bytes; the top bit of byte 2 is the VBR flag and
    // has to be masked off here.
    const uint16_t rates = static_cast<uint16_t>(((local[2] & peer[2] & 0x7F) << 8) | (local[3] & peer[3]));
    if (out == nullptr) {
        if (layers == 0) {
            return QJAVAAL_A2DP_NOT_SUPPORTED_LAYER;
        }
        // Optional features (CRC here, MPF and VBR below) are no choice from a list: the check
        // fails only if the peer uses one that the local side lacks.
        if ((peer[0] & 0x10) != 0 && (local[0] & 0x10) == 0) {
            return QJAVAAL_A2DP_NOT_SUPPORTED_CRC;
        }
        if (modes == 0) {
            return QJAVAAL_A2DP_NOT_SUPPORTED_CHANNEL_MODE;
        }
        if ((peer[1] & 0x40) != 0 && (local[1] & 0x40) == 0) {
            return QJAVAAL_A2DP_NOT_SUPPORTED_MPF;
        }
        if (freqs == 0) {
            return QJAVAAL_A2DP_NOT_SUPPORTED_SAMPLING_FREQ;
        }
        if ((peer[2] & 0x80) != 0 && (local[2] & 0x80) == 0) {
            return QJAVAAL_A2DP_NOT_SUPPORTED_VBR;
        }
        return rates == 0 ? QJAVAAL_A2DP_NOT_SUPPORTED_BIT_RATE : QJAVAAL_A2DP_OK;
    }
    memset(out, 0, 4);
    const uint8_t layer = pick(layers, kMpegLayer, 3);
    if (layer == 0) {
        return QJAVAAL_A2DP_NOT_SUPPORTED_LAYER;
    }
    // The SBC mode table is reused, since the four mode bits have the same positions in both
    // elements.
    const uint8_t mode = pick(modes, kSbcMode, 4);
    if (mode == 0) {
        return QJAVAAL_A2DP_NOT_SUPPORTED_CHANNEL_MODE;
    }
    const uint8_t freq = pick(freqs, kMpegFreq, 6);
    if (freq == 0) {
        return QJAVAAL_A2DP_NOT_SUPPORTED_SAMPLING_FREQ;
    }
    if (rates == 0) {
        return QJAVAAL_A2DP_NOT_SUPPORTED_BIT_RATE;
    }
    // Searches down from bit 14 for the highest common rate index. The loop ends because `rates`
    // was found non-zero just above and has no bit over 14.
    int index = 14;
    while (((rates >> index) & 1u) == 0) {
        --index;
    }
    out[0] = static_cast<uint8_t>(layer | (local[0] & peer[0] & 0x10) | mode);
    out[1] = static_cast<uint8_t>((local[1] & peer[1] & 0x40) | freq);
    // The single chosen bit goes back into its byte: index 9 gives 0x02 in byte 2 and 0 in byte 3,
    // index 4 gives 0 and 0x10. The VBR flag stays only if both sides set it.
    out[2] = static_cast<uint8_t>((local[2] & peer[2] & 0x80) | (index >= 8 ? 1u << (index - 8) : 0u));
    out[3] = static_cast<uint8_t>(index < 8 ? 1u << index : 0u);
    return QJAVAAL_A2DP_OK;
}

constexpr uint8_t kAacObject[] = {0x10, 0x20, 0x40, 0x80};

uint32_t aacBitRate(const uint8_t* e)
{
    // The bit rate is 23 bits, most significant byte first; the top bit of byte 3 is the VBR flag
    // and not part of the number.
    return (static_cast<uint32_t>(e[3] & 0x7F) << 16) | (static_cast<uint32_t>(e[4]) << 8) | e[5];
}

uint8_t configureAac(const uint8_t* local, const uint8_t* peer, uint8_t* out)
{
    const uint8_t objects = local[0] & peer[0] & 0xF0;
    // The sampling rates span two bytes: eight in byte 1 and four more in the high half of byte 2,
    // which shares its byte with the channel bits.
    const uint8_t freqHigh = local[2] & peer[2] & 0xF0;
    const uint8_t freqLow = local[1] & peer[1];
    const uint8_t channels = local[2] & peer[2] & 0x0C;
    if (out == nullptr) {
        if (objects == 0) {
            return QJAVAAL_A2DP_NOT_SUPPORTED_OBJECT_TYPE;
        }
        if (freqHigh == 0 && freqLow == 0) {
            return QJAVAAL_A2DP_NOT_SUPPORTED_SAMPLING_FREQ;
        }
        if (channels == 0) {
            return QJAVAAL_A2DP_NOT_SUPPORTED_CHANNELS;
        }
        return (peer[3] & 0x80) != 0 && (local[3] & 0x80) == 0 ? QJAVAAL_A2DP_NOT_SUPPORTED_VBR : QJAVAAL_A2DP_OK;
    }
    memset(out, 0, 6);
    const uint8_t object = pick(objects, kAacObject, 4);
    if (object == 0) {
        return QJAVAAL_A2DP_NOT_SUPPORTED_OBJECT_TYPE;
    }
    const uint8_t high[] = {0x10, 0x20, 0x40, 0x80};
    const uint8_t low[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
    const uint8_t freqH = pick(freqHigh, high, 4);
    // The low group is tried only if the high one gave nothing, so that exactly one rate bit is
    // set in the result. The high group holds the faster rates.
    const uint8_t freqL = freqH == 0 ? pick(freqLow, low, 8) : 0;
    if (freqH == 0 && freqL == 0) {
        return QJAVAAL_A2DP_NOT_SUPPORTED_SAMPLING_FREQ;
    }
    const uint8_t chOrder[] = {0x04, 0x08};
    const uint8_t ch = pick(channels, chOrder, 2);
    if (ch == 0) {
        return QJAVAAL_A2DP_NOT_SUPPORTED_CHANNELS;
    }
    const uint32_t a = aacBitRate(local);
    const uint32_t b = aacBitRate(peer);
    // A bit rate of 0 counts as not stated and gives way to the other side's number; if both are
    // stated the smaller wins. With 256000 locally and 0 from the peer the result is 256000,
    // stored as 03 E8 00.
    const uint32_t rate = a != 0 && b != 0 ? (a < b ? a : b) : (a != 0 ? a : b);
    out[0] = object;
    out[1] = freqL;
    out[2] = static_cast<uint8_t>(freqH | ch);
    out[3] = static_cast<uint8_t>((local[3] & peer[3] & 0x80) | ((rate >> 16) & 0x7F));
    out[4] = static_cast<uint8_t>(rate >> 8);
    out[5] = static_cast<uint8_t>(rate);
    return QJAVAAL_A2DP_OK;
}

} // namespace

// A null `out` asks for a check of the peer's element instead of a choice. Otherwise `out` must
// have room for 4 bytes with SBC and MP3 and for 6 with AAC, and both inputs must be as long.
uint8_t negotiateConfiguration(uint32_t codec, const uint8_t* local, const uint8_t* peer, uint8_t* out)
{
    switch (codec) {
    case QUENTA_MEDIA_CODEC_SBC:
        return configureSbc(local, peer, out);
    case QUENTA_MEDIA_CODEC_MP3:
        return configureMpeg(local, peer, out);
    case QUENTA_MEDIA_CODEC_AAC:
        return configureAac(local, peer, out);
    default:
        return QJAVAAL_A2DP_NOT_SUPPORTED_CODEC_TYPE;
    }
}

} // namespace quenta::avaal
