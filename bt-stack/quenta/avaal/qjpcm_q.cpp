// PCM queue. One producer and one consumer; each chunk of a read or a write is one critical
// section, so a large transfer lets the other side in between chunks.

#include <quenta/qjosal_heap.h>
#include <quenta/qjpcm_q.h>
#include <quenta/qjpcmutils.h>

#include "quenta/base/qjaudiolog.h"
#include "quenta/avaal/qjpcm_q_internal.h"
#include "quenta/base/qjcheck.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

// Inlined into the block paths of reads and writes, where a call's own work would be as much as
// the little these steps do.
#define QJPCMQ_BLOCK_STEP inline __attribute__((always_inline))

namespace quenta::pcmq {
namespace {

constexpr uint8_t kModule = audio::kModPcmQ;
constexpr uint32_t kUnity = 1u << 30;
constexpr uint32_t kStatsEvery = 128;
constexpr uint32_t kMaxResizePostponements = 32;
constexpr uint32_t kMinFrames = 8;
constexpr uint32_t kInvalidState = 0xFFFFFFFFu;

bool valid(const QJPCMQ_t* pQ)
{
    return pQ != nullptr && pQ->validMark == QJPCMQ_VALID_MARK;
}

// The queue's lock is a plain mutex of its own: no event is raised with it held, so a callback
// may call the queue again, and nothing else takes it twice. Every block of audio takes it on
// both sides, so it is not one of the OSAL's semaphores, whose deadlock-hunt bookkeeping takes
// the process-wide critical section on every take.
std::mutex* mutexOf(const QJPCMQ_t* pQ)
{
    return static_cast<std::mutex*>(pQ->mutex);
}

class Lock {
public:
    explicit Lock(QJPCMQ_t* pQ) : mutex_(mutexOf(pQ)) { mutex_->lock(); }
    ~Lock() { mutex_->unlock(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    std::mutex* mutex_;
};

void raise(QJPCMQ_t* pQ, uint32_t code)
{
    if (pQ->evtCallback != nullptr) {
        const QJPCMQ_Event_t event{0, code};
        pQ->evtCallback(pQ->evtContext, pQ, &event);
    }
}

uint32_t creationFrames(uint32_t ms, uint32_t nCh, uint32_t fs)
{
    return static_cast<uint32_t>(
        QJCEIL(static_cast<float>(ms) * static_cast<float>(nCh) * static_cast<float>(fs) / 1000.0f));
}

uint32_t laterFrames(const QJPCMQ_t* pQ, uint32_t ms)
{
    return static_cast<uint32_t>(QJCEIL(static_cast<float>(pQ->fs) * static_cast<float>(ms) / 1000.0f));
}

uint32_t clampTo(uint32_t value, uint32_t low, uint32_t high)
{
    return std::min(std::max(value, low), high);
}

void normaliseSizes(QJPCMQ_t* pQ)
{
    const uint32_t size = pQ->nBufSizeFrames;
    pQ->maxChunk = clampTo(pQ->maxChunk, size / 8, size / 2);
    pQ->adjustStep = clampTo(pQ->adjustStep, size / 16, size / 8);
    pQ->startThreshold = std::min(pQ->startThreshold, size);
}

bool repairs(const QJPCMQ_t* pQ)
{
    return pQ->handleUnderflows != 0 || pQ->handleOverflows != 0;
}

uint32_t readable(const QJPCMQ_t* pQ)
{
    const uint32_t reserve = repairs(pQ) ? pQ->oaFrames : 0;
    return pQ->nCount > reserve ? pQ->nCount - reserve : 0;
}

QJPCMQ_BLOCK_STEP uint32_t wrapAdd(const QJPCMQ_t* pQ, uint32_t index, uint32_t by)
{
    uint64_t next = static_cast<uint64_t>(index) + by;
    while (next >= pQ->nBufSizeFrames) {
        next -= pQ->nBufSizeFrames;
    }
    return static_cast<uint32_t>(next);
}

uint32_t wrapSub(const QJPCMQ_t* pQ, uint32_t index, uint32_t by)
{
    const uint32_t size = pQ->nBufSizeFrames;
    return static_cast<uint32_t>((static_cast<uint64_t>(index) + size - by % size) % size);
}

// Copies frames out of the ring at `index`, in at most two pieces.
QJPCMQ_BLOCK_STEP void copyOut(const QJPCMQ_t* pQ, uint32_t index, int16_t* pOut, uint32_t frames)
{
    const uint32_t first = std::min(frames, pQ->nBufSizeFrames - index);
    memcpy(pOut, pQ->pBuf + static_cast<size_t>(index) * pQ->nCh, static_cast<size_t>(first) * pQ->nCh * 2);
    if (frames > first) {
        memcpy(pOut + static_cast<size_t>(first) * pQ->nCh, pQ->pBuf,
               static_cast<size_t>(frames - first) * pQ->nCh * 2);
    }
}

void dump(FILE* file, const int16_t* pSamples, size_t samples)
{
    if (file != nullptr && samples > 0) {
        fwrite(pSamples, sizeof(int16_t), samples, file);
    }
}

void countEvent(uint32_t* counter, const char* format, const char* name)
{
    if ((++*counter % kStatsEvery) == 0) {
        QJA_LOG(QJLOG_LEVEL_DEBUG, kModule, format, name, static_cast<int>(*counter));
    }
}

void startRamp(QJPCMQ_t* pQ, uint16_t targetQ14, uint32_t frames)
{
    pQ->targetGain = targetQ14 < QJPCMQ_GAIN_MAX ? static_cast<uint32_t>(targetQ14) << 16 : kUnity;
    pQ->rampLeft = 0;
    pQ->volStep = 0;
    if (frames == 0 || pQ->curGain == pQ->targetGain) {
        pQ->curGain = pQ->targetGain;
        pQ->gainActive = pQ->curGain != kUnity ? 1 : 0;
        return;
    }
    pQ->gainActive = 1;
    pQ->rampLeft = frames;
    const float q = static_cast<float>(static_cast<int64_t>(pQ->targetGain) - static_cast<int64_t>(pQ->curGain)) /
                    static_cast<float>(frames);
    // One unit toward zero, so the ramp never overshoots its target (and a step smaller than one
    // unit does not turn into a step the wrong way).
    auto step = static_cast<int32_t>(q);
    if (step > 0) {
        --step;
    } else if (step < 0) {
        ++step;
    }
    pQ->volStep = step;
}

// Moves the read pointer by `adj` frames (back when negative). The oaFrames frames that would
// have come next are kept for the crossfade against the frames at the new position.
void adjustReadPointer(QJPCMQ_t* pQ, int32_t adj)
{
    if (pQ->oaSampIdx < pQ->oaSamps) {
        countEvent(&pQ->oaCutShort, "%s: Read pointer moved before previous overlap-and-add buffer depleted %d times.",
                   pQ->name);
    }
    pQ->oaSampIdx = 0;
    if (pQ->nCount >= pQ->oaFrames) {
        if (pQ->oaFrames > 0) {
            copyOut(pQ, pQ->readIdx, pQ->oaBuf, pQ->oaFrames);
            pQ->readIdx = wrapAdd(pQ, pQ->readIdx, pQ->oaFrames);
            pQ->nCount -= pQ->oaFrames;
        }
    } else {
        if ((++pQ->oaShortData % kStatsEvery) == 0) {
            QJA_LOG(QJLOG_LEVEL_DEBUG, kModule, "Not enough samples in buffer to save overlap-and-add buffer %d times.",
                    static_cast<int>(pQ->oaShortData));
        }
        memset(pQ->oaBuf, 0, static_cast<size_t>(pQ->oaSamps) * 2);
        pQ->readIdx = wrapAdd(pQ, pQ->readIdx, pQ->nCount);
        pQ->nCount = 0;
    }
    if (adj < 0) {
        const auto back = static_cast<uint32_t>(-static_cast<int64_t>(adj));
        pQ->readIdx = wrapSub(pQ, pQ->readIdx, back);
        pQ->nCount += back;
    } else if (adj > 0) {
        // Never drop more than is stored: the count would wrap.
        const uint32_t ahead = std::min(static_cast<uint32_t>(adj), pQ->nCount);
        pQ->readIdx = wrapAdd(pQ, pQ->readIdx, ahead);
        pQ->nCount -= ahead;
    }
    QJ_CHECK(kModule, pQ->nCount <= pQ->nBufSizeFrames, "pQ->nCount <= pQ->nBufSizeFrames");
}

void armLatencyCheck(QJPCMQ_t* pQ, uint32_t delayFrames)
{
    if (pQ->latencyCheckOff != 0 || pQ->lcState != 0) {
        return;
    }
    pQ->lcState = 2;
    pQ->lcNextAt = delayFrames;
    pQ->lcLastRead = pQ->totalRead;
}

void resize(QJPCMQ_t* pQ, bool forced)
{
    Lock lock(pQ);
    const uint32_t target = pQ->resizeTarget;
    if (target == 0) {
        return;
    }
    if (pQ->writeIdx >= target) {
        if (forced || pQ->resizeAttempts >= kMaxResizePostponements) {
            pQ->writeIdx = 0;
            pQ->readIdx = 0;
            pQ->nCount = 0;
        } else {
            ++pQ->resizeAttempts;
            return;
        }
    }
    adjustReadPointer(pQ, 0);
    pQ->nCount = std::min(pQ->nCount, target);
    pQ->nBufSizeFrames = target;
    if (pQ->writeIdx >= pQ->nCount) {
        pQ->readIdx = pQ->writeIdx - pQ->nCount;
    } else {
        pQ->readIdx = 0;
        pQ->nCount = pQ->writeIdx;
    }
    normaliseSizes(pQ);
    if (pQ->pWorkingBuf != nullptr) {
        auto* grown = static_cast<int16_t*>(QJOSAL_ReAlloc(pQ->pWorkingBuf, pQ->maxChunk * pQ->nCh * 2));
        if (QJ_CHECK(kModule, grown != nullptr, "pQ->pWorkingBuf != NULL")) {
            pQ->pWorkingBuf = grown;
        }
    }
    pQ->resizeTarget = 0;
    pQ->resizeAttempts = 0;
}

// Grows the ring for a transfer larger than it; false when it cannot grow.
bool forceGrow(QJPCMQ_t* pQ, uint32_t count, const char* format)
{
    const uint64_t doubled = static_cast<uint64_t>(count) * 2;
    const auto newSize = static_cast<uint32_t>(std::min<uint64_t>(doubled, pQ->nAllocatedBufSizeFrames));
    if (newSize <= pQ->nBufSizeFrames) {
        return false;
    }
    const uint32_t oldSize = pQ->nBufSizeFrames;
    pQ->resizeTarget = newSize;
    resize(pQ, true);
    armLatencyCheck(pQ, 0);
    QJA_LOG(QJLOG_LEVEL_DEBUG, kModule, format, count, oldSize);
    return true;
}

// The smallest resize target that keeps the queue as creation requires it: room for the
// crossfade and at least eight frames.
uint32_t resizeFloor(const QJPCMQ_t* pQ)
{
    return std::max(kMinFrames, pQ->oaFrames + 1);
}

void finishMeasurement(QJPCMQ_t* pQ)
{
    uint32_t m[4];
    std::copy(pQ->lcMeas, pQ->lcMeas + 4, m);
    std::sort(m, m + 4);
    const uint32_t latency = static_cast<uint32_t>((static_cast<uint64_t>(m[1]) + m[2]) / 2);
    QJA_LOG(QJLOG_LEVEL_VERBOSE, kModule, "Completed latency check.  Measured latency = %u ms",
            static_cast<uint32_t>(static_cast<uint64_t>(latency) * 1000 / pQ->fs));
    if (3ull * latency > 1) {
        const auto wanted = static_cast<uint32_t>(3ull * latency / 2);
        const uint64_t roomy = std::min<uint64_t>(static_cast<uint64_t>(wanted) * 5 / 4, pQ->nAllocatedBufSizeFrames);
        if (roomy < pQ->nBufSizeFrames || static_cast<uint64_t>(wanted) * 7 / 8 > pQ->nBufSizeFrames) {
            pQ->resizeTarget = std::max(std::min(wanted, pQ->nAllocatedBufSizeFrames), resizeFloor(pQ));
            if (pQ->resizeTarget == pQ->nBufSizeFrames) {
                pQ->resizeTarget = 0;
            }
            QJA_LOG(QJLOG_LEVEL_INFO, kModule, "%s old latency = %f ms, new latency = %f ms", pQ->name,
                    pQ->nBufSizeFrames * 1000.0 / pQ->fs, wanted * 1000.0 / pQ->fs);
        }
    }
}

void restartMeasurement(QJPCMQ_t* pQ)
{
    pQ->lcMax = 0;
    pQ->lcRead0 = pQ->totalRead;
    pQ->lcLastRead = pQ->totalRead;
    pQ->lcWrite0 = pQ->totalWritten;
    pQ->lcIdleAcc = 0;
}

// Measures, from the writer's side, how far the reader lags: the largest gap between what was
// written and what was read over four intervals of one allocation's worth of written frames.
void latencyCheck(QJPCMQ_t* pQ, uint32_t frames)
{
    if (pQ->lcState == 0 || pQ->resizeTarget != 0) {
        return;
    }
    if (pQ->lcState == 2) {
        if (pQ->totalRead == pQ->lcLastRead) {
            return;
        }
        pQ->lcState = 3;
        pQ->lcLastRead = pQ->totalRead;
        pQ->lcNextAt = std::max(pQ->fs / 20, pQ->lcNextAt) + pQ->totalWritten;
    }
    if (static_cast<int32_t>(pQ->lcNextAt - pQ->totalWritten) > 0) {
        if (pQ->lcState == 1) {
            Lock lock(pQ);
            const uint32_t delta = pQ->totalRead - pQ->lcLastRead;
            uint32_t candidate = pQ->lcMax;
            if (delta == 0) {
                pQ->lcIdleAcc += frames;
            } else {
                candidate = std::max({pQ->lcMax, pQ->lcIdleAcc, delta});
                pQ->lcIdleAcc = frames;
            }
            const auto d = static_cast<int32_t>((pQ->totalRead - pQ->lcRead0) - (pQ->totalWritten - pQ->lcWrite0));
            pQ->lcMax = d >= 0 ? std::max(candidate, static_cast<uint32_t>(d))
                               : std::max(frames - static_cast<uint32_t>(d), candidate);
            pQ->lcLastRead = pQ->totalRead;
        }
        return;
    }
    if (pQ->lcState == 3) {
        QJA_LOG(QJLOG_LEVEL_VERBOSE, kModule, "Starting latency check");
        Lock lock(pQ);
        pQ->lcState = 1;
        pQ->lcNextAt = pQ->nAllocatedBufSizeFrames + pQ->totalWritten;
        restartMeasurement(pQ);
        return;
    }
    pQ->lcMeas[pQ->lcIdx++] = pQ->lcMax;
    pQ->lcNextAt = pQ->nAllocatedBufSizeFrames + pQ->totalWritten;
    if (pQ->lcIdx == 4) {
        pQ->lcState = 0;
        pQ->lcIdx = 0;
        finishMeasurement(pQ);
        Lock lock(pQ);
        restartMeasurement(pQ);
    }
}

// Overflow repair for a write of more frames than are free: the read pointer moves on by whole
// steps. Out of line, so that the writes that fit, every block of a running stream, carry none of
// it. Answers the frames free afterwards.
__attribute__((noinline)) uint32_t makeRoom(QJPCMQ_t* pQ, uint32_t frames, uint32_t free)
{
    const uint32_t step = std::max(pQ->adjustStep, 1u);
    uint32_t adj = step;
    while (frames > free + adj && pQ->nCount > free + adj) {
        adj += step;
    }
    adjustReadPointer(pQ, static_cast<int32_t>(adj));
    if ((++pQ->overflowAdjusts % kStatsEvery) == 0) {
        QJA_LOG(QJLOG_LEVEL_DEBUG, kModule, "%s: Read pointer adjusted %d times due to overflow.", pQ->name,
                static_cast<int>(pQ->overflowAdjusts));
        if (pQ->underflowAdjusts > kStatsEvery - 1) {
            armLatencyCheck(pQ, 0);
            pQ->underflowAdjusts = 0;
        }
    }
    return pQ->nBufSizeFrames - pQ->nCount;
}

// One chunk of a write, under the lock.
QJPCMQ_BLOCK_STEP uint32_t innerWrite(QJPCMQ_t* pQ, const int16_t* pIn, uint32_t frames)
{
    uint32_t free = pQ->nBufSizeFrames - pQ->nCount;
    if (pQ->handleOverflows != 0 && frames > free) {
        free = makeRoom(pQ, frames, free);
    }
    const uint32_t n = std::min(frames, free);
    const uint32_t first = std::min(n, pQ->nBufSizeFrames - pQ->writeIdx);
    const size_t nCh = pQ->nCh;
    memcpy(pQ->pBuf + pQ->writeIdx * nCh, pIn, first * nCh * 2);
    dump(pQ->wrDump, pIn, first * nCh);
    if (n > first) {
        memcpy(pQ->pBuf, pIn + first * nCh, (n - first) * nCh * 2);
        dump(pQ->wrDump, pIn + first * nCh, (n - first) * nCh);
    }
    pQ->writeIdx = n > 0 ? wrapAdd(pQ, pQ->writeIdx, n) : pQ->writeIdx;
    pQ->nCount += n;
    if (pQ->fadePending != 0) {
        pQ->fadePending = 0;
        startRamp(pQ, pQ->targetVolQ14, pQ->fadeInFrames);
    }
    pQ->totalWritten += n;
    return n;
}

void applyGain(QJPCMQ_t* pQ, int16_t* pOut, uint32_t n)
{
    const uint32_t nCh = pQ->nCh;
    const uint32_t r = std::min(pQ->rampLeft, n);
    for (uint32_t f = 0; f < r; ++f) {
        const auto g = static_cast<int32_t>(pQ->curGain >> 16);
        for (uint32_t c = 0; c < nCh; ++c) {
            int16_t& s = pOut[f * nCh + c];
            s = static_cast<int16_t>((s * g) >> 14);
        }
        pQ->curGain = static_cast<uint32_t>(static_cast<int64_t>(pQ->curGain) + pQ->volStep);
    }
    pQ->rampLeft -= r;
    if (pQ->rampLeft == 0) {
        pQ->volStep = 0;
        pQ->curGain = pQ->targetGain;
        pQ->gainActive = pQ->targetGain != kUnity ? 1 : 0;
    }
    if (pQ->gainActive == 0 || r == n) {
        return;
    }
    const auto g = static_cast<int32_t>(pQ->curGain >> 16);
    int16_t* p = pOut + static_cast<size_t>(r) * nCh;
    const size_t samples = static_cast<size_t>(n - r) * nCh;
    if (g == 0) {
        memset(p, 0, samples * 2);
        return;
    }
    for (size_t i = 0; i < samples; ++i) {
        p[i] = static_cast<int16_t>((p[i] * g) >> 14);
    }
}

// The read of a queue still in pre-fill: silence while the pre-fill is short, else the queue
// starts and the chunk moves nothing (`*started`).
__attribute__((noinline)) uint32_t readInPreFill(QJPCMQ_t* pQ, int16_t* pOut, uint32_t frames, bool* started)
{
    const size_t nCh = pQ->nCh;
    if (pQ->nCount < pQ->startThreshold) {
        memset(pOut, 0, frames * nCh * 2);
        dump(pQ->rdDump, pOut, frames * nCh);
        pQ->totalRead += frames;
        return frames;
    }
    pQ->state = 1;
    *started = true;
    return 0;
}

// Underflow repair for a read of more frames than are readable: the read pointer moves back by
// whole steps and the output fades out. Answers the frames the read then moves.
__attribute__((noinline)) uint32_t replayForRead(QJPCMQ_t* pQ, uint32_t frames, uint32_t avail)
{
    const uint32_t step = std::max(pQ->adjustStep, 1u);
    const uint32_t room = pQ->nBufSizeFrames - pQ->nCount;
    uint32_t adj = step;
    while (avail + adj < frames + pQ->oaFrames && adj < room) {
        adj += step;
    }
    adj = std::min(adj, room);
    adjustReadPointer(pQ, -static_cast<int32_t>(adj));
    if (pQ->fadePending == 0) {
        pQ->fadePending = 1;
        startRamp(pQ, 0, pQ->fadeOutFrames);
    }
    countEvent(&pQ->underflowAdjusts, "%s: Read pointer adjusted %d times due to underflow.", pQ->name);
    return pQ->nCount > pQ->oaFrames ? std::min(frames, pQ->nCount - pQ->oaFrames) : 0;
}

// The crossfade after a read-pointer move and the volume ramp or gain, over `n` frames just read.
__attribute__((noinline)) void shapeRead(QJPCMQ_t* pQ, int16_t* pOut, uint32_t n)
{
    if (pQ->oaSampIdx < pQ->oaSamps) {
        const uint32_t k = std::min(static_cast<uint32_t>(n * pQ->nCh), pQ->oaSamps - pQ->oaSampIdx);
        for (uint32_t i = 0; i < k; ++i, ++pQ->oaSampIdx) {
            const int32_t g = pQ->pGainTab[pQ->oaSampIdx];
            pOut[i] = static_cast<int16_t>((pOut[i] * g + pQ->oaBuf[pQ->oaSampIdx] * (QJPCMQ_GAIN_MAX - g)) >> 14);
        }
    }
    if (pQ->gainActive != 0) {
        applyGain(pQ, pOut, n);
    }
}

// One chunk of a read, under the lock. The chunk that finds the pre-fill complete starts the
// queue and moves nothing (`*started`): the read raises the event once the lock is given back.
// The pre-fill, the repair and the shaping of the samples are out of line: a running stream's
// block needs none of them.
QJPCMQ_BLOCK_STEP uint32_t innerRead(QJPCMQ_t* pQ, int16_t* pOut, uint32_t frames, bool* started)
{
    if (pQ->state == 0) {
        return readInPreFill(pQ, pOut, frames, started);
    }
    const uint32_t avail = readable(pQ);
    uint32_t n = std::min(avail, frames);
    if (pQ->handleUnderflows != 0 && avail < frames) {
        n = replayForRead(pQ, frames, avail);
    }
    if (n > 0) {
        copyOut(pQ, pQ->readIdx, pOut, n);
        pQ->readIdx = wrapAdd(pQ, pQ->readIdx, n);
        pQ->nCount -= n;
    }
    if (pQ->oaSampIdx < pQ->oaSamps || pQ->gainActive != 0) {
        shapeRead(pQ, pOut, n);
    }
    dump(pQ->rdDump, pOut, n * static_cast<size_t>(pQ->nCh));
    pQ->totalRead += n;
    return n;
}

// The queue's lock as the chunk loop holds it: taken and given back per chunk.
using ChunkLock = std::unique_lock<std::mutex>;

// The steps of `beforeWrite` once the queue's lock is held (`lock`): for a write larger than one
// chunk with overflow repair on, room is made at once; otherwise the lock is left held for the
// first chunk. Answers how many of the caller's frames are skipped.
uint32_t beforeWriteLocked(QJPCMQ_t* pQ, uint32_t count, ChunkLock& lock)
{
    if (pQ->handleOverflows == 0 || count <= pQ->maxChunk) {
        return 0;
    }
    lock.unlock();
    if (count <= pQ->nBufSizeFrames) {
        Lock making(pQ);
        const int64_t excess = static_cast<int64_t>(count) - (pQ->nBufSizeFrames - pQ->nCount);
        if (excess > 0) {
            adjustReadPointer(pQ, static_cast<int32_t>(excess - pQ->oaFrames));
            countEvent(&pQ->overflowAdjusts, "%s: Read pointer adjusted %d times due to overflow.", pQ->name);
        }
        return 0;
    }
    if (forceGrow(pQ, count, "Write of %u frames exceeds buffer size of %u frames.  Forced resize.")) {
        return 0;
    }
    QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "frames written to PCMQ > PCMQ size.");
    return count - pQ->nBufSizeFrames;
}

// Runs steps that come before the chunks of every write: the latency check, a pending resize,
// and, for a write larger than one chunk with overflow repair on, making room at once. Answers
// how many of the caller's frames are skipped. When no room has to be made (the usual write of
// one chunk), `lock` is left held: the first chunk goes on in the same critical section, so a
// write takes the lock once, as a read does.
uint32_t beforeWrite(QJPCMQ_t* pQ, uint32_t count, ChunkLock& lock)
{
    if (pQ->lcState != 0) {
        latencyCheck(pQ, count);
    }
    if (pQ->resizeTarget != 0) {
        resize(pQ, false);
    }
    lock.lock();
    return beforeWriteLocked(pQ, count, lock);
}

// The chunk loop of reads and writes: `step(offset, frames)` moves one chunk under the lock (the
// first one in the caller's critical section when `lock` is held already). It goes on while
// frames remain and either the side repairs on its own (`repairs`) or the chunk moved whole; a
// chunk that moved nothing ends it, since the next would move nothing either. Answers the frames
// moved in all; `whole` tells whether the last chunk moved whole. The lock is given back.
template <typename Step>
uint32_t moveChunks(QJPCMQ_t* pQ, uint32_t count, uint32_t done, const uint16_t* repairs, bool* whole,
                    ChunkLock& lock, Step step)
{
    uint32_t chunk = 0;
    uint32_t moved = 0;
    bool repairing = false;
    do {
        if (!lock.owns_lock()) {
            lock.lock();
        }
        chunk = std::min(count - done, pQ->maxChunk);
        moved = step(done, chunk);
        repairing = *repairs != 0;
        lock.unlock();
        done += moved;
    } while (done < count && moved > 0 && (repairing || moved == chunk));
    *whole = moved == chunk;
    return done;
}

template <typename Place>
uint32_t writeChunks(QJPCMQ_t* pQ, uint32_t count, uint32_t skipped, ChunkLock& lock, Place place)
{
    bool whole = true;
    const uint32_t consumed = moveChunks(pQ, count, skipped, &pQ->handleOverflows, &whole, lock, place);
    if (!whole) {
        raise(pQ, QJPCMQ_EVT_OVERFLOW);
    }
    return consumed;
}

// The chunks of a read from `done` on: `take(offset, frames, &started)` moves one under the lock
// (the first one in the caller's critical section when `lock` is held already). When a chunk
// starts the queue (`started`: the caller's own chunk did), its started event is raised with the
// lock given back, and the read goes on with the same chunk unless the callback put the queue
// back into pre-fill.
template <typename Take>
uint32_t readChunks(QJPCMQ_t* pQ, uint32_t count, uint32_t done, bool started, ChunkLock& lock, Take take)
{
    for (;;) {
        if (started) {
            raise(pQ, QJPCMQ_EVT_STARTED);
            if (pQ->state == 0) {
                return done;
            }
            started = false;
        }
        bool whole = true;
        done = moveChunks(pQ, count, done, &pQ->handleUnderflows, &whole, lock,
                          [&](uint32_t offset, uint32_t chunk) { return take(offset, chunk, &started); });
        if (!started) {
            return done;
        }
    }
}

template <typename Take>
uint32_t readChunks(QJPCMQ_t* pQ, uint32_t count, Take take)
{
    ChunkLock lock(*mutexOf(pQ), std::defer_lock);
    return readChunks(pQ, count, 0, false, lock, take);
}

void beforeRead(QJPCMQ_t* pQ, uint32_t count)
{
    if (count > pQ->nBufSizeFrames) {
        forceGrow(pQ, count, "Read of %u frames exceeds buffer size of %u frames.  Forced resize.");
    }
}

bool ensureWorkingBuf(QJPCMQ_t* pQ)
{
    if (pQ->pWorkingBuf == nullptr) {
        pQ->pWorkingBuf = static_cast<int16_t*>(QJOSAL_Malloc(pQ->maxChunk * pQ->nCh * 2));
    }
    return QJ_CHECK(kModule, pQ->pWorkingBuf != nullptr, "pQ->pWorkingBuf != NULL");
}

// Frames from the sample count of an interleaved call; 0 when the count does not fit the layout.
QJPCMQ_BLOCK_STEP uint32_t framesOfSamples(const QJPCMQ_t* pQ, uint32_t samples)
{
    const uint32_t nCh = pQ->nCh;
    if (!QJ_CHECK(kModule, nCh != 0, "pQ->nCh != 0")) {
        return 0;
    }
    // Every block of every stream passes here: mono and stereo, the layouts the streams use, go
    // without a division, and any other layout divides once.
    const uint32_t frames = nCh == 1 ? samples : nCh == 2 ? samples >> 1 : samples / nCh;
    QJ_CHECK(kModule, frames * nCh == samples, "(nSamps % pQ->nCh) == 0");
    return frames;
}

bool validate(bool* status, bool test)
{
    *status = *status && test;
    QJ_SOFT_CHECK(kModule, *status, "status");
    return *status;
}

void freeStorage(QJPCMQ_t* pQ)
{
    for (int16_t** p : {&pQ->pBuf, &pQ->oaBuf, &pQ->pGainTab, &pQ->pWorkingBuf}) {
        if (*p != nullptr) {
            QJOSAL_Free(*p);
            *p = nullptr;
        }
    }
}

FILE* openDump(const char* name, const char* suffix)
{
    return fopen((std::string(name) + suffix).c_str(), "wb");
}

bool allocate(QJPCMQ_t* pQ)
{
    pQ->pBuf = static_cast<int16_t*>(QJOSAL_Malloc(pQ->nAllocatedBufSizeFrames * pQ->nCh * 2));
    if (!QJ_CHECK(kModule, pQ->pBuf != nullptr, "pQ->pBuf != NULL")) {
        return false;
    }
    if (pQ->oaFrames == 0) {
        return true;
    }
    pQ->oaBuf = static_cast<int16_t*>(QJOSAL_Malloc(pQ->oaSamps * 2));
    pQ->pGainTab = static_cast<int16_t*>(QJOSAL_Malloc(pQ->oaSamps * 2));
    if (!QJ_CHECK(kModule, pQ->oaBuf != nullptr && pQ->pGainTab != nullptr, "pQ->oaBuf && pQ->pGainTab")) {
        return false;
    }
    const auto step = static_cast<uint32_t>(1073741824.0 / pQ->oaFrames);
    for (uint32_t i = 0; i < pQ->oaFrames; ++i) {
        const auto g = static_cast<int16_t>((static_cast<uint64_t>(i + 1) * step) >> 16);
        for (uint32_t c = 0; c < pQ->nCh; ++c) {
            pQ->pGainTab[i * pQ->nCh + c] = g;
        }
    }
    return true;
}

// The queue's lock for the chunk loop: already held by the caller (`held`) or not.
ChunkLock chunkLock(QJPCMQ_t* pQ, bool held)
{
    return held ? ChunkLock(*mutexOf(pQ), std::adopt_lock) : ChunkLock(*mutexOf(pQ), std::defer_lock);
}

// A write that is not one block with nothing to do before it: the latency check, a pending
// resize, room made at once for a large write, then the chunk loop. Out of line, with the loop's
// step, so that the block path carries none of it; the queue's lock is held when `held`.
__attribute__((noinline)) uint32_t writeThroughChunks(QJPCMQ_t* pQ, const int16_t* pFrames, uint32_t frames,
                                                      uint32_t done, bool held)
{
    ChunkLock lock = chunkLock(pQ, held);
    const auto place = [pQ, pFrames](uint32_t offset, uint32_t chunk) {
        return innerWrite(pQ, pFrames + static_cast<size_t>(offset) * pQ->nCh, chunk);
    };
    if (done > 0) {
        return writeChunks(pQ, frames, done, lock, place);
    }
    const uint32_t skipped = lock.owns_lock() ? beforeWriteLocked(pQ, frames, lock) : beforeWrite(pQ, frames, lock);
    return writeChunks(pQ, frames, skipped, lock, place);
}

// The interleaved write behind the exported frame and sample calls, on a valid queue.
QJPCMQ_BLOCK_STEP uint32_t writeValid(QJPCMQ_t* pQ, const int16_t* pFrames, uint32_t frames)
{
    if (pFrames == nullptr || frames == 0) {
        return 0;
    }
    if (pQ->lcState != 0 || pQ->resizeTarget != 0) {
        return writeThroughChunks(pQ, pFrames, frames, 0, false);
    }
    std::mutex* mutex = mutexOf(pQ);
    mutex->lock();
    if (frames > pQ->maxChunk) {
        return writeThroughChunks(pQ, pFrames, frames, 0, true);
    }
    // Every block of a stream comes here: one chunk at most, with nothing to do before it. It
    // goes in one critical section, and only a block that did not fit whole goes on to the
    // chunk loop, which decides as it does after any chunk.
    const uint32_t moved = innerWrite(pQ, pFrames, frames);
    const bool repairing = pQ->handleOverflows != 0;
    mutex->unlock();
    if (moved == frames) {
        return moved;
    }
    if (moved > 0 && repairing) {
        return writeThroughChunks(pQ, pFrames, frames, moved, false);
    }
    raise(pQ, QJPCMQ_EVT_OVERFLOW);
    return moved;
}

// A read that is not one block that moved whole: the chunk loop from `delivered` on (when
// `more`), and the silence and the underflow event for what came short. Out of line, with the
// loop's step, so that the block path carries none of it; the queue's lock is held when `held`.
__attribute__((noinline)) uint32_t readThroughChunks(QJPCMQ_t* pQ, int16_t* pFrames, uint32_t frames,
                                                     uint32_t delivered, bool started, bool more, bool held)
{
    ChunkLock lock = chunkLock(pQ, held);
    const auto take = [pQ, pFrames](uint32_t offset, uint32_t chunk, bool* startedNow) {
        return innerRead(pQ, pFrames + static_cast<size_t>(offset) * pQ->nCh, chunk, startedNow);
    };
    if (more) {
        delivered = readChunks(pQ, frames, delivered, started, lock, take);
    }
    if (delivered < frames) {
        memset(pFrames + static_cast<size_t>(delivered) * pQ->nCh, 0,
               static_cast<size_t>(frames - delivered) * pQ->nCh * 2);
        raise(pQ, QJPCMQ_EVT_UNDERFLOW);
    }
    return delivered;
}

// The interleaved read behind the exported frame and sample calls, on a valid queue.
QJPCMQ_BLOCK_STEP uint32_t readValid(QJPCMQ_t* pQ, int16_t* pFrames, uint32_t frames)
{
    if (pFrames == nullptr || frames == 0) {
        return 0;
    }
    if (frames > pQ->nBufSizeFrames) {
        beforeRead(pQ, frames);
        return readThroughChunks(pQ, pFrames, frames, 0, false, true, false);
    }
    std::mutex* mutex = mutexOf(pQ);
    mutex->lock();
    if (frames > pQ->maxChunk) {
        return readThroughChunks(pQ, pFrames, frames, 0, false, true, true);
    }
    // Every block of a stream comes here: one chunk at most, in one critical section. Only a
    // block that started the queue or came short goes on to the chunk loop, which decides as it
    // does after any chunk.
    bool started = false;
    const uint32_t delivered = innerRead(pQ, pFrames, frames, &started);
    const bool repairing = pQ->handleUnderflows != 0;
    mutex->unlock();
    if (delivered == frames) {
        return delivered;
    }
    return readThroughChunks(pQ, pFrames, frames, delivered, started, started || (delivered > 0 && repairing), false);
}

uint32_t writeInterleaved(QJPCMQ_t* pQ, const int16_t* pFrames, uint32_t frames)
{
    return valid(pQ) ? writeValid(pQ, pFrames, frames) : 0;
}

uint32_t readInterleaved(QJPCMQ_t* pQ, int16_t* pFrames, uint32_t frames)
{
    return valid(pQ) ? readValid(pQ, pFrames, frames) : 0;
}

} // namespace

uint32_t writeSamples(QJPCMQ_t* pQ, const int16_t* pSamples, uint32_t samples)
{
    if (!valid(pQ)) {
        return 0;
    }
    return writeValid(pQ, pSamples, framesOfSamples(pQ, samples)) * pQ->nCh;
}

uint32_t readSamples(QJPCMQ_t* pQ, int16_t* pSamples, uint32_t samples)
{
    if (!valid(pQ)) {
        return 0;
    }
    return readValid(pQ, pSamples, framesOfSamples(pQ, samples)) * pQ->nCh;
}

extern "C" {

QJ_API Boolean QJPCMQ_GetCreationDefaults(QJPCMQ_InitParams_t* pParams)
{
    if (pParams == nullptr) {
        return FALSE;
    }
    memset(pParams, 0, sizeof(*pParams));
    pParams->nCh = 1;
    pParams->fs = 8000;
    pParams->bufSizeMs = 80;
    pParams->maxBufSizeMs = 160;
    pParams->overlapMs = 5;
    pParams->adjustStepMs = 20;
    pParams->handleUnderflows = 1;
    pParams->handleOverflows = 1;
    pParams->fadeOutMs = 200;
    pParams->fadeInMs = 5;
    pParams->volume = 1.0f;
    pParams->name = "QJPQMQ";
    pParams->latencyDelayMs = 500;
    pParams->latencyCheck = 1;
    return TRUE;
}

QJ_API Boolean QJPCMQ_Create(QJPCMQ_t* pQ, const QJPCMQ_InitParams_t* pParams)
{
    if (pQ == nullptr) {
        return FALSE;
    }
    memset(pQ, 0, sizeof(*pQ));
    QJPCMQ_InitParams_t defaults;
    if (pParams == nullptr) {
        QJPCMQ_GetCreationDefaults(&defaults);
        pParams = &defaults;
    }
    if (!QJ_CHECK(kModule, pParams->fs != 0, "pParams->fs != 0")) {
        return FALSE;
    }
    const uint32_t nCh = pParams->nCh;
    const uint32_t fs = pParams->fs;
    pQ->nCh = nCh;
    pQ->fs = fs;
    pQ->nBufSizeFrames = creationFrames(pParams->bufSizeMs, nCh, fs);
    pQ->nAllocatedBufSizeFrames = std::max(pQ->nBufSizeFrames, creationFrames(pParams->maxBufSizeMs, nCh, fs));
    pQ->oaFrames = creationFrames(pParams->overlapMs, nCh, fs);
    pQ->adjustStep = creationFrames(pParams->adjustStepMs, nCh, fs);
    pQ->maxChunk = pParams->maxChunkFrames != 0 ? pParams->maxChunkFrames : pQ->nBufSizeFrames / 4;
    pQ->startThreshold = pParams->startThresholdMs != 0 ? creationFrames(pParams->startThresholdMs, nCh, fs)
                                                        : pQ->nBufSizeFrames / 2;
    pQ->oaSamps = pQ->oaFrames * nCh;
    pQ->oaSampIdx = pQ->oaSamps;
    pQ->evtCallback = pParams->evtCallback;
    pQ->evtContext = pParams->evtContext;
    normaliseSizes(pQ);
    pQ->curGain = pParams->startMuted != 0 ? 0 : kUnity;
    pQ->volStep = 0;
    pQ->fadeOutFrames = creationFrames(pParams->fadeOutMs, nCh, fs);
    pQ->fadeInFrames = creationFrames(pParams->fadeInMs, nCh, fs);
    pQ->handleUnderflows = pParams->handleUnderflows;
    pQ->handleOverflows = pParams->handleOverflows;
    pQ->state = pParams->initState;
    const char* name = pParams->name != nullptr && pParams->name[0] != '\0' ? pParams->name : "pcmq";
    strncpy(pQ->name, name, QJPCMQ_NAME_SIZE - 1);
    if (pParams->latencyCheck != 0 && pParams->latencyDelayMs != 0) {
        armLatencyCheck(pQ, creationFrames(pParams->latencyDelayMs, nCh, fs));
    } else {
        pQ->latencyCheckOff = 1;
    }

    bool status = true;
    validate(&status, pQ->nAllocatedBufSizeFrames >= pQ->nBufSizeFrames && pQ->nBufSizeFrames >= kMinFrames);
    validate(&status, pQ->adjustStep <= pQ->nBufSizeFrames / 8);
    validate(&status, pQ->maxChunk != 0 && pQ->maxChunk <= pQ->nBufSizeFrames);
    validate(&status, nCh >= 1 && nCh <= QJPCMQ_MAXCHANNELS);
    validate(&status, pParams->initState <= 1);
    // A crossfade as long as the ring leaves underflow repair nothing to replay.
    validate(&status, pQ->oaFrames < pQ->nBufSizeFrames);
    if (!status) {
        return FALSE;
    }

    pQ->mutex = new (std::nothrow) std::mutex;
    bool ok = QJ_CHECK(kModule, pQ->mutex != nullptr, "pQ->mutex != NULL");
    if (ok) {
        mutexOf(pQ)->lock();
    }
    ok = ok && allocate(pQ);
    if (pParams->dumpReads != 0) {
        pQ->rdDump = openDump(pQ->name, "_Rd.raw");
    }
    if (pParams->dumpWrites != 0) {
        pQ->wrDump = openDump(pQ->name, "_Wr.raw");
    }
    if (ok) {
        pQ->validMark = QJPCMQ_VALID_MARK;
    }
    if (pQ->mutex != nullptr) {
        mutexOf(pQ)->unlock();
    }
    if (!ok) {
        return FALSE;
    }
    const float volume = pParams->volume >= 0.0f && pParams->volume <= 1.0f ? pParams->volume : 1.0f;
    QJPCMQ_SetTargetVolume(pQ, pParams->fadeOutMs, volume);
    return TRUE;
}

QJ_API void QJPCMQ_Delete(QJPCMQ_t* pQ)
{
    if (pQ == nullptr) {
        return;
    }
    pQ->validMark = 0;
    if (pQ->mutex != nullptr) {
        mutexOf(pQ)->lock();
    }
    freeStorage(pQ);
    for (FILE** file : {&pQ->rdDump, &pQ->wrDump}) {
        if (*file != nullptr) {
            fclose(*file);
            *file = nullptr;
        }
    }
    if (pQ->mutex != nullptr) {
        mutexOf(pQ)->unlock();
        delete mutexOf(pQ);
        pQ->mutex = nullptr;
    }
}

QJ_API uint32_t QJPCMQ_GetState(QJPCMQ_t* pQ)
{
    return valid(pQ) ? pQ->state : 0;
}

QJ_API uint32_t QJPCMQ_SetState(QJPCMQ_t* pQ, uint32_t state)
{
    if (!valid(pQ) || state > 1) {
        return kInvalidState;
    }
    const uint32_t previous = pQ->state;
    pQ->state = state;
    if (previous != state) {
        raise(pQ, state == 1 ? QJPCMQ_EVT_STARTED : QJPCMQ_EVT_STOPPED);
    }
    return previous;
}

QJ_API uint32_t QJPCMQ_GetSizeInFrames(QJPCMQ_t* pQ)
{
    return valid(pQ) ? pQ->nBufSizeFrames : 0;
}

QJ_API uint32_t QJPCMQ_GetNumChannels(QJPCMQ_t* pQ)
{
    return valid(pQ) ? pQ->nCh : 0;
}

QJ_API uint32_t QJPCMQ_GetSampleRateHz(QJPCMQ_t* pQ)
{
    return valid(pQ) ? pQ->fs : 0;
}

QJ_API uint16_t QJPCMQ_HandlesUnderflows(QJPCMQ_t* pQ)
{
    return valid(pQ) ? pQ->handleUnderflows : 0;
}

QJ_API uint16_t QJPCMQ_HandlesOverflows(QJPCMQ_t* pQ)
{
    return valid(pQ) ? pQ->handleOverflows : 0;
}

QJ_API Boolean QJPCMQ_SetMode(QJPCMQ_t* pQ, uint16_t handleUnderflows, uint16_t handleOverflows)
{
    if (!valid(pQ)) {
        return FALSE;
    }
    // The buffer manager switches repair off from its close event while the reader reads.
    Lock lock(pQ);
    pQ->handleUnderflows = handleUnderflows;
    pQ->handleOverflows = handleOverflows;
    return TRUE;
}

QJ_API void QJPCMQ_SetEvtCallback(QJPCMQ_t* pQ, QJPCMQ_EvtCallback_t callback, uintptr_t context)
{
    if (!valid(pQ)) {
        return;
    }
    pQ->evtCallback = callback;
    pQ->evtContext = context;
}

QJ_API uint32_t QJPCMQ_WriteFramesInterleaved(QJPCMQ_t* pQ, const int16_t* pFrames, uint32_t frames)
{
    return writeInterleaved(pQ, pFrames, frames);
}

QJ_API uint32_t QJPCMQ_WriteSampsInterleaved(QJPCMQ_t* pQ, const int16_t* pSamples, uint32_t samples)
{
    return writeSamples(pQ, pSamples, samples);
}

QJ_API uint32_t QJPCMQ_WriteFrames(QJPCMQ_t* pQ, const int16_t* const* ppBufs, uint32_t nBufs, uint32_t frames)
{
    if (!valid(pQ) || ppBufs == nullptr || nBufs == 0 || ppBufs[0] == nullptr || frames == 0) {
        return 0;
    }
    if (!ensureWorkingBuf(pQ)) {
        return 0;
    }
    ChunkLock lock(*mutexOf(pQ), std::defer_lock);
    const uint32_t skipped = beforeWrite(pQ, frames, lock);
    const uint32_t nCh = pQ->nCh;
    return writeChunks(pQ, frames, skipped, lock, [&](uint32_t offset, uint32_t chunk) {
        for (uint32_t ch = 0; ch < nCh; ++ch) {
            const int16_t* src = ch < nBufs && ppBufs[ch] != nullptr ? ppBufs[ch] : ppBufs[0];
            src += offset;
            for (uint32_t i = 0; i < chunk; ++i) {
                pQ->pWorkingBuf[i * nCh + ch] = src[i];
            }
        }
        return innerWrite(pQ, pQ->pWorkingBuf, chunk);
    });
}

QJ_API uint32_t QJPCMQ_WriteSampleBuffers(QJPCMQ_t* pQ, const QJPCM_PcmBuffer_t* pBufPtrArray, uint32_t nBufs)
{
    if (!valid(pQ) || pBufPtrArray == nullptr || nBufs == 0 || pBufPtrArray[0].pSampBuf == nullptr ||
        pBufPtrArray[0].nSamps == 0) {
        return 0;
    }
    const uint32_t used = std::min(pQ->nCh, nBufs);
    const int16_t* bufs[QJPCMQ_MAXCHANNELS];
    uint32_t frames = pBufPtrArray[0].nSamps;
    for (uint32_t i = 0; i < used; ++i) {
        const QJPCM_PcmBuffer_t& d = pBufPtrArray[i];
        bufs[i] = d.pSampBuf != nullptr ? d.pSampBuf : pBufPtrArray[0].pSampBuf;
        if (d.pSampBuf != nullptr) {
            frames = std::min(frames, d.nSamps);
        }
    }
    return QJPCMQ_WriteFrames(pQ, bufs, used, frames);
}

QJ_API uint32_t QJPCMQ_ReadFramesInterleaved(QJPCMQ_t* pQ, int16_t* pFrames, uint32_t frames)
{
    return readInterleaved(pQ, pFrames, frames);
}

QJ_API uint32_t QJPCMQ_ReadSampsInterleaved(QJPCMQ_t* pQ, int16_t* pSamples, uint32_t samples)
{
    return readSamples(pQ, pSamples, samples);
}

QJ_API uint32_t QJPCMQ_ReadFrames(QJPCMQ_t* pQ, int16_t* const* ppBufs, uint32_t nBufs, uint32_t frames)
{
    if (!valid(pQ) || ppBufs == nullptr || nBufs == 0 || frames == 0) {
        return 0;
    }
    beforeRead(pQ, frames);
    if (!ensureWorkingBuf(pQ)) {
        return 0;
    }
    const uint32_t nCh = pQ->nCh;
    const uint32_t delivered = readChunks(pQ, frames, [&](uint32_t offset, uint32_t chunk, bool* started) {
        const uint32_t got = innerRead(pQ, pQ->pWorkingBuf, chunk, started);
        for (uint32_t b = 0; b < nBufs; ++b) {
            if (ppBufs[b] == nullptr) {
                continue;
            }
            const uint32_t ch = b < nCh ? b : 0;
            for (uint32_t i = 0; i < got; ++i) {
                ppBufs[b][offset + i] = pQ->pWorkingBuf[i * nCh + ch];
            }
        }
        return got;
    });
    if (delivered < frames) {
        for (uint32_t b = 0; b < nBufs; ++b) {
            if (ppBufs[b] != nullptr) {
                memset(ppBufs[b] + delivered, 0, static_cast<size_t>(frames - delivered) * 2);
            }
        }
        raise(pQ, QJPCMQ_EVT_UNDERFLOW);
    }
    return delivered;
}

QJ_API uint32_t QJPCMQ_ReadSampleBuffers(QJPCMQ_t* pQ, QJPCM_PcmBuffer_t* pBufPtrArray, uint32_t nBufs)
{
    if (!valid(pQ) || pBufPtrArray == nullptr || nBufs == 0) {
        return 0;
    }
    QJ_CHECK(kModule, nBufs <= QJPCMQ_MAXCHANNELS, "nBufs <= QJPCMQ_MAXCHANNELS");
    const uint32_t used = std::min({nBufs, pQ->nCh, QJPCMQ_MAXCHANNELS});
    int16_t* bufs[QJPCMQ_MAXCHANNELS];
    uint32_t frames = pBufPtrArray[0].nSamps;
    for (uint32_t i = 0; i < used; ++i) {
        QJ_CHECK(kModule, pBufPtrArray[i].pSampBuf != nullptr, "pBufPtrArray[i].pSampBuf != NULL");
        bufs[i] = pBufPtrArray[i].pSampBuf;
        frames = std::min(frames, pBufPtrArray[i].nSamps);
    }
    const uint32_t delivered = QJPCMQ_ReadFrames(pQ, bufs, used, frames);
    for (uint32_t i = 0; i < nBufs; ++i) {
        if (i >= pQ->nCh && pBufPtrArray[i].pSampBuf != nullptr && pBufPtrArray[0].pSampBuf != nullptr) {
            memcpy(pBufPtrArray[i].pSampBuf, pBufPtrArray[0].pSampBuf, static_cast<size_t>(delivered) * 2);
        }
        pBufPtrArray[i].nSamps = delivered;
    }
    return delivered;
}

QJ_API uint32_t QJPCMQ_GetWriteFramesReady(QJPCMQ_t* pQ)
{
    if (!valid(pQ)) {
        return 0;
    }
    Lock lock(pQ);
    return pQ->nBufSizeFrames - pQ->nCount;
}

QJ_API uint32_t QJPCMQ_GetWriteSampsReady(QJPCMQ_t* pQ)
{
    if (!valid(pQ)) {
        return 0;
    }
    Lock lock(pQ);
    return (pQ->nBufSizeFrames - pQ->nCount) * pQ->nCh;
}

QJ_API uint32_t QJPCMQ_GetReadFramesReady(QJPCMQ_t* pQ)
{
    if (!valid(pQ)) {
        return 0;
    }
    Lock lock(pQ);
    return readable(pQ);
}

QJ_API uint32_t QJPCMQ_GetReadSampsReady(QJPCMQ_t* pQ)
{
    if (!valid(pQ)) {
        return 0;
    }
    Lock lock(pQ);
    return readable(pQ) * pQ->nCh;
}

QJ_API void QJPCMQ_StartLatencyCheck(QJPCMQ_t* pQ, uint32_t delayMs)
{
    if (!valid(pQ)) {
        return;
    }
    Lock lock(pQ);
    armLatencyCheck(pQ, laterFrames(pQ, delayMs));
}

QJ_API Boolean QJPCMQ_SetTargetVolume(QJPCMQ_t* pQ, uint32_t rampMs, float volume)
{
    if (!valid(pQ)) {
        return FALSE;
    }
    Lock lock(pQ);
    const float scaled = volume > 0.0f ? volume * 16384.0f : 0.0f;
    pQ->targetVolQ14 = static_cast<uint16_t>(static_cast<uint32_t>(std::min(scaled, 65535.0f)));
    startRamp(pQ, pQ->targetVolQ14, laterFrames(pQ, rampMs));
    return TRUE;
}

} // extern "C"

} // namespace quenta::pcmq
