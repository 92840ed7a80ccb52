// PCM buffer manager: initialisation, the per-source settings, the stream records' life from the
// stream layer's open event to the application's destroy, and the volume.

#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjworker.h>

#include "quenta/base/qjaudiolog.h"
#include "quenta/avaal/qjowner.h"
#include "quenta/avaal/qjpcmbuf_internal.h"
#include "quenta/base/qjcheck.h"

#include <cstring>

namespace quenta::pcmbuf {

Module qjpcm_buf;

namespace {

constexpr uint8_t kModule = audio::kModPcmBuf;
constexpr uint32_t kDestroyDelayMs = 1000;

// Guards the count of starts and the buffers' creation; taken by the threads that start and stop the buffer
// manager.
std::mutex initMutex;

uint32_t ignoreEvent(void*, uint32_t, const QJPCMBUF_StreamEvent_t*)
{
    return 0;
}

const QJPCMBUF_StreamSetup_t qjpcmbuf_DefaultStreamSetup{65, 120, 65, 120, &ignoreEvent, 0};

void clearSlot(JitBuf* s)
{
    if (s->pSlot != nullptr) {
        __atomic_store_n(s->pSlot, 0, __ATOMIC_RELEASE);
        s->pSlot = nullptr;
    }
}

void setOpen(JitBuf* s, uint16_t open)
{
    __atomic_store_n(&s->openedByQuenta, open, __ATOMIC_RELEASE);
}

void setThisId(JitBuf* s, JitBuf* value)
{
    __atomic_store_n(&s->thisId, value, __ATOMIC_RELEASE);
}

void tellApplication(const JitBuf* s, uint32_t event, uint32_t nCh, uint32_t fs)
{
    const uint32_t source = s->eventSource;
    QJPCMBUF_StreamEvent_t record;
    memset(&record, 0, sizeof(record));
    record.owner = s->owner;
    record.eventSource = source;
    record.stream = const_cast<JitBuf*>(s);
    record.toBluetooth = s->pMgr->traits->toBluetooth;
    record.nCh = nCh;
    record.fs = fs;
    qjpcm_buf.setups[source].eventCb(qjpcm_buf.contexts[source], event, &record);
}

// Closes the stream for the application: the reader drains what is left and then reads short
// instead of replaying.
void close(JitBuf* s, bool notify)
{
    const Direction* dir = s->pMgr;
    QJA_LOG(QJLOG_LEVEL_INFO, dir->traits->module, dir->traits->closing,
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(s)));
    if (dir->traits->toBluetooth == 0) {
        QJPCMQ_SetMode(&s->queue, 0, 0);
    }
    setOpen(s, 0);
    wakeReaders();
    if (notify && qjpcm_buf.setups[s->eventSource].eventCb != nullptr) {
        QJA_LOG(QJLOG_LEVEL_INFO, dir->traits->module, "Callback for Event Closed");
        tellApplication(s, QJPCMBUF_EVENT_STREAM_CLOSED, 0, 0);
    }
}

void freeRecord(JitBuf* s)
{
    if (s->queue.pBuf != nullptr || s->queue.mutex != nullptr) {
        QJPCMQ_Delete(&s->queue);
    }
    QJA_LOG(QJLOG_LEVEL_DEBUG, kModule, "(Free) pStream: 0x%X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(s)));
    QJOSAL_Free(s);
}

// At tear-down and after a failed open: the record goes at once; the caller has unlinked it or
// never linked it.
void destroyNow(JitBuf* s)
{
    std::lock_guard<std::recursive_mutex> lock(ctrlMutex());
    clearSlot(s);
    freeRecord(s);
}

Boolean destroyJob(void* param)
{
    auto* s = static_cast<JitBuf*>(param);
    std::lock_guard<std::recursive_mutex> lock(ctrlMutex());
    Direction* dir = nullptr;
    for (Direction* d : {&qjpcm_buf.btToHw, &qjpcm_buf.hwToBt}) {
        if (QJSLL_NodeIsListed(&d->activeStreamsList, &s->listNode)) {
            dir = d;
        }
    }
    if (dir == nullptr) {
        QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "Stream no longer listed, no action to destroy stream");
        return FALSE;
    }
    QJA_LOG(QJLOG_LEVEL_INFO, dir->traits->module, dir->traits->destroyingJob,
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(s)));
    QJSLL_NodeUnlist(&dir->activeStreamsList, &s->listNode);
    clearSlot(s);
    QJJOBQ_DeInitAllocator(&s->deleteJobAlloc, FALSE);
    freeRecord(s);
    return FALSE;
}

void tearDown(Direction* dir)
{
    for (;;) {
        JitBuf* s = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(ctrlMutex());
            s = reinterpret_cast<JitBuf*>(QJSLL_PopFront(&dir->activeStreamsList));
        }
        if (s == nullptr) {
            return;
        }
        QJJOBQ_DeInitAllocator(&s->deleteJobAlloc, TRUE);
        std::lock_guard<std::recursive_mutex> lock(ctrlMutex());
        setThisId(s, nullptr);
        if (isOpen(s)) {
            close(s, false);
        }
        destroyNow(s);
    }
}

void setUpDirection(Direction* dir, const DirectionTraits* traits)
{
    QJSLL_Init(&dir->activeStreamsList);
    dir->volume = 1.0f;
    dir->traits = traits;
}

uint32_t qjpcmbuf_EventCb(uint64_t owner, void* context, uint32_t event, void* params)
{
    QJ_CHECK(kModule, context == &qjpcm_buf, "context == &qjpcm_buf");
    switch (event) {
    case QJPCMEVT_WR_TO_BT_STREAM_OPEN:
    case QJPCMEVT_WR_TO_BT_STREAM_CLOSE:
        return qjpcmbuf_HwToBtEventCb(owner, event, params);
    case QJPCMEVT_WR_TO_HW_STREAM_OPEN:
    case QJPCMEVT_WR_TO_HW_STREAM_CLOSE:
        return qjpcmbuf_BtToHwEventCb(owner, event, params);
    default:
        return 1;
    }
}

void qjpcmbuf_VolumeCb(uintptr_t stream, uint16_t volume)
{
    if (qjpcm_buf.volumeHook != nullptr) {
        qjpcm_buf.volumeHook(qjpcm_buf.volumeHookContext, volume, &qjpcm_buf);
        return;
    }
    JitBuf* s = validStream(reinterpret_cast<QJPCMBUF_Handle_t>(stream));
    if (s == nullptr || !isOpen(s)) {
        return;
    }
    float v = static_cast<float>(volume) / 1024.0f;
    if (v <= 0.05f) {
        v = 0.0f;
    } else if (v >= 0.95f) {
        v = 1.0f;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(ctrlMutex());
        qjpcm_buf.btToHw.volume = v;
    }
    QJPCMQ_SetTargetVolume(&s->queue, 10, v);
}

} // namespace

// The control lock: the buffer manager's streams and their state; taken by the application's
// threads, the stream layer's calls and the deletion jobs.
std::recursive_mutex& ctrlMutex()
{
    // Made on first use, never destroyed before the process ends.
    static std::recursive_mutex mutex;
    return mutex;
}

JitBuf* validStream(QJPCMBUF_Handle_t handle)
{
    auto* s = static_cast<JitBuf*>(handle);
    if (s == nullptr || __atomic_load_n(&s->thisId, __ATOMIC_ACQUIRE) != s) {
        return nullptr;
    }
    return s;
}

bool isOpen(const JitBuf* s)
{
    return __atomic_load_n(&s->openedByQuenta, __ATOMIC_ACQUIRE) != 0;
}

uint32_t handleOpen(Direction* dir, uint64_t ownerHandle, const QJPCM_EventParams_t* params)
{
    const DirectionTraits& traits = *dir->traits;
    auto* s = static_cast<JitBuf*>(QJOSAL_Malloc(sizeof(JitBuf)));
    if (s == nullptr) {
        QJA_LOG(QJLOG_LEVEL_WARNING, traits.module, "%s", traits.outOfStreams);
        return 1;
    }
    QJA_LOG(QJLOG_LEVEL_DEBUG, traits.module, "(Malloc) pStream: 0x%X",
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(s)));
    s->pMgr = dir;
    QJJOBQ_InitAllocator(&s->deleteJobAlloc, QJJOBQPRIO_LOW, s->deleteJobs, 1);
    const uint32_t source = params->evtSrc;
    if (!QJ_CHECK(traits.module, source <= QJPCM_SOURCE_MEDIA, "pcmSource <= 1")) {
        destroyNow(s);
        return 1;
    }
    QJPCMBUF_StreamSetup_t setup;
    float volume = 1.0f;
    {
        std::lock_guard<std::recursive_mutex> lock(ctrlMutex());
        setup = qjpcm_buf.setups[source];
        volume = dir->volume;
    }
    s->qjpcmStream = params->stream;
    s->eventSource = source;
    s->nCh = params->nCh;
    s->fs = params->fs;
    const uint32_t nomMs = traits.toBluetooth != 0 ? setup.nomWriteLatencyMs : setup.nomReadLatencyMs;
    const uint32_t maxMs = traits.toBluetooth != 0 ? setup.maxWriteLatencyMs : setup.maxReadLatencyMs;
    s->nomFrames = static_cast<uint32_t>(static_cast<uint64_t>(s->fs) * nomMs / 1000);
    s->maxFrames = static_cast<uint32_t>(static_cast<uint64_t>(s->fs) * maxMs / 1000);
    QJ_CHECK(traits.module, s->nomFrames <= s->maxFrames, "pStream->nomFrames <= pStream->maxFrames");
    QJPCMQ_InitParams_t q;
    QJPCMQ_GetCreationDefaults(&q);
    q.nCh = s->nCh;
    q.fs = s->fs;
    q.name = traits.queueName;
    q.latencyCheck = setup.latencyCheck;
    if (setup.latencyCheck != 0) {
        q.latencyDelayMs = 10000;
    }
    traits.queueParams(setup, source, volume, &q);
    if (!QJ_CHECK(traits.module, QJPCMQ_Create(&s->queue, &q), "QJPCMQ_Create()")) {
        QJA_LOG(QJLOG_LEVEL_ERROR, traits.module, "qjpcmbuf_InitNewWrToHwStream Failed");
        destroyNow(s);
        return 1;
    }
    // An open without an application callback is refused and the record given back at once: the
    // application would never learn the handle it should destroy.
    if (setup.eventCb == nullptr) {
        if (traits.toBluetooth == 0) {
            QJA_LOG(QJLOG_LEVEL_WARNING, traits.module, "No callback registered for PCM Event open");
        }
        destroyNow(s);
        return 1;
    }
    s->owner = audio::serviceIdOf(ownerHandle);
    {
        std::lock_guard<std::recursive_mutex> lock(ctrlMutex());
        s->pSlot = params->pAppHandle;
        __atomic_store_n(s->pSlot, reinterpret_cast<uintptr_t>(s), __ATOMIC_RELEASE);
        setOpen(s, 1);
        setThisId(s, s);
        QJSLL_NodeInit(&s->listNode);
        QJSLL_PushBack(&dir->activeStreamsList, &s->listNode);
    }
    tellApplication(s, QJPCMBUF_EVENT_STREAM_OPENED, s->nCh, s->fs);
    return 0;
}

void sizeQueue(uint32_t nomMs, uint32_t maxMs, float volume, QJPCMQ_InitParams_t* q)
{
    q->bufSizeMs = nomMs < 10 ? 10 : nomMs;
    q->maxBufSizeMs = maxMs < q->bufSizeMs ? q->bufSizeMs : maxMs;
    q->adjustStepMs = nomMs < 400 ? q->bufSizeMs / 4 : 100;
    q->volume = volume;
}

uint32_t handleClose(Direction* dir, JitBuf* s, uint32_t source)
{
    std::lock_guard<std::recursive_mutex> lock(ctrlMutex());
    s = validStream(s);
    if (s == nullptr || s->pMgr != dir) {
        return 0;
    }
    QJ_CHECK(dir->traits->module, s->eventSource == source, "pStream->eventSource == pcmSource");
    if (isOpen(s)) {
        close(s, true);
    }
    return 0;
}

} // namespace quenta::pcmbuf

namespace quenta::pcmbuf {

extern "C" {

QJ_API QJSTATUS_t QJPCMBUF_InitEx(QJPCMBUF_VolumeHook_t volumeHook, void* context)
{
    QJA_LOG(QJLOG_LEVEL_INFO, kModule, ">> QJPCMBUF_InitEx()");
    QJOSAL_Init();
    std::lock_guard<std::mutex> init(initMutex);
    if (++qjpcm_buf.qjpcmbuf_init != 1) {
        return QJSTATUS_OK;
    }
    QJA_LOG(QJLOG_LEVEL_INFO, kModule, "Initializing pcmbuf");
    std::lock_guard<std::recursive_mutex> lock(ctrlMutex());
    memset(&qjpcm_buf, 0, sizeof(qjpcm_buf));
    qjpcm_buf.qjpcmbuf_init = 1;
    qjpcm_buf.volumeHook = volumeHook;
    qjpcm_buf.volumeHookContext = context;
    setUpDirection(&qjpcm_buf.btToHw, &kToHwTraits);
    setUpDirection(&qjpcm_buf.hwToBt, &kToBtTraits);
    for (uint32_t source = 0; source <= QJPCM_SOURCE_MEDIA; ++source) {
        qjpcm_buf.setups[source] = qjpcmbuf_DefaultStreamSetup;
        qjpcm_buf.contexts[source] = nullptr;
    }
    QJSTATUS_t status = QJPCM_Init();
    if (status == QJSTATUS_OK) {
        const QJPCM_EventCallbacks_t callbacks{&qjpcmbuf_EventCb, &qjpcmbuf_WriteToHwCb, &qjpcmbuf_WriteToBtCb,
                                               &qjpcmbuf_VolumeCb, 1, 1};
        status = QJPCM_RegisterEventCallbacks(QJPCM_ALL, &callbacks, &qjpcm_buf);
    }
    if (status == QJSTATUS_OK) {
        status = QJWORKER_Init();
    }
    return status;
}

QJ_API QJSTATUS_t QJPCMBUF_Init(void)
{
    return QJPCMBUF_InitEx(nullptr, nullptr);
}

QJ_API QJSTATUS_t QJPCMBUF_DeInit(void)
{
    QJA_LOG(QJLOG_LEVEL_INFO, kModule, ">> QJPCMBUF_DeInit()");
    QJSTATUS_t status = QJSTATUS_OK;
    {
        std::lock_guard<std::mutex> init(initMutex);
        if (qjpcm_buf.qjpcmbuf_init == 1) {
            tearDown(&qjpcm_buf.btToHw);
            tearDown(&qjpcm_buf.hwToBt);
            QJ_CHECK(kModule, QJPCM_DeInit() == QJSTATUS_OK, "QJPCM_DeInit() == QJSTATUS_OK");
            status = QJWORKER_DeInit();
        }
        if (qjpcm_buf.qjpcmbuf_init > 0) {
            --qjpcm_buf.qjpcmbuf_init;
        }
    }
    QJOSAL_DeInit();
    return status;
}

QJ_API QJSTATUS_t QJPCMBUF_GetDefaults(QJPCMBUF_StreamSetup_t* pSetup)
{
    if (pSetup == nullptr) {
        return QJSTATUS_ERROR;
    }
    *pSetup = qjpcmbuf_DefaultStreamSetup;
    return QJSTATUS_OK;
}

QJ_API QJSTATUS_t QJPCMBUF_SetupStreamParams(uint32_t pcmSource, const QJPCMBUF_StreamSetup_t* pSetup, void* context)
{
    QJ_CHECK(kModule, qjpcm_buf.qjpcmbuf_init > 0, "qjpcmbuf_init > 0");
    QJA_LOG(QJLOG_LEVEL_INFO, kModule, ">> QJPCMBUF_SetupStreamParams(pcmSource=%s)",
            pcmSource == QJPCM_SOURCE_SCO ? "SCO" : "ALL");
    if (pcmSource > QJPCM_ALL || pSetup == nullptr) {
        return QJSTATUS_ERROR;
    }
    QJ_CHECK(kModule, pSetup->nomReadLatencyMs <= pSetup->maxReadLatencyMs, "nomReadLatencyMs <= maxReadLatencyMs");
    QJ_CHECK(kModule, pSetup->nomWriteLatencyMs <= pSetup->maxWriteLatencyMs,
             "nomWriteLatencyMs <= maxWriteLatencyMs");
    std::lock_guard<std::recursive_mutex> lock(ctrlMutex());
    for (uint32_t source = 0; source <= QJPCM_SOURCE_MEDIA; ++source) {
        if (pcmSource == source || pcmSource == QJPCM_ALL) {
            qjpcm_buf.setups[source] = *pSetup;
            qjpcm_buf.contexts[source] = context;
        }
    }
    return QJSTATUS_OK;
}

QJ_API QJSTATUS_t QJPCMBUF_Destroy(QJPCMBUF_Handle_t stream)
{
    QJA_LOG(QJLOG_LEVEL_INFO, kModule, ">> QJPCMBUF_Destroy()");
    std::lock_guard<std::recursive_mutex> lock(ctrlMutex());
    JitBuf* s = validStream(stream);
    if (s == nullptr || (s->pMgr != &qjpcm_buf.btToHw && s->pMgr != &qjpcm_buf.hwToBt)) {
        return QJSTATUS_ERROR;
    }
    const DirectionTraits& traits = *s->pMgr->traits;
    QJA_LOG(QJLOG_LEVEL_INFO, traits.module, traits.destroying, static_cast<unsigned>(reinterpret_cast<uintptr_t>(s)),
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(s->thisId)));
    if (isOpen(s)) {
        close(s, false);
    }
    setThisId(s, nullptr);
    wakeReaders();
    // The stream layer may keep the stream open longer than the record lives.
    clearSlot(s);
    QJ_CHECK(kModule, QJJOBQ_QueueJob(&s->deleteJobAlloc, kDestroyDelayMs, destroyJob, s) != QJJOBQ_ID_INVALID,
             "QJJOBQ_QueueJob(destroyJob)");
    return QJSTATUS_OK;
}

QJ_API QJPCM_StreamId_t QJPCMBUF_GetQjpcmId(QJPCMBUF_Handle_t stream)
{
    JitBuf* s = validStream(stream);
    return s != nullptr ? s->qjpcmStream : nullptr;
}

QJ_API QJSTATUS_t QJPCMBUF_GetWriteSampsReady(QJPCMBUF_Handle_t stream, uint32_t* pCount)
{
    if (pCount == nullptr) {
        return QJSTATUS_ERROR;
    }
    JitBuf* s = validStream(stream);
    *pCount = s != nullptr ? QJPCMQ_GetWriteSampsReady(&s->queue) : 0;
    return s != nullptr ? QJSTATUS_OK : QJSTATUS_ERROR;
}

QJ_API QJSTATUS_t QJPCMBUF_GetReadSampsReady(QJPCMBUF_Handle_t stream, uint32_t* pCount)
{
    if (pCount == nullptr) {
        return QJSTATUS_ERROR;
    }
    JitBuf* s = validStream(stream);
    *pCount = s != nullptr ? QJPCMQ_GetReadSampsReady(&s->queue) : 0;
    return s != nullptr ? QJSTATUS_OK : QJSTATUS_ERROR;
}

} // extern "C"

} // namespace quenta::pcmbuf
