// PCM buffer manager, Bluetooth-to-hardware side: decoded audio that the stream layer writes into
// "WrToHwQ" and the application reads.

#include "quenta/base/qjaudiolog.h"
#include "quenta/avaal/qjpcm_q_internal.h"
#include "quenta/avaal/qjpcmbuf_internal.h"
#include "quenta/base/qjcheck.h"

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

} // namespace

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
        QJA_LOG(6, kToHwModule, "QJPCMEVT_WR_TO_HW_STREAM_OPEN");
        return handleOpen(&qjpcm_buf.btToHw, owner, static_cast<const QJPCM_EventParams_t*>(params));
    }
    QJA_LOG(6, kToHwModule, "QJPCMEVT_WR_TO_HW_STREAM_CLOSE");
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

} // extern "C"

} // namespace quenta::pcmbuf
