// Sample-processing routines on 16-bit PCM and the two small stateful helpers, the byte-order
// detector and the block rate monitor. Nothing here allocates or keeps global state.

#include <quenta/qjpcmutils.h>

#include "quenta/base/qjaudiolog.h"
#include "quenta/base/qjcheck.h"

#include <cmath>
#include <cstring>

namespace quenta::pcmutils {
namespace {

// Fades, blends, scales and reshapes 16-bit sample buffers, works out and corrects the byte order
// of a PCM stream, and meters how many blocks may be sent at a given word rate. The fades, the
// crossfade and the gain compute in 32-bit integers, round, and clamp the result. The byte-order
// detector gathers evidence over successive calls and then keeps its verdict. The rate monitor
// starts disabled: a watchdog reset enables it, polls turn elapsed time into block credit, and
// reports of sent blocks use that credit up.
constexpr uint8_t kModule = audio::kModPcmUtils;
// Summed squares of signed bytes the detector takes in before its verdict is final. A sample of
// 100 costs 10000, so 1001 of them take the budget below zero.
constexpr int32_t kEnergyBudget = 10000000;
constexpr uint32_t kDefaultWindowMs = 200;

int16_t saturate(int32_t value)
{
    if (value > 32767) {
        return 32767;
    }
    if (value < -32768) {
        return -32768;
    }
    return static_cast<int16_t>(value);
}

// The fades and the crossfade share one ramp: a 32-bit accumulator stepping by 65536 / count,
// whose value shifted right by two is the Q14 weight of the fading-in side.
bool rampCount(uint32_t count, uint32_t* step)
{
    // The low 16 bits must be positive when read as signed, so 0, 32768 and 65536 are refused. A
    // count of 480 gives a step of 136, and the accumulator ends at 479 * 136 = 65144, just under
    // full weight.
    if (count == 0 || static_cast<int16_t>(count & 0xFFFFu) <= 0) {
        return false;
    }
    *step = 65536u / count;
    return true;
}

int32_t weight(uint32_t acc)
{
    return static_cast<int32_t>(acc) >> 2;
}

// Four rising samples get the weights 0, 4096, 8192 and 12288, and falling ones get the same in
// reverse, so a fade-in starts silent and a fade-out ends silent. A refused count leaves pOut as
// it was.
void fade(const int16_t* pIn, int16_t* pOut, uint32_t count, bool rising)
{
    uint32_t step = 0;
    if (!rampCount(count, &step)) {
        return;
    }
    uint32_t acc = rising ? 0 : (count - 1) * step;
    for (uint32_t i = 0; i < count; ++i) {
        pOut[i] = saturate((pIn[i] * weight(acc) + 8192) >> 14);
        // The last step of a falling ramp wraps below zero as unsigned, but the loop ends before
        // that value is used.
        acc = rising ? acc + step : acc - step;
    }
}

// An odd or negative count or a missing buffer is reported and nothing is touched: a frame
// count worked out from it would reach past one of the buffers.
bool stereoSplitArgsValid(int32_t samples, const int16_t* pLeft, const int16_t* pRight, const int16_t* pStereo)
{
    return QJ_CHECK(kModule, samples >= 0 && (samples & 1) == 0, "(nSamps & 1) == 0") &&
           QJ_CHECK(kModule, pLeft != nullptr && pRight != nullptr && pStereo != nullptr, "pLeft && pRight && pStereo");
}

// Holds the monitor's semaphore, when it has one, for one call. A take that fails goes on
// unlocked and is not released.
class MonitorLock {
public:
    explicit MonitorLock(const QJPCMUTIL_RateMonitor_t* pMon) : sema_(pMon->mutexId)
    {
        // Clearing the handle makes the destructor skip the post; posting a semaphore that was not
        // taken could let two callers in at once.
        if (sema_ != nullptr && !QJOSAL_SemaPend(sema_, QJOSAL_INFINITE)) {
            sema_ = nullptr;
        }
    }
    ~MonitorLock()
    {
        if (sema_ != nullptr) {
            QJ_CHECK(kModule, QJOSAL_SemaPost(sema_), "QJOSAL_SemaPost(pMon->mutexId)");
        }
    }
    MonitorLock(const MonitorLock&) = delete;
    MonitorLock& operator=(const MonitorLock&) = delete;

private:
    // The monitor's lock, when its owner gave one: the monitor's counts, for one operation.
    QJOSAL_SemaHandle_t sema_;
};

// Caps what may be granted at once to the backlog window; the rest is written off.
uint32_t grant(QJPCMUTIL_RateMonitor_t* pMon, int32_t available)
{
    // Needs the caller to hold the monitor's lock. With 50 blocks due, 10 sent and a cap of 20,
    // the 40 available shrink to 20 and blocksSent jumps to 30, so the other 20 are not offered
    // later.
    if (available > static_cast<int32_t>(pMon->maxBlocks)) {
        pMon->blocksSent = pMon->blocksToSend - pMon->maxBlocks;
        return pMon->maxBlocks;
    }
    return static_cast<uint32_t>(available);
}

// Leaves the block counts and the accumulator alone. The accumulator holds words in Q16, so a
// part-filled block stays meaningful at the new rate. backlogMs must be set before this runs.
void setProperties(QJPCMUTIL_RateMonitor_t* pMon, uint32_t wordsPerSec, uint32_t wordsPerBlock)
{
    const float perMs = static_cast<float>(wordsPerSec) * 65536.0f;
    pMon->wordsPerMsQ16 = static_cast<uint32_t>(static_cast<double>(perMs) / 1000.0 + 0.5);
    pMon->wordsPerBlock = wordsPerBlock;
    pMon->maxBlocks = 0;
    // A rate that rounds to zero would be a zero divisor below; the cap then stays 0 and nothing
    // is granted.
    if (pMon->wordsPerMsQ16 != 0) {
        const float blockMs = static_cast<float>(wordsPerBlock) * 65536.0f / static_cast<float>(pMon->wordsPerMsQ16);
        // At 48000 words a second, a block of 480 words lasts 10 ms, so a 200 ms window allows 20
        // waiting blocks.
        pMon->maxBlocks = static_cast<uint32_t>(static_cast<float>(pMon->backlogMs) / blockMs);
    }
    QJA_LOG(QJLOG_LEVEL_INFO, kModule, "kBPS=%d, wordsPerBlock=%d",
            static_cast<int>((pMon->wordsPerMsQ16 >> 16) * 1000), static_cast<int>(wordsPerBlock));
}

} // namespace

// C linkage inside the namespace: the exported names, with the helpers above in reach.
extern "C" {

QJ_API void QJPCMUTIL_OverlapAndAdd(const int16_t* pFadeOut, const int16_t* pFadeIn, int16_t* pOut, uint32_t count)
{
    uint32_t step = 0;
    if (!rampCount(count, &step)) {
        return;
    }
    uint32_t acc = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t w = weight(acc);
        // The two weights add up to 16384 at every step, so equal inputs come through unchanged.
        // The added 8192 rounds to nearest.
        pOut[i] = saturate((pFadeIn[i] * w + pFadeOut[i] * (16384 - w) + 8192) >> 14);
        acc += step;
    }
}

QJ_API void QJPCMUTIL_FadeOut(const int16_t* pIn, int16_t* pOut, uint32_t count)
{
    fade(pIn, pOut, count, false);
}

QJ_API void QJPCMUTIL_FadeIn(const int16_t* pIn, int16_t* pOut, uint32_t count)
{
    fade(pIn, pOut, count, true);
}

QJ_API void QJPCMUTIL_ScaleVolume(uint16_t curGainQ10, uint16_t targetGainQ10, const int16_t* pIn, int16_t* pOut,
                           uint32_t count)
{
    if (curGainQ10 == 1024 && targetGainQ10 == 1024) {
        return;
    }
    if (count == 0 || pIn == nullptr || pOut == nullptr) {
        return;
    }
    int32_t delta = 0;
    if (curGainQ10 != targetGainQ10) {
        // The ramp runs in Q14 for finer steps: 1024 to 0 over 4 samples gives -4096 a sample.
        // Division cuts toward zero, so the last gain lands on the target or short of it, not past
        // it.
        delta = (targetGainQ10 * 16 - curGainQ10 * 16) / static_cast<int32_t>(count);
    }
    if (delta != 0) {
        // Starting one step in lets the last sample reach the end of the ramp. The gains in that
        // example are 768, 512, 256 and 0.
        int32_t g = curGainQ10 * 16 + delta;
        for (uint32_t i = 0; i < count; ++i) {
            pOut[i] = saturate(((g >> 4) * pIn[i] + 512) >> 10);
            g += delta;
        }
        return;
    }
    // Also reached when the gains differ too little for the length: 1000 to 1001 over 480 samples
    // has a step of 16 / 480 = 0, so the current gain holds throughout.
    for (uint32_t i = 0; i < count; ++i) {
        pOut[i] = saturate((pIn[i] * curGainQ10 + 512) >> 10);
    }
}

QJ_API int32_t QJLOG2(uint64_t value)
{
    if (value == 0) {
        return -1;
    }
    int32_t position = 0;
    for (int32_t shift = 32; shift > 0; shift /= 2) {
        // Halves the search for the highest set bit. For 1000, the shift of 8 leaves 3 and the
        // shift of 1 leaves 1, so the result is 8 + 1 = 9.
        if ((value >> shift) != 0) {
            value >>= shift;
            position += shift;
        }
    }
    return position;
}

QJ_API int32_t QJCEIL(float value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // The cast cuts toward zero, which already rounds negative values up: -2.3 stays at -2, while
    // 2.3 becomes 2 and then gets the added 1.
    const auto t = static_cast<int32_t>(value);
    return value - static_cast<float>(t) > 0.0f ? t + 1 : t;
}

QJ_API void QJPCMUTIL_InterleaveMonoToStereo16(const int16_t* pMono, int16_t* pStereo, uint32_t frames)
{
    // From the last frame down, so the stereo output may lie over the mono input.
    for (uint32_t k = frames; k-- > 0;) {
        const int16_t sample = pMono[k];
        // Slots 2k and 2k + 1 are not below k, so with overlapping buffers they cover mono samples
        // that have already been read.
        pStereo[2 * k + 1] = sample;
        pStereo[2 * k] = sample;
    }
}

QJ_API void QJPCMUTIL_DeInterleaveStereoToMono16(const int16_t* pStereo, int16_t* pMono, uint32_t frames)
{
    for (uint32_t k = frames; k-- > 0;) {
        pMono[k] = static_cast<int16_t>((pStereo[2 * k] + pStereo[2 * k + 1]) / 2);
    }
}

// Averaging wins when both flags are set. For two samples of 20000 the sum is 40000: averaging
// gives 20000, clipping gives 32767, and with neither flag the low 16 bits are read as -25536.
QJ_API void QJPCMUTIL_DeInterleaveStereoToMono16Clipped(const int16_t* pStereo, int16_t* pMono, uint32_t frames,
                                                 int16_t average, int16_t clip)
{
    // Going upward lets pMono be the start of pStereo, since slot k is written after frame k has
    // been read.
    for (uint32_t k = 0; k < frames; ++k) {
        const int32_t sum = pStereo[2 * k] + pStereo[2 * k + 1];
        if (average != 0) {
            pMono[k] = static_cast<int16_t>((sum + 1) / 2);
        } else if (clip != 0) {
            pMono[k] = saturate(sum);
        } else {
            pMono[k] = static_cast<int16_t>(static_cast<uint16_t>(sum & 0xFFFF));
        }
    }
}

QJ_API void QJPCMUTIL_DeInterleaveStereoCh0ToMono16(const int16_t* pStereo, int16_t* pMono, uint32_t frames)
{
    for (uint32_t k = 0; k < frames; ++k) {
        pMono[k] = pStereo[2 * k];
    }
}

QJ_API void QJPCMUTIL_InterleaveStereoToStereo16(const int16_t* pLeft, const int16_t* pRight, int16_t* pStereo,
                                          int32_t samples)
{
    if (!stereoSplitArgsValid(samples, pLeft, pRight, pStereo)) {
        return;
    }
    // From the last frame down, so the output may be the left-channel buffer itself.
    for (int32_t k = samples / 2; k-- > 0;) {
        // Read before the writes because in frame 0 slot 0 is also pRight[0] when the output lies
        // over the right-channel buffer.
        const int16_t right = pRight[k];
        pStereo[2 * k] = pLeft[k];
        pStereo[2 * k + 1] = right;
    }
}

QJ_API void QJPCMUTIL_DeinterleaveStereoToStereo16(const int16_t* pStereo, int16_t* pLeft, int16_t* pRight,
                                            int32_t samples)
{
    if (!stereoSplitArgsValid(samples, pLeft, pRight, pStereo)) {
        return;
    }
    for (int32_t k = samples / 2; k-- > 0;) {
        const int16_t left = pStereo[2 * k];
        const int16_t right = pStereo[2 * k + 1];
        pLeft[k] = left;
        pRight[k] = right;
    }
}

QJ_API void QJPCMUTIL_EndianSwapperInit(QJPCMUTIL_EndianSwapper_t* pState)
{
    if (pState == nullptr) {
        return;
    }
    memset(pState, 0, sizeof(*pState));
    pState->energyBudget = kEnergyBudget;
}

QJ_API void QJPCMUTIL_EndianCheckAndFix(QJPCMUTIL_EndianSwapper_t* pState, uint8_t* pOut, const uint8_t* pIn,
                                 uint32_t dataLen)
{
    if (!QJ_CHECK(kModule, (dataLen & 1u) == 0, "(dataLen & 1) == 0") ||
        !QJ_CHECK(kModule, pState != nullptr && pOut != nullptr && pIn != nullptr, "pState && pOut && pIn")) {
        return;
    }
    if (dataLen == 0) {
        return;
    }
    if (pState->decided == 0) {
        uint32_t even = 0;
        uint32_t odd = 0;
        for (uint32_t i = 0; i < dataLen; i += 2) {
            // Read as signed, the high byte 0xFF of a small negative sample is -1 and adds 1, not
            // 65025.
            const int32_t lo = static_cast<int8_t>(pIn[i]);
            const int32_t hi = static_cast<int8_t>(pIn[i + 1]);
            even += static_cast<uint32_t>(lo * lo);
            odd += static_cast<uint32_t>(hi * hi);
        }
        pState->energyEven += even;
        pState->energyOdd += odd;
        pState->energyBudget = static_cast<int32_t>(static_cast<uint32_t>(pState->energyBudget) - (even + odd));
        // Little-endian PCM has its low bytes at even offsets, and in quiet audio they carry more
        // energy than the high ones. A sample of 100 adds 10000 to the even side; stored high byte
        // first, it adds 10000 to the odd side and turns swapping on. A tie leaves it off.
        pState->swapActive = pState->energyEven < pState->energyOdd ? 1 : 0;
        pState->samplesSeen += dataLen / 2;
        // Silence costs nothing, so a stream of zeros stays undecided. Once decided, swapActive is
        // frozen until the state is initialised again.
        if (pState->energyBudget < 0) {
            pState->decided = 1;
            if (pState->swapActive != 0) {
                QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "iA USB Endian swap workaround is active");
            }
        }
    }
    if (pState->swapActive != 0) {
        for (uint32_t i = 0; i < dataLen; i += 2) {
            // Saved first so that pOut may be the same buffer as pIn.
            const uint8_t lo = pIn[i];
            pOut[i] = pIn[i + 1];
            pOut[i + 1] = lo;
        }
    } else if (pOut != pIn) {
        memmove(pOut, pIn, dataLen);
    }
}

QJ_API void QJPCMUTIL_RateMonitorInit(QJPCMUTIL_RateMonitor_t* pMon, uint32_t initialBlocks, uint32_t wordsPerSec,
                               uint32_t wordsPerBlock, uint32_t windowMs, QJOSAL_SemaHandle_t mutexId)
{
    if (pMon == nullptr) {
        return;
    }
    // A monitor without a block size could never form a block; it is refused and left disabled
    // with nothing to grant.
    if (!QJ_CHECK(kModule, wordsPerBlock != 0, "wordsPerBlock != 0")) {
        memset(pMon, 0, sizeof(*pMon));
        pMon->disabled = 1;
        return;
    }
    pMon->blocksToSend = initialBlocks;
    pMon->blocksSent = 0;
    pMon->lastPollMs = 0;
    pMon->rateAccum = 0;
    pMon->mutexId = mutexId;
    pMon->firstPoll = 1;
    pMon->backlogMs = windowMs != 0 ? windowMs : kDefaultWindowMs;
    pMon->watchdogMs = pMon->backlogMs;
    pMon->lastActivityMs = 0;
    pMon->activitySeen = 0;
    pMon->disabled = 1;
    // Comes last because it locks through mutexId and reads backlogMs, both set above.
    QJPCMUTIL_RateMonitorChangeProperties(pMon, wordsPerSec, wordsPerBlock);
}

QJ_API void QJPCMUTIL_RateMonitorChangeProperties(QJPCMUTIL_RateMonitor_t* pMon, uint32_t wordsPerSec, uint32_t wordsPerBlock)
{
    if (pMon == nullptr || !QJ_CHECK(kModule, wordsPerBlock != 0, "wordsPerBlock != 0")) {
        return;
    }
    MonitorLock lock(pMon);
    setProperties(pMon, wordsPerSec, wordsPerBlock);
}

QJ_API uint32_t QJPCMUTIL_RateMonitorPoll(QJPCMUTIL_RateMonitor_t* pMon, uint32_t nowMs)
{
    if (pMon == nullptr || pMon->wordsPerBlock == 0) {
        return 0;
    }
    MonitorLock lock(pMon);
    const uint32_t prev = pMon->lastPollMs;
    // Updated even while disabled, so paused time that was polled through is not credited after
    // re-enabling.
    pMon->lastPollMs = nowMs;
    if (pMon->firstPoll != 0) {
        pMon->firstPoll = 0;
        return 0;
    }
    bool accrue = pMon->disabled == 0;
    if (pMon->activitySeen != 0) {
        pMon->lastActivityMs = nowMs;
        pMon->activitySeen = 0;
    } else if (pMon->watchdogMs != 0 && pMon->disabled == 0 &&
               static_cast<int32_t>(pMon->watchdogMs) <= static_cast<int32_t>(nowMs - pMon->lastActivityMs)) {
        pMon->disabled = 1;
        QJA_LOG(QJLOG_LEVEL_INFO, kModule, "Rate monitor disabled.");
        accrue = false;
    }
    if (!accrue) {
        pMon->lastActivityMs = nowMs - 1 - pMon->watchdogMs;
        pMon->blocksToSend = 0;
        pMon->blocksSent = 0;
        pMon->rateAccum = 0;
        return grant(pMon, 0);
    }
    pMon->rateAccum += (nowMs - prev) * pMon->wordsPerMsQ16;
    // Widened first: in 32 bits a block of 65536 words would shift to 0 and the loop below would
    // not end.
    const uint64_t blockQ16 = static_cast<uint64_t>(pMon->wordsPerBlock) << 16;
    // At 48 words a millisecond, 25 ms adds 1200 words: two blocks of 480, with 240 words carried
    // to the next poll.
    while (pMon->rateAccum >= blockQ16) {
        pMon->rateAccum -= static_cast<uint32_t>(blockQ16);
        ++pMon->blocksToSend;
    }
    const auto available = static_cast<int32_t>(pMon->blocksToSend - pMon->blocksSent);
    if (available < 0) {
        QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "blocksSent > blocksToSend!");
        pMon->blocksSent = pMon->blocksToSend;
        return 0;
    }
    return grant(pMon, available);
}

// Records blocks as sent and returns what may still go out. A report above the credit is cut to
// it: 5 reported with 3 pending counts as 3.
QJ_API uint32_t QJPCMUTIL_RateMonitorIncBlocksSent(QJPCMUTIL_RateMonitor_t* pMon, int32_t blocks)
{
    if (pMon == nullptr) {
        return 0;
    }
    MonitorLock lock(pMon);
    const auto pending = static_cast<int32_t>(pMon->blocksToSend - pMon->blocksSent);
    const int32_t take = blocks < pending ? blocks : pending;
    pMon->blocksSent += static_cast<uint32_t>(take);
    const int32_t rest = pending - take;
    uint32_t result = 0;
    if (rest < 0) {
        QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "blocksSent > blocksToSend!");
        pMon->blocksSent = pMon->blocksToSend;
    } else {
        result = grant(pMon, rest);
    }
    return pMon->disabled != 0 ? 0 : result;
}

QJ_API float QJPCMUTIL_RateMonitorGetBlockPeriodMs(QJPCMUTIL_RateMonitor_t* pMon)
{
    if (pMon == nullptr || pMon->wordsPerMsQ16 == 0) {
        return 0.0f;
    }
    return 65536.0f / static_cast<float>(pMon->wordsPerMsQ16) * static_cast<float>(pMon->wordsPerBlock);
}

QJ_API void QJPCMUTIL_RateMonitorResetActivityWatchdog(QJPCMUTIL_RateMonitor_t* pMon)
{
    if (pMon == nullptr) {
        return;
    }
    MonitorLock lock(pMon);
    // The next poll turns this flag into a time stamp, as no clock value is passed in here.
    pMon->activitySeen = 1;
    if (pMon->disabled != 0) {
        pMon->disabled = 0;
        QJA_LOG(QJLOG_LEVEL_INFO, kModule, "Rate monitor re-enabled.");
        // Drops any leftover credit, so sending restarts from what later polls accrue.
        pMon->blocksSent = pMon->blocksToSend;
    }
}

} // extern "C"

} // namespace quenta::pcmutils
