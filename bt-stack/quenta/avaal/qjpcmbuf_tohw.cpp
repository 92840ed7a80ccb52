// PCM buffer manager, Bluetooth-to-hardware side: decoded audio that the stream layer writes into
// "WrToHwQ" and the application reads.

#include "quenta/base/qjaudiolog.h"
#include "quenta/avaal/qjpcm_q_internal.h"
#include "quenta/avaal/qjpcmbuf_internal.h"
#include "quenta/base/qjcheck.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quenta::pcmbuf {
namespace {

constexpr uint8_t kToHwModule = audio::kModPcmBufToHw;
constexpr uint32_t kMediaChunkFrames = 4096;

void toHwQueueParams(const QJPCMBUF_StreamSetup_t& setup, uint32_t source, float volume, QJPCMQ_InitParams_t* q)
{
    sizeQueue(setup.nomReadLatencyMs, setup.maxReadLatencyMs, volume, q);
    if (source == QJPCM_SOURCE_MEDIA) {
        q->maxChunkFrames = kMediaChunkFrames;
    }
}

// A read's result: while open, short reads are errors; once closed the application drains what
// is left and is told BUSY when the queue runs short.
uint32_t readResult(JitBuf* s, bool full)
{
    if (isOpen(s)) {
        return full ? QJSTATUS_OK : QJSTATUS_ERROR;
    }
    return full && QJPCMQ_GetState(&s->queue) == 1 ? QJSTATUS_OK : QJSTATUS_BUSY;
}

// The waiting readers' lock and their wake. Made on first use and never destroyed: the stream
// layer's writes and closes may come after the last de-initialisation.
std::mutex& readersMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::condition_variable& readersWake()
{
    static auto* wake = new std::condition_variable;
    return *wake;
}

// Readers inside the wait. Every block the stream layer writes would otherwise take the readers'
// lock and wake nobody: a reader counts itself before it first looks at a queue, and it looks
// under the queue's lock, so a write whose samples it did not see took that lock after the reader
// gave it back and finds it counted. The queue's lock orders the count and the look, so the count
// needs no ordering of its own. Constant-initialised and never destroyed: the stream layer's
// writes may come after the last de-initialisation.
std::atomic<unsigned> waitingReaders{0};

class CountedWait {
public:
    CountedWait() { waitingReaders.fetch_add(1, std::memory_order_relaxed); }
    ~CountedWait() { waitingReaders.fetch_sub(1, std::memory_order_relaxed); }
    CountedWait(const CountedWait&) = delete;
    CountedWait& operator=(const CountedWait&) = delete;
};

} // namespace

void wakeReaders()
{
    // Taken once between the change and the wake, so that a reader that found nothing to read
    // and is about to sleep misses no change.
    { std::lock_guard<std::mutex> passed(readersMutex()); }
    readersWake().notify_all();
}

const DirectionTraits kToHwTraits{0,
                                  "WrToHwQ",
                                  &toHwQueueParams,
                                  "Out of BT->HW PCMBUF streams!",
                                  "Closing BtToHw stream id 0x%x",
                                  "Destroying BtToHw stream 0x%X, thisId 0x%x",
                                  "Destroying BtToHw stream id 0x%X",
                                  kToHwModule};

uint32_t qjpcmbuf_BtToHwEventCb(uint64_t owner, uint32_t event, void* params)
{
    if (event == QJPCMEVT_WR_TO_HW_STREAM_OPEN) {
        QJA_LOG(QJLOG_LEVEL_INFO, kToHwModule, "QJPCMEVT_WR_TO_HW_STREAM_OPEN");
        return handleOpen(&qjpcm_buf.btToHw, owner, static_cast<const QJPCM_EventParams_t*>(params));
    }
    QJA_LOG(QJLOG_LEVEL_INFO, kToHwModule, "QJPCMEVT_WR_TO_HW_STREAM_CLOSE");
    const auto* data = static_cast<const QJPCM_EventData_t*>(params);
    // The close record of this direction points at the slot that holds the stream.
    const auto* slot = reinterpret_cast<const uintptr_t*>(data->handle);
    auto* s = reinterpret_cast<JitBuf*>(slot != nullptr ? __atomic_load_n(slot, __ATOMIC_ACQUIRE) : 0);
    return handleClose(&qjpcm_buf.btToHw, s, data->evtSrc);
}

void qjpcmbuf_WriteToHwCb(uintptr_t stream, QJPCM_PcmBuffer_t* pData, uint32_t nBufs)
{
    JitBuf* s = validStream(reinterpret_cast<QJPCMBUF_Handle_t>(stream));
    if (s == nullptr || !isOpen(s) || pData == nullptr) {
        return;
    }
    QJ_CHECK(kToHwModule, nBufs == 1, "nBufs == 1");
    pcmq::writeSamples(&s->queue, pData->pSampBuf, pData->nSamps);
    if (waitingReaders.load(std::memory_order_relaxed) != 0) {
        wakeReaders();
    }
}

extern "C" {

QJ_API uint32_t QJPCMBUF_Read(QJPCMBUF_Handle_t stream, int16_t* const* ppBufs, uint32_t nBufs, uint32_t* pFrames)
{
    JitBuf* s = validStream(stream);
    if (s == nullptr || s->pMgr != &qjpcm_buf.btToHw || ppBufs == nullptr || pFrames == nullptr || nBufs == 0) {
        return kInvalid;
    }
    const uint32_t asked = *pFrames;
    *pFrames = QJPCMQ_ReadFrames(&s->queue, ppBufs, nBufs, asked);
    return readResult(s, *pFrames == asked);
}

QJ_API uint32_t QJPCMBUF_ReadStereo(QJPCMBUF_Handle_t stream, int16_t* pLeft, int16_t* pRight, uint32_t* pFrames)
{
    int16_t* bufs[2] = {pLeft, pRight};
    return QJPCMBUF_Read(stream, pLeft != nullptr ? bufs : nullptr, pRight != nullptr ? 2 : 1, pFrames);
}

QJ_API uint32_t QJPCMBUF_ReadInterleaved(QJPCMBUF_Handle_t stream, int16_t* pSamples, uint32_t* pCount)
{
    JitBuf* s = validStream(stream);
    if (s == nullptr || s->pMgr != &qjpcm_buf.btToHw || pSamples == nullptr || pCount == nullptr) {
        return kInvalid;
    }
    const uint32_t asked = *pCount;
    *pCount = pcmq::readSamples(&s->queue, pSamples, asked);
    return readResult(s, *pCount == asked);
}

QJ_API QJSTATUS_t QJPCMBUF_WaitReadSampsReady(QJPCMBUF_Handle_t stream, uint32_t count, uint32_t timeoutMs,
                                              uint32_t* pReady)
{
    if (pReady == nullptr) {
        return QJSTATUS_ERROR;
    }
    *pReady = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool waited = false;
    std::unique_lock<std::mutex> lock(readersMutex());
    const CountedWait counted;
    for (;;) {
        // Looked up again at every wake: the handle is refused from its destruction on, and the
        // record is freed only a second after it.
        JitBuf* s = validStream(stream);
        if (s == nullptr || s->pMgr != &qjpcm_buf.btToHw) {
            return waited ? QJSTATUS_BUSY : QJSTATUS_ERROR;
        }
        *pReady = QJPCMQ_GetReadSampsReady(&s->queue);
        if (*pReady >= count) {
            return QJSTATUS_OK;
        }
        if (!isOpen(s)) {
            return QJSTATUS_BUSY;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return QJSTATUS_NO_ACTION;
        }
        readersWake().wait_until(lock, deadline);
        waited = true;
    }
}

} // extern "C"

} // namespace quenta::pcmbuf
