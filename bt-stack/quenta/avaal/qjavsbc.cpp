// The internal SBC codec: payloads are copied into a ring in the stack kit's context and decoded
// on a job of their own; the encoder reads captured PCM on demand and steps its bitpool.

#include <quenta/qjavsbc.h>
#include <quenta/qjjobqueue.h>
#include <quenta/qjq.h>

#include "quenta/base/qjaudiolog.h"
#include "quenta/avaal/qjavsbc_internal.h"
#include "quenta/base/qjcheck.h"

#include <cstring>
#include <mutex>

namespace quenta::avsbc {
namespace {

constexpr uint8_t kModule = audio::kModSbc;
constexpr uint32_t kSbcKbps = 128;
// Indexed by the two-bit rate code that the encoder and the PCM records carry: code 2 is 44100 Hz.
constexpr uint32_t kRates[4] = {16000, 32000, 44100, 48000};
// The floor for QJAVSBC_ModBitRate, which doesn't step the bitpool below it.
constexpr uint8_t kMinBitPool = 19;

// Describes one payload in the ring. `data` points into the ring and `readOffset` moves forward as
// frames are decoded, so one payload can be used up over several calls. The node must stay the
// first member, because list nodes are cast back to packets.
struct Packet {
    QJSLL_Node_t node;
    uint8_t* data;
    uint16_t readOffset;
    uint16_t length;
};

// One record serves as decoder or as encoder; QJAVSBC_Create and QJAVSBC_Enc_Create set up the
// parts their role uses. The node must stay first, since the pool list hands out node pointers
// that are cast to this type.
struct Instance {
    QJSLL_Node_t node;
    QJQ_t dataq;
    QJPCM_PcmBuffer_t pcmOut;
    SbcDecoder decoder;
    SbcEncoder encoder;
    uint32_t lastChannels;
    uint32_t lastRate;
    uint32_t sampleRate;
    uint16_t frameLen;
    uint32_t byteRate;
    SbcEncoder configured;
    QJJOBQ_Allocator_t jobAlloc;
    QJJOBQ_Job_t jobs[1];
    QJSLL_t freePackets;
    QJSLL_t readyPackets;
    Packet packets[QJAVSBC_NUM_PACKETS];
    Packet* current;
    uint32_t overflows;
    int16_t* pPcmBuf;
    uint8_t* pSbcBuf;
    uint32_t waitingSamples;
    SbcPcmData pcm;
    QJAVAAL_Instance_t* owner;
    QJAVCODECS_Codec_t codec;
    // One sample area for both roles (the encoder's is the larger), then the guard word.
    int16_t samples[QJAVSBC_ENC_PCMBUF_SIZE + 1];
    uint8_t sbcBuf[QJAVSBC_SBCBUF_SIZE];
};

struct Module {
    QJSLL_t freePool;
    Instance pool[QJAVSBC_MAX_INSTANCES];
    int32_t initCount;
};

Module qjavsbc;

// Both locks live as long as the process: a decode job may still be running when its decoder is
// deleted, and it releases the data lock after that.
// The control lock: the module's start count and its decoder list; taken by the threads that
// start, stop, create and delete decoders.
std::recursive_mutex& ctrlMutex()
{
    // Made on first use, never destroyed before the process ends.
    static std::recursive_mutex mutex;
    return mutex;
}
// The data lock: each decoder's payload ring and descriptor lists; taken by the stack kit's
// context as payloads arrive and by the decode jobs that take them.
std::recursive_mutex& dataMutex()
{
    // Made on first use, never destroyed before the process ends.
    static std::recursive_mutex mutex;
    return mutex;
}
// Guards the decoder records, their PCM records and the payload being decoded. The ring and the
// descriptor lists stay under the data lock, so a payload arriving in the stack kit's context
// never waits for a decoding call.
std::recursive_mutex& decodeMutex()
{
    // Made on first use, never destroyed before the process ends.
    static std::recursive_mutex mutex;
    return mutex;
}
using Lock = std::lock_guard<std::recursive_mutex>;

uint32_t rateOf(uint8_t code)
{
    // Code 0 and codes above 3 both give 16000 Hz, so the table is not read past its end.
    return code >= 1 && code <= 3 ? kRates[code] : kRates[0];
}

void setGuard(Instance* s, uint32_t samples)
{
    // `samples` is the index just behind the usable area, which differs by role:
    // QJAVAAL_PCMBUF_SIZE for a decoder, QJAVSBC_ENC_PCMBUF_SIZE for an encoder.
    s->pPcmBuf[samples] = static_cast<int16_t>(QJAVSBC_OVERWRITE_PROTECT);
}

bool guardIntact(const Instance* s, uint32_t samples)
{
    return s->pPcmBuf[samples] == static_cast<int16_t>(QJAVSBC_OVERWRITE_PROTECT);
}

Instance* take(uint32_t codec, QJAVAAL_Instance_t* owner, const char* logFormat)
{
    QJA_LOG(QJLOG_LEVEL_DEBUG, kModule, logFormat, static_cast<int>(codec));
    if (codec != QUENTA_MEDIA_CODEC_SBC) {
        QJA_LOG(QJLOG_LEVEL_ERROR, kModule, "Wrong function used for non SBC codec");
        QJ_CHECK(kModule, false, "codec == QUENTA_MEDIA_CODEC_SBC");
    }
    Instance* s = nullptr;
    {
        // The lock is needed just for the list. Once popped, the record belongs to this caller, so
        // it is cleared and filled without the lock.
        Lock lock(ctrlMutex());
        s = reinterpret_cast<Instance*>(QJSLL_PopFront(&qjavsbc.freePool));
    }
    if (s == nullptr) {
        QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "pThis == NULL (freeSbcPool empty?)");
        return nullptr;
    }
    // Wipes what the previous user left: counters, the frame length, lists and the node itself.
    // Pointers into the record must therefore be set after this line.
    memset(s, 0, sizeof(*s));
    s->pPcmBuf = s->samples;
    s->owner = owner;
    // The handle is the record itself, which lets the callbacks below cast it straight back.
    s->codec.handle = s;
    return s;
}

void giveBack(Instance* s)
{
    Lock lock(ctrlMutex());
    // take() zeroed the node along with the rest of the record, so it is initialised again before
    // it enters a list.
    QJSLL_NodeInit(&s->node);
    QJSLL_PushBack(&qjavsbc.freePool, &s->node);
}

void qjavsbc_Delete(QJAVCODECS_Handle_t handle)
{
    auto* s = static_cast<Instance*>(handle);
    // The job allocator is shut down before the ring its jobs read from is destroyed.
    QJJOBQ_DeInitAllocator(&s->jobAlloc, FALSE);
    {
        // Waits for a decoding call in progress to finish, so that the ring is not destroyed under
        // it.
        Lock decoding(decodeMutex());
        Lock lock(dataMutex());
        QJQDestroy(&s->dataq);
    }
    // Comes last: from here on another create call can take and clear the record.
    giveBack(s);
}

// Resets the decoder and its PCM record for a new stream. Both locks are held because a decode job
// may be using them.
void qjavsbc_Start(QJAVCODECS_Handle_t handle, QJAVAAL_CodecConfig_t)
{
    auto* s = static_cast<Instance*>(handle);
    Lock decoding(decodeMutex());
    Lock lock(dataMutex());
    memset(&s->decoder, 0, sizeof(s->decoder));
    SBC_InitDecoder(&s->decoder);
    memset(&s->pcm, 0, sizeof(s->pcm));
    // No real stream has 0 channels, so the first PCM after a start reports its rate and channels
    // again.
    s->lastChannels = 0;
    s->lastRate = 0;
    // The memset above cleared this pointer too; the decoder needs it back before its first frame.
    s->pcm.data = s->pPcmBuf;
}

void qjavsbc_Stop(QJAVCODECS_Handle_t handle)
{
    auto* s = static_cast<Instance*>(handle);
    Lock decoding(decodeMutex());
    // Only the reported properties are forgotten; payloads still in the ring stay there.
    s->lastChannels = 0;
    s->lastRate = 0;
}

// Gives the ring space of the current payload back and forgets it; the data lock is held.
void releaseCurrent(Instance* s)
{
    Packet* p = s->current;
    // Moves the ring's read position past this payload. Payloads must therefore be released in the
    // order they were written, which holds because there is one current payload at a time, taken
    // from the front of the ready list.
    QJQMsgSetRdIdxFromPtrUnsafe(&s->dataq, p->data, p->length);
    QJSLL_PushBack(&s->freePackets, &p->node);
    s->current = nullptr;
}

// Reports a new rate or channel count before the first PCM that has it.
void reportProperties(Instance* s, uint8_t rateCode, uint8_t channels)
{
    const uint32_t rate = rateOf(rateCode);
    if (channels == s->lastChannels && rate == s->lastRate) {
        return;
    }
    if (channels == 1 || channels == 2) {
        // The values are remembered only if the layer accepts them; after a refusal they are
        // reported again with the next PCM.
        if (QJAVAAL_AudioPropertiesChanged(s->owner, rate, channels)) {
            s->lastChannels = channels;
            s->lastRate = rate;
        }
    } else {
        QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "Successful SBC decode produced invalid number of channels!");
        // Remembering the invalid count too keeps the warning to one line for a run of such PCM
        // instead of one per delivery.
        s->lastChannels = channels;
        s->lastRate = rate;
    }
}

void deliver(Instance* s, uint8_t rateCode, uint8_t channels, uint16_t bytes)
{
    reportProperties(s, rateCode, channels);
    // Less than one whole sample is not sent. The count covers all channels together: 1024 bytes
    // of stereo are 512 samples here, 256 for each channel.
    if (bytes >= sizeof(int16_t)) {
        s->pcmOut.pSampBuf = s->pPcmBuf;
        s->pcmOut.nSamps = bytes / 2u;
        QJAVAAL_AudioOutputInterleaved(s->owner, &s->pcmOut);
    }
}

Boolean qjavsbc_DataJob(void* param)
{
    auto* s = static_cast<Instance*>(param);
    // One pass decodes until there is PCM to deliver or the current payload is used up. The job
    // ends when no payload is ready, so a single job can drain many payloads.
    for (;;) {
        // A unique_lock, because it is released early, before the delivery at the end of the pass.
        // It is taken anew on each pass, which gives Start, Stop and Delete a chance in between.
        std::unique_lock<std::recursive_mutex> lock(decodeMutex());
        // A payload left over from an earlier pass is continued at its read offset before a new
        // one is taken.
        if (s->current == nullptr) {
            Lock data(dataMutex());
            s->current = reinterpret_cast<Packet*>(QJSLL_PopFront(&s->readyPackets));
            if (s->current == nullptr) {
                return FALSE;
            }
        }
        Packet* p = s->current;
        bool haveDelivery = false;
        for (;;) {
            uint16_t consumed = 0;
            // Free space in bytes, two for each sample. PCM from earlier payloads may still be in
            // the buffer, and new frames are added behind it.
            const uint16_t room = static_cast<uint16_t>(QJAVAAL_PCMBUF_SIZE * 2u - s->pcm.dataLen);
            const uint8_t result = SBC_DecodeFrames(&s->decoder, p->data + p->readOffset,
                                                    static_cast<uint16_t>(p->length - p->readOffset), &consumed,
                                                    &s->pcm, room);
            p->readOffset = static_cast<uint16_t>(p->readOffset + consumed);
            QJ_CHECK(kModule, guardIntact(s, QJAVAAL_PCMBUF_SIZE), "pPcmBuf[QJAVAAL_PCMBUF_SIZE] == 0xCD");
            if (result == SBC_STATUS_SUCCESS) {
                // A success can come with payload bytes left; the payload then stays current and
                // the next pass goes on with it after the PCM is delivered.
                if (p->readOffset >= p->length) {
                    Lock data(dataMutex());
                    releaseCurrent(s);
                }
                haveDelivery = true;
                break;
            }
            // Decodes on within the same payload. The demand that bytes were consumed keeps the
            // loop from spinning on input the decoder makes no progress with.
            if (result == SBC_STATUS_CONTINUE && consumed > 0 && p->readOffset < p->length) {
                continue;
            }
            if (result != SBC_STATUS_CONTINUE) {
                QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "SBC Decoder returned error code %d", result);
            }
            // Reached when the payload is used up without a delivery due, when the decoder stalls,
            // or on an error. What is left of the payload is given up, and the next pass starts
            // with a fresh one.
            p->readOffset = p->length;
            Lock data(dataMutex());
            releaseCurrent(s);
            // After an error with nothing left to decode, PCM already decoded still goes out.
            haveDelivery = s->pcm.dataLen > 0 && QJSLL_IsEmpty(&s->readyPackets);
            break;
        }
        if (!haveDelivery) {
            // PCM decoded so far stays in the buffer and is topped up from the next payload.
            continue;
        }
        // Copied while the lock is held, because the record is cleared before the delivery uses
        // these values.
        const uint8_t rateCode = s->pcm.sampleFreq;
        const uint8_t channels = s->pcm.numChannels;
        const uint16_t bytes = s->pcm.dataLen;
        // The rate code, channels and length are cleared together, as one 32-bit word.
        uint32_t cleared = 0;
        memcpy(&s->pcm, &cleared, sizeof(cleared));
        // The delivery runs without the decode lock, so Start, Stop or Delete on another thread
        // need not wait for the audio output.
        lock.unlock();
        deliver(s, rateCode, channels, bytes);
    }
}

// Stores one payload and leaves the decoding to a job. The first byte is a header and is skipped:
// a length of 600 stores 599 bytes from data + 1. Returns the bytes stored, or 0 if the payload
// was dropped.
uint16_t qjavsbc_Play(QJAVCODECS_Handle_t handle, uint8_t* data, uint16_t length)
{
    auto* s = static_cast<Instance*>(handle);
    if (s == nullptr) {
        return 0;
    }
    // A payload without even its header byte carries no frames: taking one byte off its length
    // would make it 65535 bytes long.
    if (data == nullptr || length == 0) {
        QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "Empty SBC payload dropped");
        return 0;
    }
    bool queued = false;
    uint16_t result = 0;
    {
        // Only the data lock is taken, so a payload can arrive while another is being decoded.
        Lock lock(dataMutex());
        auto* p = reinterpret_cast<Packet*>(QJSLL_PopFront(&s->freePackets));
        if (p == nullptr) {
            ++s->overflows;
            // Limits the log: a line is written when the count reaches 128, 384, 640 and so on,
            // once per 256.
            if ((s->overflows & 0xFF) == 128) {
                QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "Out of free SBC packets. (%d)", static_cast<int>(s->overflows));
            }
            return 0;
        }
        p->readOffset = 0;
        p->length = static_cast<uint16_t>(length - 1);
        uint8_t* stored = nullptr;
        QJQMsgWriteUnsafe(&s->dataq, data + 1, p->length, &stored);
        // The decoder reads the payload through this pointer later, so the descriptor becomes
        // ready only once the copy is in the ring.
        if (stored != nullptr) {
            p->data = stored;
            QJSLL_PushBack(&s->readyPackets, &p->node);
            result = p->length;
        } else {
            ++s->overflows;
            QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "===> No space in SBC buffer. (of:%d, ri:%d, wi:%d, ct:%d, lt:%d)",
                    static_cast<int>(s->overflows), static_cast<int>(s->dataq.nRdIdx),
                    static_cast<int>(s->dataq.nWrIdx), static_cast<int>(s->dataq.nCount), static_cast<int>(length));
            // Without this the descriptor would be lost, and repeated overflows would empty the
            // free list.
            QJSLL_PushBack(&s->freePackets, &p->node);
        }
        // Tests the whole list and not just this payload, so earlier payloads still waiting get a
        // job even if this one found no room. The job is queued after the data lock is released.
        queued = !QJSLL_IsEmpty(&s->readyPackets);
    }
    if (queued) {
        // With its one job slot taken, a job already waiting takes this payload along.
        QJJOBQ_QueueJob(&s->jobAlloc, 0, &qjavsbc_DataJob, s);
    }
    return result;
}

// An encoder has no ring and no jobs to take down, so its record goes straight back. The address
// of this function also identifies encoders in isInternalEncoder().
void qjavsbc_Enc_Delete(QJAVCODECS_Handle_t handle)
{
    giveBack(static_cast<Instance*>(handle));
}

void qjavsbc_Enc_Start(QJAVCODECS_Handle_t handle, QJAVAAL_CodecConfig_t)
{
    auto* s = static_cast<Instance*>(handle);
    Lock lock(dataMutex());
    SBC_InitEncoder(&s->encoder);
    // Restores the settings saved by QJAVSBC_Configure, which undoes bitpool steps made during the
    // last stream. The configuration must therefore come before the start.
    s->encoder = s->configured;
}

void qjavsbc_Enc_Stop(QJAVCODECS_Handle_t handle)
{
    auto* s = static_cast<Instance*>(handle);
    Lock lock(dataMutex());
    s->lastChannels = 0;
    s->lastRate = 0;
}

// Has two uses: with a null output it is the request to start and returns 1 if the encoder is
// configured; with a buffer it fills it with SBC frames and returns their size in bytes.
uint16_t qjavsbc_Enc_Play(QJAVCODECS_Handle_t handle, uint8_t* output, uint16_t room)
{
    auto* s = static_cast<Instance*>(handle);
    const uint32_t channels = s->encoder.numChannels;
    if (output == nullptr) {
        if (s->sampleRate == 0 || channels == 0) {
            QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "Sample Hz and/or num channels are not set (0), cant start encoding");
            return 0;
        }
        QJAVAAL_AudioPropertiesChanged(s->owner, s->sampleRate, channels);
        // PCM left from an earlier stream is dropped, so it can't appear at the start of the new
        // one.
        s->waitingSamples = 0;
        return 1;
    }
    // The frame length is known only once a configuration or a bitpool step gave it out; without
    // it no frame can be sized.
    if (s->frameLen == 0 || s->byteRate == 0 || room < s->frameLen) {
        return 0;
    }
    uint32_t written = 0;
    // Goes round again while a whole frame still fits, since one encoding call may fill only part
    // of the room.
    while (room - written >= s->frameLen) {
        const uint32_t frames = (room - written) / s->frameLen;
        // PCM needed for the frames that fit. With 119-byte frames, 44100 Hz, 40999 bytes per
        // second and room for 672 bytes, 5 frames need 640 + 1 samples per channel, so 1282 for
        // stereo. The added one makes up for what the division cuts off.
        const uint32_t needed =
            (static_cast<uint32_t>(static_cast<uint64_t>(frames) * s->frameLen * s->sampleRate / s->byteRate) + 1) *
            channels;
        if (s->waitingSamples < needed) {
            uint32_t want = needed - s->waitingSamples;
            const uint32_t space = QJAVSBC_ENC_PCMBUF_SIZE - s->waitingSamples;
            // The request is cut to the free part of the buffer, so the input can't write past the
            // sample area.
            want = want < space ? want : space;
            // New samples go behind those left from the last round, which keeps the audio
            // continuous.
            QJPCM_PcmBuffer_t in{s->pPcmBuf + s->waitingSamples, want};
            if (!QJAVAAL_AudioInput(s->owner, &in, 1)) {
                QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "Audio input not in correct state");
                return 0;
            }
            s->waitingSamples += want;
        }
        s->pcm.data = s->pPcmBuf;
        s->pcm.dataLen = static_cast<uint16_t>((s->waitingSamples * 2u) & 0x7FFFu);
        uint16_t consumed = 0;
        uint16_t made = 0;
        const uint8_t result = SBC_EncodeFrames(&s->encoder, &s->pcm, &consumed, output + written, &made,
                                                static_cast<uint16_t>(room - written));
        // SBC_STATUS_NO_RESOURCES does not count as a failure: what was consumed and made is still
        // booked below. Other errors discard the waiting PCM, but frames already written are
        // returned.
        if (result != SBC_STATUS_SUCCESS && result != SBC_STATUS_NO_RESOURCES) {
            s->waitingSamples = 0;
            QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "Failed to encode PCM to SBC");
            break;
        }
        const uint32_t used = consumed / 2u;
        // Moves the unused rest to the front; memmove, as the two areas can overlap. With 1282
        // samples waiting and 2560 bytes consumed, 1280 are used and 2 stay for the next frame.
        memmove(s->pPcmBuf, s->pPcmBuf + used, (s->waitingSamples - used) * sizeof(int16_t));
        s->waitingSamples -= used;
        written += made;
        // No output means another round would change nothing, so this keeps the loop from running
        // forever.
        if (made == 0) {
            break;
        }
    }
    return static_cast<uint16_t>(written);
}

void fillEntry(QJAVCODECS_CodecEntry_t* entry)
{
    memset(entry, 0, sizeof(*entry));
    entry->codec = QUENTA_MEDIA_CODEC_SBC;
    // The layout is the one configureSbc() reads: the first two bytes offer all their options, and
    // the last two bound the bitpool, from 2 to 59 (0x3B).
    const uint8_t elements[4] = {0xFF, 0xFF, 0x02, 0x3B};
    memcpy(entry->elements, elements, sizeof(elements));
    entry->elementLength = 4;
    entry->flags = QJAVCODECS_FLAG_DECODES | QJAVCODECS_FLAG_ENCODES;
}

// Frame length and byte rate after a configuration or a bitpool step; the frame length is kept
// only when the caller asked for it.
uint32_t updateRates(Instance* s, uint16_t* pFrameLen)
{
    const uint16_t frameLen = SBC_FrameLen(&s->encoder);
    if (pFrameLen != nullptr) {
        *pFrameLen = frameLen;
        s->frameLen = frameLen;
    }
    // Samples per channel in one frame. With 8 subbands, 16 blocks, 119-byte frames and 44100 Hz,
    // a frame holds 128 samples and the byte rate is 119 * 44100 / 128 = 40999, rounded down.
    const uint32_t samplesPerFrame = static_cast<uint32_t>(s->encoder.numSubBands) * s->encoder.numBlocks;
    // Before a configuration the product is 0; the byte rate is then 0 instead of a division by
    // zero, and qjavsbc_Enc_Play refuses to encode.
    s->byteRate = samplesPerFrame != 0
                      ? static_cast<uint32_t>(static_cast<uint64_t>(frameLen) * s->sampleRate / samplesPerFrame)
                      : 0;
    return s->byteRate;
}

} // namespace

bool isInternalEncoder(const QJAVCODECS_Codec_t* codec)
{
    // Works because the delete function is local to this code and QJAVSBC_Enc_Create is the one
    // place that puts it into a codec object.
    return codec->Delete == &qjavsbc_Enc_Delete;
}

extern "C" {

QJ_API void QJAVSBC_Init(QJAVCODECS_CodecEntry_t* pEntry)
{
    Lock lock(ctrlMutex());
    // Only the first of nested starts builds the pool; rebuilding it later would put records in
    // use back on the free list. The count is raised after the memset, which clears it as well.
    if (qjavsbc.initCount == 0) {
        QJA_LOG(QJLOG_LEVEL_INFO, kModule, "Initializing internal SBC codec");
        memset(&qjavsbc, 0, sizeof(qjavsbc));
        QJSLL_Init(&qjavsbc.freePool);
        for (auto& s : qjavsbc.pool) {
            QJSLL_NodeInit(&s.node);
            QJSLL_PushBack(&qjavsbc.freePool, &s.node);
        }
    }
    if (pEntry != nullptr) {
        fillEntry(pEntry);
    }
    ++qjavsbc.initCount;
}

QJ_API void QJAVSBC_DeInit(void)
{
    Lock lock(ctrlMutex());
    // The count stops at 0, so a surplus call does no harm to the next start. The pool itself is
    // left as it is until a start finds the count at 0 and rebuilds it.
    if (qjavsbc.initCount > 0) {
        --qjavsbc.initCount;
    }
}

// Makes a decoder. It still needs its Start call, which initialises the decoder state; returns
// null when the pool is empty.
QJ_API QJAVCODECS_Codec_t* QJAVSBC_Create(uint32_t codec, QJAVAAL_Instance_t* pInst)
{
    Instance* s = take(codec, pInst, "codec = %d");
    if (s == nullptr) {
        return nullptr;
    }
    s->pSbcBuf = s->sbcBuf;
    s->codec.Delete = &qjavsbc_Delete;
    s->codec.Start = &qjavsbc_Start;
    s->codec.Stop = &qjavsbc_Stop;
    s->codec.Play = &qjavsbc_Play;
    // The ring gets no mutexes of its own, because the data lock guards it together with the
    // descriptor lists.
    QJQCreate(&s->dataq, s->pSbcBuf, QJAVSBC_SBCBUF_SIZE, QJQ_NoMutexes);
    s->pcmOut.pSampBuf = s->pPcmBuf;
    // A decoder may use just the first QJAVAAL_PCMBUF_SIZE samples of the shared area, so its
    // guard sits there; the decode job checks it after each decoding call.
    setGuard(s, QJAVAAL_PCMBUF_SIZE);
    // A single job slot: payloads must be decoded in order, and one job empties the whole ready
    // list anyway.
    QJJOBQ_InitAllocator(&s->jobAlloc, QJAVSBC_JOBQ_PRIO, s->jobs, 1);
    QJSLL_Init(&s->freePackets);
    QJSLL_Init(&s->readyPackets);
    for (auto& p : s->packets) {
        QJSLL_NodeInit(&p.node);
        QJSLL_PushBack(&s->freePackets, &p.node);
    }
    return &s->codec;
}

// Makes an encoder, which needs neither ring nor jobs. It can't produce frames until
// QJAVSBC_Configure has set the rates.
QJ_API QJAVCODECS_Codec_t* QJAVSBC_Enc_Create(uint32_t codec, QJAVAAL_Instance_t* pInst)
{
    Instance* s = take(codec, pInst, "codec %d");
    if (s == nullptr) {
        return nullptr;
    }
    s->codec.Delete = &qjavsbc_Enc_Delete;
    s->codec.Start = &qjavsbc_Enc_Start;
    s->codec.Stop = &qjavsbc_Enc_Stop;
    s->codec.Play = &qjavsbc_Enc_Play;
    setGuard(s, QJAVSBC_ENC_PCMBUF_SIZE);
    return &s->codec;
}

// Sets up the encoder and returns its byte rate, or 0 without a handle or parameters. The first
// call should pass `pFrameLen`: the record keeps the frame length only then, and qjavsbc_Enc_Play
// returns 0 while it is unset.
QJ_API uint32_t QJAVSBC_Configure(QJAVCODECS_Handle_t handle, const QJAVSBC_StreamParams_t* params, uint32_t codec,
                           uint16_t* pFrameLen, SbcEncoder* pEncoderOut)
{
    auto* s = static_cast<Instance*>(handle);
    if (s == nullptr || params == nullptr) {
        return 0;
    }
    Lock lock(ctrlMutex());
    QJ_CHECK(kModule, codec == QUENTA_MEDIA_CODEC_SBC, "codec == QUENTA_MEDIA_CODEC_SBC");
    QJA_LOG(QJLOG_LEVEL_INFO, kModule,
            "Parms: bitPool=%d, sampleFreq=%d, channelMode=%d, allocMethod=%d, numBlocks=%d, numSubBands=%d",
            params->bitPool, params->sampleFreq, params->channelMode, params->allocMethod, params->numBlocks,
            params->numSubBands);
    s->encoder.bitPool = params->bitPool;
    // Larger codes are cut to 3, the last index of kRates, so the lookup below stays inside the
    // table.
    s->encoder.sampleFreq = params->sampleFreq > 3 ? 3 : params->sampleFreq;
    s->encoder.channelMode = params->channelMode;
    s->encoder.allocMethod = params->allocMethod;
    s->encoder.numBlocks = params->numBlocks;
    s->encoder.numSubBands = params->numSubBands;
    s->encoder.numChannels = params->channelMode == SBC_CHNL_MODE_MONO ? 1 : 2;
    s->sampleRate = kRates[s->encoder.sampleFreq];
    // This copy has two later uses: its bitpool is the ceiling for QJAVSBC_ModBitRate, and
    // qjavsbc_Enc_Start returns to it.
    s->configured = s->encoder;
    QJAVAAL_AudioPropertiesChanged(s->owner, s->sampleRate, s->encoder.numChannels);
    const uint32_t byteRate = updateRates(s, pFrameLen);
    s->pcm.sampleFreq = s->encoder.sampleFreq;
    s->pcm.numChannels = s->encoder.numChannels;
    if (pEncoderOut != nullptr) {
        *pEncoderOut = s->encoder;
    }
    return byteRate;
}

// Moves the bitpool by one per call: down if `increase` is 0, up for other values. Configured at
// 53, it can sink step by step to 19 and climb back to 53. At either limit the current byte rate
// is returned and `pFrameLen` is not written.
QJ_API uint32_t QJAVSBC_ModBitRate(QJAVCODECS_Handle_t handle, uint16_t* pFrameLen, uint16_t increase)
{
    auto* s = static_cast<Instance*>(handle);
    if (s == nullptr) {
        return 0;
    }
    Lock lock(ctrlMutex());
    if (increase == 0) {
        if (s->encoder.bitPool <= kMinBitPool) {
            QJA_LOG(QJLOG_LEVEL_INFO, kModule, "Not able to decrease bandwidth any more");
            return s->byteRate;
        }
        --s->encoder.bitPool;
        const uint32_t byteRate = updateRates(s, pFrameLen);
        QJA_LOG(QJLOG_LEVEL_INFO, kModule, "Decreased bandwidth %hhu", s->encoder.bitPool);
        return byteRate;
    }
    // The configured bitpool is the ceiling, so stepping up can't exceed what was set for this
    // stream.
    if (s->encoder.bitPool >= s->configured.bitPool) {
        return s->byteRate;
    }
    ++s->encoder.bitPool;
    // The frame length depends on the bitpool, so both rates are computed again. A caller that
    // passes null for `pFrameLen` leaves the stored frame length at its old value.
    const uint32_t byteRate = updateRates(s, pFrameLen);
    QJA_LOG(QJLOG_LEVEL_INFO, kModule, "Increased bandwidth %hhu", s->encoder.bitPool);
    return byteRate;
}

QJ_API uint8_t QJAVSBC_GetBitPoolValue(QJAVCODECS_Handle_t handle)
{
    auto* s = static_cast<Instance*>(handle);
    // The bitpool in use now, which after steps down is lower than the configured one; 0 for a
    // null handle.
    return s != nullptr ? s->encoder.bitPool : 0;
}

QJ_API uint32_t QJAVSBC_GetSbcKbps(void)
{
    // A fixed figure that follows neither the configuration nor the bitpool steps; the computed
    // byte rate comes from QJAVSBC_Configure and QJAVSBC_ModBitRate.
    return kSbcKbps;
}

} // extern "C"

} // namespace quenta::avsbc
