// PCM buffer manager, hardware-to-Bluetooth side: captured audio that the application writes
// into "WrToBtQ" and the stream layer reads when it sends.

#include "quenta/base/qjaudiolog.h"
#include "quenta/avaal/qjpcm_q_internal.h"
#include "quenta/avaal/qjpcmbuf_internal.h"
#include "quenta/base/qjcheck.h"

namespace quenta::pcmbuf {
namespace {

constexpr uint8_t kToBtModule = audio::kModPcmBufToBt;

void toBtQueueParams(const QJPCMBUF_StreamSetup_t& setup, uint32_t, float volume, QJPCMQ_InitParams_t* q)
{
    sizeQueue(setup.nomWriteLatencyMs, setup.maxWriteLatencyMs, volume, q);
    q->overlapMs = 1;
    // The millisecond value taken as a frame count, as the capture path always has.
    q->maxChunkFrames = q->bufSizeMs / 2;
}

uint32_t writeResult(uint32_t taken, uint32_t asked)
{
    return taken == asked ? QJSTATUS_OK : QJSTATUS_NO_ACTION;
}

// The record of a writable stream, or null; a closed stream answers BUSY with nothing taken.
JitBuf* writable(QJPCMBUF_Handle_t stream, uint32_t* pCount, uint32_t* result)
{
    JitBuf* s = validStream(stream);
    if (s == nullptr || s->pMgr != &qjpcm_buf.hwToBt || pCount == nullptr) {
        *result = kInvalid;
        return nullptr;
    }
    if (!isOpen(s)) {
        *pCount = 0;
        *result = QJSTATUS_BUSY;
        return nullptr;
    }
    return s;
}

} // namespace

const DirectionTraits kToBtTraits{1,
                                  "WrToBtQ",
                                  &toBtQueueParams,
                                  "Out of HW->BT PCMBUF streams!",
                                  "Closing HwToBt stream id 0x%x",
                                  "Destroying HwToBt stream id 0x%x",
                                  "Destroying HwToBt stream id 0x%x",
                                  kToBtModule};

uint32_t qjpcmbuf_HwToBtEventCb(uint64_t owner, uint32_t event, void* params)
{
    if (event == QJPCMEVT_WR_TO_BT_STREAM_OPEN) {
        QJA_LOG(QJLOG_LEVEL_INFO, kToBtModule, "QJPCMEVT_WR_TO_BT_STREAM_OPEN");
        const auto* open = static_cast<const QJPCM_EventParams_t*>(params);
        QJA_LOG(QJLOG_LEVEL_INFO, kToBtModule, "Initializing HwToBt stream id 0x%x",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(open->stream)));
        return handleOpen(&qjpcm_buf.hwToBt, owner, open);
    }
    QJA_LOG(QJLOG_LEVEL_INFO, kToBtModule, "QJPCMEVT_WR_TO_BT_STREAM_CLOSE");
    const auto* data = static_cast<const QJPCM_EventData_t*>(params);
    return handleClose(&qjpcm_buf.hwToBt, reinterpret_cast<JitBuf*>(data->handle), data->evtSrc);
}

void qjpcmbuf_WriteToBtCb(uintptr_t stream, QJPCM_PcmBuffer_t* pData, uint32_t nBufs)
{
    JitBuf* s = validStream(reinterpret_cast<QJPCMBUF_Handle_t>(stream));
    if (s == nullptr || !isOpen(s) || pData == nullptr || pData->pSampBuf == nullptr) {
        return;
    }
    QJ_CHECK(kToBtModule, nBufs == 1, "nBufs == 1");
    pcmq::readSamples(&s->queue, pData->pSampBuf, pData->nSamps);
}

extern "C" {

QJ_API uint32_t QJPCMBUF_Write(QJPCMBUF_Handle_t stream, const int16_t* const* ppBufs, uint32_t nBufs, uint32_t* pFrames)
{
    uint32_t result = kInvalid;
    if (ppBufs == nullptr || nBufs == 0) {
        return kInvalid;
    }
    JitBuf* s = writable(stream, pFrames, &result);
    if (s == nullptr) {
        return result;
    }
    const uint32_t asked = *pFrames;
    *pFrames = QJPCMQ_WriteFrames(&s->queue, ppBufs, nBufs, asked);
    return writeResult(*pFrames, asked);
}

QJ_API uint32_t QJPCMBUF_WriteStereo(QJPCMBUF_Handle_t stream, const int16_t* pLeft, const int16_t* pRight,
                              uint32_t* pFrames)
{
    const int16_t* bufs[2] = {pLeft, pRight};
    return QJPCMBUF_Write(stream, pLeft != nullptr ? bufs : nullptr, pRight != nullptr ? 2 : 1, pFrames);
}

QJ_API uint32_t QJPCMBUF_WriteInterleaved(QJPCMBUF_Handle_t stream, const int16_t* pSamples, uint32_t* pCount)
{
    uint32_t result = kInvalid;
    if (pSamples == nullptr) {
        return kInvalid;
    }
    JitBuf* s = writable(stream, pCount, &result);
    if (s == nullptr) {
        return result;
    }
    const uint32_t asked = *pCount;
    *pCount = pcmq::writeSamples(&s->queue, pSamples, asked);
    return writeResult(*pCount, asked);
}

} // extern "C"

} // namespace quenta::pcmbuf
