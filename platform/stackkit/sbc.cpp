// The kit's SBC codec on libsbc. The codec state of each record lives here, found by the record's
// address: the host zeroes and copies its records freely, and libsbc's state must outlive that.

#include <stackkit/sbc.h>

#include "kit_record.h"
#include "sbc_frame.h"

#include <sbc/sbc.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace stackkit {
namespace {

// Decodes and encodes SBC audio for records the host owns, with one Codec kept per record address.
// SBC_DecodeFrames cuts its input into frames with frameShape, appends their PCM through
// decodeOne, and keeps a cut-off frame in the Codec until a later call brings the rest.
// SBC_EncodeFrames compares the record with the configuration last applied, resets libsbc when
// they differ, then encodes whole frames. SBC_FrameLen and sbcFrameAt work from header bits alone
// and touch no Codec.
constexpr U8 kSyncWord = 0x9C;
constexpr size_t kHeaderLen = 4;

struct Codec {
    sbc_t sbc{};
    // Set once sbc_init has run. It decides between sbc_init and sbc_reinit, and keeps the
    // destructor from finishing a state that was never set up.
    bool ready = false;
    // The part of a frame that ended one input.
    U8 partial[SBC_MAX_FRAME_LEN]{};
    size_t partialLen = 0;
    // The configuration the encoder state was made for.
    SbcEncoder configured{};

    ~Codec()
    {
        if (ready) {
            sbc_finish(&sbc);
        }
    }
    // Drops a held partial frame along with the libsbc state. Both libsbc calls put its fields
    // back to defaults, so byte order, and for an encoder the stream parameters, must be set after
    // them.
    void reset(unsigned long flags)
    {
        if (ready) {
            sbc_reinit(&sbc, flags);
        } else {
            sbc_init(&sbc, flags);
            ready = true;
        }
        sbc.endian = SBC_LE;
        partialLen = 0;
    }
};

std::mutex codecsMutex;
std::map<const void*, std::unique_ptr<Codec>>& codecs()
{
    static std::map<const void*, std::unique_ptr<Codec>> table;
    return table;
}

// Creates the codec on first use of an address. The table holds pointers, so a returned Codec
// stays where it is while other records are added. The lock covers the table, not the codec
// returned.
Codec* codecOf(const void* record)
{
    std::lock_guard<std::mutex> lock(codecsMutex);
    auto& slot = codecs()[record];
    if (!slot) {
        slot = std::make_unique<Codec>();
    }
    return slot.get();
}

struct FrameShape {
    U8 freq;
    U8 channels;
    size_t length;
    size_t pcmBytes;
};

// The length of a frame from its header, as A2DP defines SBC frames.
bool frameShape(const U8* header, FrameShape* shape)
{
    if (header[0] != kSyncWord) {
        return false;
    }
    const U8 freq = header[1] >> 6;
    const unsigned blocks = 4u * (((header[1] >> 4) & 3u) + 1u);
    const U8 mode = (header[1] >> 2) & 3u;
    const unsigned subbands = (header[1] & 1u) != 0 ? 8u : 4u;
    const unsigned bitpool = header[2];
    const unsigned channels = mode == SBC_CHNL_MODE_MONO ? 1u : 2u;
    // Four header bytes, then a 4-bit scale factor per subband and channel. Example: header[1] =
    // 0xBD and bitpool 53 mean 16 blocks, joint stereo and 8 subbands, so 4 + 64 / 8 = 12 bytes
    // before the samples.
    size_t length = kHeaderLen + (4u * subbands * channels) / 8u;
    // Mono and dual channel spend the bitpool on each channel; the stereo modes share one between
    // both. Joint stereo adds a join flag per subband. The bits round up to whole bytes: (8 + 16 *
    // 53 + 7) / 8 = 107, which makes the example frame 119 bytes long.
    if (mode == SBC_CHNL_MODE_MONO || mode == SBC_CHNL_MODE_DUAL_CHNL) {
        length += (blocks * channels * bitpool + 7u) / 8u;
    } else {
        const unsigned join = mode == SBC_CHNL_MODE_JOINT_STEREO ? subbands : 0u;
        length += (join + blocks * bitpool + 7u) / 8u;
    }
    *shape = FrameShape{freq, static_cast<U8>(channels), length, blocks * subbands * channels * sizeof(int16_t)};
    // The shape is filled in before this check, so a caller can read the length even when the
    // result is false.
    return length <= SBC_MAX_FRAME_LEN;
}

// Decodes one whole frame into the PCM record when its samples fit and match what the record
// holds already; false otherwise, or with `broken` set when libsbc refused the frame.
bool decodeOne(Codec* codec, const U8* frame, const FrameShape& shape, SbcPcmData* pcm, U16 room, bool* broken)
{
    const size_t pcmBytes = pcm->dataLen;
    // One PCM record holds a single rate and channel count. A frame of another format has to wait
    // until the caller has emptied the record and set dataLen to 0.
    if (pcmBytes > 0 && (pcm->sampleFreq != shape.freq || pcm->numChannels != shape.channels)) {
        return false;
    }
    // As room is a U16, passing this test also means the new dataLen fits its U16 field.
    if (pcmBytes + shape.pcmBytes > room) {
        return false;
    }
    size_t written = 0;
    const ssize_t used = sbc_decode(&codec->sbc, frame, shape.length, reinterpret_cast<U8*>(pcm->data) + pcmBytes,
                                    room - pcmBytes, &written);
    if (used <= 0) {
        *broken = true;
        return false;
    }
    pcm->dataLen = static_cast<U16>(pcmBytes + written);
    pcm->sampleFreq = shape.freq;
    pcm->numChannels = shape.channels;
    return true;
}

} // namespace
} // namespace stackkit

using stackkit::Codec;

extern "C" {

void SBC_InitDecoder(SbcDecoder* decoder)
{
    stackkit::recordCall("SBC_InitDecoder");
    Codec* codec = stackkit::codecOf(decoder);
    codec->reset(0);
    decoder->codec = codec;
}

U8 SBC_DecodeFrames(SbcDecoder* decoder, const U8* input, U16 inputLen, U16* consumed, SbcPcmData* pcm, U16 room)
{
    stackkit::recordCall("SBC_DecodeFrames");
    auto* codec = static_cast<Codec*>(decoder->codec);
    // A zeroed record has lost its pointer. Initialising it again finds the same Codec by address,
    // but resets it, so a held partial frame is lost too.
    if (codec == nullptr) {
        SBC_InitDecoder(decoder);
        codec = static_cast<Codec*>(decoder->codec);
    }
    size_t used = 0;
    bool delivered = false;
    bool broken = false;
    while (!broken) {
        stackkit::FrameShape shape{};
        // A frame begun in an earlier input is completed first.
        if (codec->partialLen > 0 || inputLen - used < stackkit::kHeaderLen) {
            const size_t take = std::min<size_t>(inputLen - used, sizeof(codec->partial) - codec->partialLen);
            const size_t have = codec->partialLen + take;
            // Fewer than four bytes cannot give a length, so they are stored and reported as
            // consumed. Empty input with nothing held ends here as well, with nothing copied.
            if (have < stackkit::kHeaderLen) {
                memcpy(codec->partial + codec->partialLen, input + used, take);
                codec->partialLen = have;
                used += take;
                break;
            }
            U8 header[stackkit::kHeaderLen];
            // The header may straddle two inputs: with 3 bytes held, the fourth comes from the new
            // input.
            const size_t fromPartial = std::min(codec->partialLen, stackkit::kHeaderLen);
            memcpy(header, codec->partial, fromPartial);
            memcpy(header + fromPartial, input + used, stackkit::kHeaderLen - fromPartial);
            if (!stackkit::frameShape(header, &shape)) {
                broken = true;
                break;
            }
            // With 50 bytes held of a 119-byte frame, 69 are missing. If the input has fewer, all
            // of it joins the partial and the wait goes on.
            const size_t missing = shape.length - std::min(shape.length, codec->partialLen);
            if (inputLen - used < missing) {
                memcpy(codec->partial + codec->partialLen, input + used, inputLen - used);
                codec->partialLen += inputLen - used;
                used = inputLen;
                break;
            }
            // The frame is joined in a separate buffer, leaving the partial as it was. If
            // decodeOne refuses for lack of room or a format change, nothing is consumed and the
            // next call can build the same frame again.
            U8 frame[SBC_MAX_FRAME_LEN];
            memcpy(frame, codec->partial, codec->partialLen);
            memcpy(frame + codec->partialLen, input + used, missing);
            if (!stackkit::decodeOne(codec, frame, shape, pcm, room, &broken)) {
                break;
            }
            codec->partialLen = 0;
            used += missing;
            delivered = true;
            continue;
        }
        if (used == inputLen) {
            break;
        }
        if (!stackkit::frameShape(input + used, &shape)) {
            broken = true;
            break;
        }
        // The tail of the input is the start of a frame. It moves into the codec and counts as
        // consumed, so the caller must not pass it again.
        if (inputLen - used < shape.length) {
            memcpy(codec->partial, input + used, inputLen - used);
            codec->partialLen = inputLen - used;
            used = inputLen;
            break;
        }
        if (!stackkit::decodeOne(codec, input + used, shape, pcm, room, &broken)) {
            break;
        }
        used += shape.length;
        delivered = true;
    }
    // After a bad header or a frame libsbc refused, the rest of the input is given up, as no later
    // frame start is searched for. PCM from frames decoded earlier in this call stays in the
    // record, even though the status is a failure.
    if (broken) {
        codec->partialLen = 0;
        *consumed = inputLen;
        return SBC_STATUS_FAILED;
    }
    *consumed = static_cast<U16>(used);
    // CONTINUE means no frame was delivered: either more input is needed, or the PCM record must
    // be emptied first. In the second case consumed can fall short of inputLen, and the caller has
    // to offer the remainder again.
    return delivered ? SBC_STATUS_SUCCESS : SBC_STATUS_CONTINUE;
}

void SBC_InitEncoder(SbcEncoder* encoder)
{
    stackkit::recordCall("SBC_InitEncoder");
    Codec* codec = stackkit::codecOf(encoder);
    codec->reset(0);
    codec->configured = SbcEncoder{};
    encoder->codec = codec;
}

U8 SBC_EncodeFrames(SbcEncoder* encoder, const SbcPcmData* pcm, U16* consumed, U8* output, U16* written, U16 room)
{
    stackkit::recordCall("SBC_EncodeFrames");
    // The host restores saved records over a started encoder; the state is found by address.
    Codec* codec = stackkit::codecOf(encoder);
    encoder->codec = codec;
    SbcEncoder wanted = *encoder;
    // The pointer is cleared so that only the settings are compared; configured is stored with it
    // cleared too.
    wanted.codec = nullptr;
    // A changed configuration (a bitpool step among them) starts the encoder state afresh.
    if (!codec->ready || memcmp(&wanted, &codec->configured, sizeof(wanted)) != 0) {
        codec->reset(0);
        codec->sbc.frequency = wanted.sampleFreq;
        codec->sbc.mode = wanted.channelMode;
        codec->sbc.allocation = wanted.allocMethod;
        // libsbc takes a code for the block count: 4, 8, 12 and 16 become 0, 1, 2 and 3. Values
        // below 4 also give 0, which avoids a wrap below zero.
        codec->sbc.blocks = static_cast<uint8_t>(wanted.numBlocks >= 4 ? wanted.numBlocks / 4 - 1 : 0);
        codec->sbc.subbands = wanted.numSubBands == 8 ? SBC_SB_8 : SBC_SB_4;
        codec->sbc.bitpool = wanted.bitPool;
        codec->configured = wanted;
    }
    const size_t codeSize = sbc_get_codesize(&codec->sbc);
    const size_t frameLen = sbc_get_frame_length(&codec->sbc);
    size_t in = 0;
    size_t out = 0;
    U8 status = SBC_STATUS_SUCCESS;
    const auto* samples = reinterpret_cast<const U8*>(pcm->data);
    // Only whole frames of PCM are encoded. With a codeSize of 512, 1200 bytes yield two frames
    // and consumed is 1024; the caller must bring the other 176 bytes again.
    while (pcm->dataLen - in >= codeSize) {
        // Checked before each frame, so out never passes room and the subtraction cannot wrap.
        // Frames already made are still reported through consumed and written.
        if (room - out < frameLen) {
            status = SBC_STATUS_NO_RESOURCES;
            break;
        }
        ssize_t made = 0;
        const ssize_t used = sbc_encode(&codec->sbc, samples + in, codeSize, output + out, room - out, &made);
        if (used <= 0 || made < 0) {
            status = SBC_STATUS_FAILED;
            break;
        }
        in += static_cast<size_t>(used);
        out += static_cast<size_t>(made);
    }
    *consumed = static_cast<U16>(in);
    *written = static_cast<U16>(out);
    return status;
}

U16 SBC_FrameLen(const SbcEncoder* encoder)
{
    stackkit::recordCall("SBC_FrameLen");
    // Builds the header such a frame would carry and lets frameShape measure it, so both
    // directions share one length formula. Frequency 2, 16 blocks, mode 3, allocation 0 and 8
    // subbands pack to 0xBD; with bitpool 53 the result is 119.
    const unsigned blocksCode = encoder->numBlocks >= 4 ? encoder->numBlocks / 4u - 1u : 0u;
    U8 header[stackkit::kHeaderLen] = {stackkit::kSyncWord,
                                       static_cast<U8>((encoder->sampleFreq & 3u) << 6 | (blocksCode & 3u) << 4 |
                                                       (encoder->channelMode & 3u) << 2 |
                                                       (encoder->allocMethod & 1u) << 1 |
                                                       (encoder->numSubBands == 8 ? 1u : 0u)),
                                       encoder->bitPool, 0};
    stackkit::FrameShape shape{};
    stackkit::frameShape(header, &shape);
    return static_cast<U16>(shape.length);
}

} // extern "C"

namespace stackkit {

bool sbcFrameAt(const U8* data, size_t available, size_t* length, U32* samples)
{
    FrameShape shape{};
    // The size test comes first because frameShape reads the header bytes. A frame cut short is
    // refused, and the outputs are then left untouched. For 512 PCM bytes in stereo, samples
    // becomes 512 / (2 * 2) = 128.
    if (available < kHeaderLen || !frameShape(data, &shape) || shape.length > available) {
        return false;
    }
    *length = shape.length;
    *samples = static_cast<U32>(shape.pcmBytes / (sizeof(int16_t) * shape.channels));
    return true;
}

} // namespace stackkit
