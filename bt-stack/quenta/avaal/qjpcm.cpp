// PCM stream layer. Opens and closes are announced on the low-priority job queue, so a codec
// never waits for the owner's set-up; the data calls take no lock and rely on a stream's self
// pointer being cleared under the lock 100 ms before its record can be reused.

#include <quenta/qjjobqueue.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjpcm.h>
#include <quenta/qjpcmutils.h>
#include <quenta/qjsll.h>

#include "quenta/base/qjaudiolog.h"
#include "quenta/avaal/qjpcm_internal.h"
#include "quenta/base/qjcheck.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

// One stream; its address is its id.
struct QJPCM_Stream_t {
    QJSLL_Node_t listNode;
    uint64_t ownerHandle;
    QJPCM_Stream_t* thisId;
    uint16_t active;
    QJPCM_StreamProps_t props;
    int16_t* pWorkingBuf;
    uint32_t workingBufSize;
    uint32_t bytesPerSample;
    struct PcmDirection* pDir;
    QJPCM_DataCb_t dataCb;
    uintptr_t appHandle;
    uint16_t hwInterleaved;
    QJJOBQ_Allocator_t createJobAlloc;
    QJJOBQ_Job_t createJobs[1];
    QJJOBQ_Allocator_t deleteJobAlloc;
    QJJOBQ_Job_t deleteJobs[1];
    uint16_t volume;
    QJPCM_VolumeCb_t volumeCb;
    // Set once the open job has had the owner's answer (or found the stream closed before).
    uint16_t answered;
    // Set, under the module's lock, while the close's job is queued with its record.
    uint16_t closeQueued;
};

struct PcmDirection {
    QJSLL_t freeList;
    QJSLL_t activeStreams;
    bool toHw;
};

namespace quenta::pcm {
namespace {

constexpr uint8_t kModule = audio::kModPcm;
constexpr uint32_t kBtToHwStreams = 9;
constexpr uint32_t kHwToBtStreams = 3;
constexpr uint32_t kDeleteDelayMs = 100;
constexpr uint16_t kUnityQ10 = 1024;

struct Slot {
    QJPCM_EventCallbacks_t callbacks;
    void* context;
};

struct Module {
    Boolean initialized;
    Slot slots[2];
    PcmDirection btToHw;
    PcmDirection hwToBt;
    QJPCM_Stream_t btToHwPool[kBtToHwStreams];
    QJPCM_Stream_t hwToBtPool[kHwToBtStreams];
};

Module qjpcm;

// The module's lock lives as long as the process: the close event of a stream still open at
// QJPCM_DeInit reaches the owner afterwards, on the job queue, and its job takes the lock then.
// A lock deleted by the de-initialisation would leave that job waiting on a destroyed mutex.
std::recursive_mutex ctrlMutex;

class Lock {
public:
    Lock() { ctrlMutex.lock(); }
    ~Lock() { ctrlMutex.unlock(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

// Wakes the codecs that wait for the owner's answer to an open.
std::mutex answerMutex;
std::condition_variable answerCondition;

void markAnswered(QJPCM_Stream_t* s)
{
    {
        std::lock_guard<std::mutex> lock(answerMutex);
        __atomic_store_n(&s->answered, 1, __ATOMIC_RELEASE);
    }
    answerCondition.notify_all();
}

bool initialized()
{
    return __atomic_load_n(&qjpcm.initialized, __ATOMIC_ACQUIRE) != 0;
}

// A close record with the event it announces, which stays right when the stream record has been
// handed back in the meantime.
struct CloseRecord {
    QJPCM_EventData_t data;
    uint32_t event;
};

// The data path reads these fields without the lock while the job thread changes them.
QJPCM_Stream_t* selfOf(const QJPCM_Stream_t* s)
{
    return __atomic_load_n(&s->thisId, __ATOMIC_ACQUIRE);
}

void setSelf(QJPCM_Stream_t* s, QJPCM_Stream_t* value)
{
    __atomic_store_n(&s->thisId, value, __ATOMIC_RELEASE);
}

bool isActive(const QJPCM_Stream_t* s)
{
    return __atomic_load_n(&s->active, __ATOMIC_ACQUIRE) != 0;
}

void setActive(QJPCM_Stream_t* s, uint16_t value)
{
    __atomic_store_n(&s->active, value, __ATOMIC_RELEASE);
}

uint32_t stateOf(const QJPCM_Stream_t* s)
{
    return __atomic_load_n(&s->props.state, __ATOMIC_ACQUIRE);
}

bool streamValid(const QJPCM_Stream_t* s)
{
    QJ_CHECK(kModule, initialized(), "qjpcm.initialized");
    return s != nullptr && selfOf(s) == s;
}

// The owner stores its handle during the open event and may clear it while data flows.
uintptr_t handleOf(const QJPCM_Stream_t* s)
{
    return __atomic_load_n(&s->appHandle, __ATOMIC_ACQUIRE);
}

bool listed(PcmDirection* dir, const QJPCM_Stream_t* s)
{
    return QJSLL_NodeIsListed(&dir->activeStreams, &s->listNode) != 0;
}

bool growWorkingBuf(QJPCM_Stream_t* s, uint32_t bytes)
{
    if (s->workingBufSize >= bytes) {
        return true;
    }
    auto* grown = static_cast<int16_t*>(QJOSAL_ReAlloc(s->pWorkingBuf, bytes));
    if (grown == nullptr) {
        return false;
    }
    s->pWorkingBuf = grown;
    s->workingBufSize = bytes;
    return true;
}

// Bytes per sample of the conversion buffer: the samples are 16-bit whatever the stream was
// opened with, so a width the layer does not know still gets room for them.
uint32_t workingBytes(const QJPCM_Stream_t* s)
{
    return s->bytesPerSample > 2 ? s->bytesPerSample : 2;
}

bool scalesItself(const QJPCM_Stream_t* s)
{
    return s->volumeCb == nullptr && __atomic_load_n(&s->volume, __ATOMIC_RELAXED) != kUnityQ10;
}

// Names of one direction in the layer's log lines and events.
struct DirectionText {
    uint32_t openEvent;
    uint32_t closeEvent;
    const char* outOf;
    const char* openLog;
    const char* closeLog;
    const char* openFailed;
    const char* invalidClose;
};

const DirectionText kToHwText{QJPCMEVT_WR_TO_HW_STREAM_OPEN,
                              QJPCMEVT_WR_TO_HW_STREAM_CLOSE,
                              "Out of BT->HW streams",
                              "OPEN BT->HW PCM Stream: id=0x%X, src=%d, fs=%d, ch=%d",
                              "CLOSE BT->HW PCM Stream: id=0x%X, src=%d, fs=%d, ch=%d",
                              "QJPCMEVT_WR_TO_HW_STREAM_OPEN event failed",
                              "QJPCMPriv_CloseBtToHw() called with an invalid stream."};
const DirectionText kToBtText{QJPCMEVT_WR_TO_BT_STREAM_OPEN,
                              QJPCMEVT_WR_TO_BT_STREAM_CLOSE,
                              "Out of HW->BT streams",
                              "OPEN HW->BT PCM Stream: id=0x%X, src=%d, fs=%d, ch=%d",
                              "CLOSE HW->BT PCM Stream: id=0x%X, src=%d, fs=%d, ch=%d",
                              "QJPCMEVT_WR_TO_BT_STREAM_OPEN event failed",
                              "QJPCMPriv_CloseHwToBt() called with an invalid stream."};

const DirectionText& textOf(const PcmDirection* dir)
{
    return dir->toHw ? kToHwText : kToBtText;
}

unsigned idOf(const QJPCM_Stream_t* s)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(s));
}

QJSTATUS_t close(QJPCM_Stream_t* s, PcmDirection* dir);

void releaseWorkingBuf(QJPCM_Stream_t* s)
{
    if (s->pWorkingBuf != nullptr) {
        QJOSAL_Free(s->pWorkingBuf);
    }
    s->pWorkingBuf = nullptr;
    s->workingBufSize = 0;
}

Boolean deleteJob(void* param)
{
    auto* s = static_cast<QJPCM_Stream_t*>(param);
    Lock lock;
    PcmDirection* dir = s->pDir;
    if (dir == nullptr || !listed(dir, s)) {
        return FALSE;
    }
    QJ_CHECK(kModule, selfOf(s) == nullptr && stateOf(s) == QJPCM_CLOSED &&
                          (dir == &qjpcm.btToHw || dir == &qjpcm.hwToBt),
             "pStream->thisId == 0 && QJPCM_CLOSED && pDir");
    releaseWorkingBuf(s);
    s->pDir = nullptr;
    QJJOBQ_DeInitAllocator(&s->createJobAlloc, FALSE);
    QJJOBQ_DeInitAllocator(&s->deleteJobAlloc, FALSE);
    QJSLL_NodeUnlist(&dir->activeStreams, &s->listNode);
    QJA_LOG(QJLOG_LEVEL_INFO, kModule, "Deleting pStream: 0x%X", idOf(s));
    QJSLL_PushBack(&dir->freeList, &s->listNode);
    return FALSE;
}

Boolean closeJob(void* param)
{
    auto* record = static_cast<CloseRecord*>(param);
    QJPCM_Stream_t* s = record->data.pStream;
    if (record->data.eventCb != nullptr) {
        record->data.eventCb(s->ownerHandle, record->data.context, record->event, &record->data);
    }
    {
        Lock lock;
        s->closeQueued = 0;
        if (initialized() && s->pDir != nullptr && listed(s->pDir, s)) {
            QJ_CHECK(kModule, QJJOBQ_QueueJob(&s->deleteJobAlloc, kDeleteDelayMs, deleteJob, s) != QJJOBQ_ID_INVALID,
                     "QJJOBQ_QueueJob(deleteJob)");
        } else {
            QJA_LOG(QJLOG_LEVEL_DEBUG, kModule, "Module deinitialized. Do not start delete job for pStream 0x%X",
                    idOf(s));
            // No delete step follows: the conversion buffer is given back here.
            releaseWorkingBuf(s);
        }
    }
    QJOSAL_Free(record);
    return FALSE;
}

Boolean openJob(void* param)
{
    auto* record = static_cast<QJPCM_EventParams_t*>(param);
    QJPCM_Stream_t* s = record->pStream;
    PcmDirection* dir = s->pDir;
    uint32_t answer = 1;
    if (selfOf(s) == s && dir != nullptr) {
        answer = record->eventCb(s->ownerHandle, record->context, textOf(dir).openEvent, record);
    }
    if (answer == 0 && selfOf(s) == s) {
        QJA_LOG(QJLOG_LEVEL_INFO, kModule, textOf(dir).openLog, idOf(s), static_cast<int>(s->props.pcmSource),
                static_cast<int>(s->props.fs), static_cast<int>(s->props.nCh));
        if (s->volumeCb != nullptr) {
            s->volumeCb(handleOf(s), __atomic_load_n(&s->volume, __ATOMIC_RELAXED));
        }
        setActive(s, 1);
    } else if (!isActive(s)) {
        QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "%s", dir != nullptr ? textOf(dir).openFailed : kToHwText.openFailed);
        s->dataCb = nullptr;
        if (dir != nullptr && selfOf(s) == s) {
            close(s, dir);
        }
    }
    markAnswered(s);
    QJOSAL_Free(record);
    return FALSE;
}

QJPCM_StreamId_t open(PcmDirection* dir, uint64_t ownerHandle, uint32_t pcmSource, uint32_t nCh, uint32_t fs,
                      uint32_t bitsPerSample, uint32_t passThrough)
{
    QJ_CHECK(kModule, initialized(), "qjpcm.initialized");
    // A source that has no registration slot is refused instead of indexing past the two slots.
    if (pcmSource > QJPCM_SOURCE_MEDIA) {
        return nullptr;
    }
    Slot slot;
    {
        Lock lock;
        slot = qjpcm.slots[pcmSource];
    }
    if (slot.callbacks.eventCb == nullptr) {
        return nullptr;
    }
    auto* record = static_cast<QJPCM_EventParams_t*>(QJOSAL_Malloc(sizeof(QJPCM_EventParams_t)));
    if (!QJ_CHECK(kModule, record != nullptr, "pEvtParams != NULL")) {
        return nullptr;
    }
    Lock lock;
    auto* s = reinterpret_cast<QJPCM_Stream_t*>(QJSLL_PopFront(&dir->freeList));
    if (s == nullptr) {
        QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "%s", textOf(dir).outOf);
        QJOSAL_Free(record);
        return nullptr;
    }
    memset(s, 0, sizeof(*s));
    s->ownerHandle = ownerHandle;
    s->props = QJPCM_StreamProps_t{pcmSource, nCh, fs, passThrough, 0, QJPCM_OPEN};
    s->bytesPerSample = QJPCMPriv_DataTypeToBytes(bitsPerSample);
    s->pDir = dir;
    QJJOBQ_InitAllocator(&s->createJobAlloc, QJJOBQPRIO_LOW, s->createJobs, 1);
    QJJOBQ_InitAllocator(&s->deleteJobAlloc, QJJOBQPRIO_LOW, s->deleteJobs, 1);
    QJSLL_PushBack(&dir->activeStreams, &s->listNode);
    if (dir->toHw) {
        s->volume = kUnityQ10;
        s->dataCb = slot.callbacks.writeToHwCb;
        s->volumeCb = slot.callbacks.volumeCb;
        s->hwInterleaved = slot.callbacks.btToHwInterleaved;
    } else {
        s->dataCb = slot.callbacks.readFromHwCb;
        s->hwInterleaved = slot.callbacks.hwToBtInterleaved;
    }
    setSelf(s, s);
    *record = QJPCM_EventParams_t{pcmSource, s, nCh, fs, passThrough, bitsPerSample, &s->appHandle, s,
                                  slot.callbacks.eventCb, slot.context};
    QJ_CHECK(kModule, QJJOBQ_QueueJob(&s->createJobAlloc, 0, openJob, record) != QJJOBQ_ID_INVALID,
             "QJJOBQ_QueueJob(openJob)");
    return s;
}

QJSTATUS_t close(QJPCM_Stream_t* s, PcmDirection* dir)
{
    Lock lock;
    if (s == nullptr || selfOf(s) != s || s->pDir != dir) {
        QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "%s", textOf(dir).invalidClose);
        return QJSTATUS_ERROR;
    }
    auto* record = static_cast<CloseRecord*>(QJOSAL_Malloc(sizeof(CloseRecord)));
    if (record == nullptr) {
        return QJSTATUS_OK;
    }
    setSelf(s, nullptr);
    if (stateOf(s) != QJPCM_OPEN) {
        QJOSAL_Free(record);
        return QJSTATUS_OK;
    }
    QJA_LOG(QJLOG_LEVEL_INFO, kModule, textOf(dir).closeLog, idOf(s), static_cast<int>(s->props.pcmSource),
            static_cast<int>(s->props.fs), static_cast<int>(s->props.nCh));
    setActive(s, 0);
    __atomic_store_n(&s->props.state, QJPCM_CLOSED, __ATOMIC_RELEASE);
    const Slot& slot = qjpcm.slots[s->props.pcmSource];
    if (slot.callbacks.eventCb == nullptr) {
        QJOSAL_Free(record);
        return QJSTATUS_OK;
    }
    const uintptr_t handle = dir->toHw ? reinterpret_cast<uintptr_t>(&s->appHandle) : s->appHandle;
    *record = CloseRecord{QJPCM_EventData_t{s->props.pcmSource, s, handle, s, slot.callbacks.eventCb, slot.context},
                          textOf(dir).closeEvent};
    if (QJ_CHECK(kModule, QJJOBQ_QueueJob(&s->deleteJobAlloc, 0, closeJob, record) != QJJOBQ_ID_INVALID,
                 "QJJOBQ_QueueJob(closeJob)")) {
        s->closeQueued = 1;
    } else {
        QJOSAL_Free(record);
    }
    return QJSTATUS_OK;
}

// Checks of every data call: valid, open, accepted by the owner, with a data callback, and of
// the direction asked for. Inlined into the data calls: every block of a stream passes here, and
// the checks are a few loads.
inline __attribute__((always_inline)) bool dataReady(const QJPCM_Stream_t* s, const PcmDirection* dir)
{
    QJ_CHECK(kModule, initialized(), "qjpcm.initialized");
    if (s == nullptr || selfOf(s) != s || stateOf(s) != QJPCM_OPEN || !isActive(s) || s->dataCb == nullptr) {
        return false;
    }
    return QJ_CHECK(kModule, s->pDir == dir, "pStream->pDir == pDir");
}

// Moves `frames` samples of each channel between per-channel buffers and one interleaved buffer,
// where sample i of channel c lies at c + i x nCh.
void moveInterleaved(const QJPCM_PcmBuffer_t* channels, int16_t* interleaved, uint32_t nCh, uint32_t frames,
                     bool toInterleaved)
{
    for (uint32_t c = 0; c < nCh; ++c) {
        for (uint32_t i = 0; i < frames; ++i) {
            if (toInterleaved) {
                interleaved[c + i * nCh] = channels[c].pSampBuf[i];
            } else {
                channels[c].pSampBuf[i] = interleaved[c + i * nCh];
            }
        }
    }
}

// Interleaves or splits when the interleaved side has a buffer large enough for nCh x frames
// samples; nothing is copied otherwise, and the answer is TRUE either way.
Boolean convertLayout(const QJPCM_PcmBuffer_t* channels, const QJPCM_PcmBuffer_t* interleaved, uint32_t nCh,
                      uint32_t frames, bool toInterleaved)
{
    const uint64_t samples = static_cast<uint64_t>(nCh) * frames;
    if (interleaved->pSampBuf != nullptr && nCh != 0 && samples <= interleaved->nSamps) {
        moveInterleaved(channels, interleaved->pSampBuf, nCh, frames, toInterleaved);
    }
    return TRUE;
}

void initDirection(PcmDirection* dir, QJPCM_Stream_t* pool, uint32_t count, bool toHw)
{
    QJSLL_Init(&dir->freeList);
    QJSLL_Init(&dir->activeStreams);
    dir->toHw = toHw;
    for (uint32_t i = 0; i < count; ++i) {
        QJSLL_NodeInit(&pool[i].listNode);
        QJSLL_PushBack(&dir->freeList, &pool[i].listNode);
    }
}

void closeAllAtDeInit(PcmDirection* dir, const char* warning)
{
    for (QJSLL_Node_t* n = QJSLL_Begin(&dir->activeStreams); n != QJSLL_End(&dir->activeStreams);) {
        auto* s = reinterpret_cast<QJPCM_Stream_t*>(n);
        n = n->pNext;
        if (stateOf(s) != QJPCM_CLOSED) {
            QJA_LOG(QJLOG_LEVEL_WARNING, kModule, warning, idOf(s));
            close(s, dir);
        } else if (s->closeQueued == 0) {
            deleteJob(s);
        }
        // A close still queued keeps its stream: deleting it here would drop the job with its
        // record before the owner heard of the close. The job runs before the de-init returns
        // and, finding the module stopped, gives the stream's buffer back itself.
    }
}

// The opens and closes still queued reach their owners on the low-priority job queue, and the
// queue's own end would drop their records: the de-init returns once the queue has run past them.
void runOutQueuedEvents()
{
    struct Marker {
        // Guards done: the job queue's thread sets it, the de-initialising thread waits for it.
        std::mutex mutex;
        std::condition_variable passed;
        bool done = false;
    } marker;
    const auto pass = [](void* param) -> Boolean {
        auto* m = static_cast<Marker*>(param);
        // Told under the lock: the waiter's marker goes as soon as it sees the flag.
        std::lock_guard<std::mutex> lock(m->mutex);
        m->done = true;
        m->passed.notify_all();
        return FALSE;
    };
    if (QJJOBQ_QueueGlobalJob(QJJOBQPRIO_LOW, 0, pass, &marker) == QJJOBQ_ID_INVALID) {
        return;
    }
    std::unique_lock<std::mutex> lock(marker.mutex);
    marker.passed.wait(lock, [&marker] { return marker.done; });
}

// A stereo block for an owner that takes its channels apart, split into the conversion buffer:
// out of line, since the interleaved blocks the buffer manager takes need none of it.
__attribute__((noinline)) QJSTATUS_t writeSplit(QJPCM_Stream_t* s, QJPCM_PcmBuffer_t* pBuf)
{
    QJ_CHECK(kModule, s->props.nCh == 2, "pStream->props.nCh == 2");
    const uint32_t count = pBuf->nSamps & ~1u;
    if (!growWorkingBuf(s, count * workingBytes(s))) {
        return QJSTATUS_ERROR;
    }
    QJPCM_PcmBuffer_t split[2] = {{s->pWorkingBuf, count / 2}, {s->pWorkingBuf + count / 2, count / 2}};
    QJPCMUTIL_DeinterleaveStereoToStereo16(pBuf->pSampBuf, split[0].pSampBuf, split[1].pSampBuf,
                                           static_cast<int32_t>(count));
    s->dataCb(handleOf(s), split, 2);
    return QJSTATUS_OK;
}

} // namespace

bool waitForOwnersAnswer(QJPCM_StreamId_t stream)
{
    // The owner answers on the job queue within moments; the bound only keeps a codec from
    // hanging when the queues have stopped.
    constexpr std::chrono::seconds kBound{2};
    std::unique_lock<std::mutex> lock(answerMutex);
    answerCondition.wait_for(lock, kBound, [&] { return __atomic_load_n(&stream->answered, __ATOMIC_ACQUIRE) != 0; });
    return selfOf(stream) == stream && isActive(stream);
}

extern "C" {

QJ_API QJSTATUS_t QJPCM_Init(void)
{
    QJA_LOG(QJLOG_LEVEL_INFO, kModule, ">> QJPCM_Init()");
    if (initialized()) {
        Lock lock;
        return QJSTATUS_OK;
    }
    Lock lock;
    memset(&qjpcm, 0, sizeof(qjpcm));
    initDirection(&qjpcm.btToHw, qjpcm.btToHwPool, kBtToHwStreams, true);
    initDirection(&qjpcm.hwToBt, qjpcm.hwToBtPool, kHwToBtStreams, false);
    __atomic_store_n(&qjpcm.initialized, TRUE, __ATOMIC_RELEASE);
    return QJSTATUS_OK;
}

QJ_API QJSTATUS_t QJPCM_DeInit(void)
{
    QJA_LOG(QJLOG_LEVEL_INFO, kModule, ">> QJPCM_DeInit()");
    if (!initialized()) {
        return QJSTATUS_OK;
    }
    {
        Lock lock;
        closeAllAtDeInit(&qjpcm.btToHw, "Attempting to close BtToHw stream 0x%X during deinit");
        closeAllAtDeInit(&qjpcm.hwToBt, "Attempting to close HwToBt stream 0x%X during deinit");
        __atomic_store_n(&qjpcm.initialized, FALSE, __ATOMIC_RELEASE);
    }
    runOutQueuedEvents();
    return QJSTATUS_OK;
}

QJ_API QJSTATUS_t QJPCM_RegisterEventCallbacks(uint32_t pcmSource, const QJPCM_EventCallbacks_t* pCallbacks, void* context)
{
    if (!QJ_CHECK(kModule, pcmSource <= QJPCM_ALL, "pcmSource <= QJPCM_ALL")) {
        return QJSTATUS_ERROR;
    }
    QJA_LOG(QJLOG_LEVEL_INFO, kModule, ">> QJPCM_RegisterEventCallbacks()");
    if (pCallbacks == nullptr || !initialized()) {
        return QJSTATUS_ERROR;
    }
    Lock lock;
    for (uint32_t source = 0; source <= QJPCM_SOURCE_MEDIA; ++source) {
        if (pcmSource == source || pcmSource == QJPCM_ALL) {
            qjpcm.slots[source] = Slot{*pCallbacks, context};
        }
    }
    return QJSTATUS_OK;
}

QJ_API QJPCM_StreamProps_t* QJPCM_GetStreamProperties(QJPCM_StreamId_t stream)
{
    QJA_LOG(QJLOG_LEVEL_INFO, kModule, ">> QJPCM_GetStreamProperties()");
    return streamValid(stream) ? &stream->props : nullptr;
}

QJ_API QJPCM_StreamId_t QJPCMPriv_OpenBtToHw(uint64_t ownerHandle, uint32_t pcmSource, uint32_t nCh, uint32_t fs,
                                      uint32_t bitsPerSample, uint32_t passThrough)
{
    return open(&qjpcm.btToHw, ownerHandle, pcmSource, nCh, fs, bitsPerSample, passThrough);
}

QJ_API QJPCM_StreamId_t QJPCMPriv_OpenHwToBt(uint64_t ownerHandle, uint32_t pcmSource, uint32_t nCh, uint32_t fs,
                                      uint32_t bitsPerSample, uint32_t passThrough)
{
    return open(&qjpcm.hwToBt, ownerHandle, pcmSource, nCh, fs, bitsPerSample, passThrough);
}

QJ_API QJSTATUS_t QJPCMPriv_CloseBtToHw(QJPCM_StreamId_t stream)
{
    return close(stream, &qjpcm.btToHw);
}

QJ_API QJSTATUS_t QJPCMPriv_CloseHwToBt(QJPCM_StreamId_t stream)
{
    return close(stream, &qjpcm.hwToBt);
}

QJ_API QJSTATUS_t QJPCMPriv_WriteBtToHw(QJPCM_StreamId_t s, QJPCM_PcmBuffer_t* pBufs)
{
    if (pBufs == nullptr || !dataReady(s, &qjpcm.btToHw)) {
        return QJSTATUS_ERROR;
    }
    const uint32_t nCh = s->props.nCh;
    if (nCh == 1 || s->hwInterleaved == 0) {
        if (scalesItself(s)) {
            QJPCMPriv_ScaleVolume(s->volume, pBufs, nCh);
        }
        s->dataCb(handleOf(s), pBufs, nCh);
        return QJSTATUS_OK;
    }
    QJ_CHECK(kModule, nCh == 2, "pStream->props.nCh == 2");
    const uint32_t samples = nCh * pBufs[0].nSamps;
    if (!growWorkingBuf(s, samples * workingBytes(s))) {
        return QJSTATUS_ERROR;
    }
    QJPCM_PcmBuffer_t out{s->pWorkingBuf, s->workingBufSize / 2};
    QJ_CHECK(kModule, QJPCMPriv_Interleave16(pBufs, nCh, &out), "QJPCMPriv_Interleave16()");
    out.nSamps = samples;
    if (scalesItself(s)) {
        QJPCMPriv_ScaleVolume(s->volume, &out, 1);
    }
    s->dataCb(handleOf(s), &out, 1);
    return QJSTATUS_OK;
}

QJ_API QJSTATUS_t QJPCMPriv_WriteBtToHwInterleaved(QJPCM_StreamId_t s, QJPCM_PcmBuffer_t* pBuf)
{
    if (pBuf == nullptr || !dataReady(s, &qjpcm.btToHw)) {
        return QJSTATUS_ERROR;
    }
    if (scalesItself(s)) {
        QJPCMPriv_ScaleVolume(s->volume, pBuf, 1);
    }
    if (s->hwInterleaved != 0 || s->props.nCh == 1) {
        s->dataCb(handleOf(s), pBuf, 1);
        return QJSTATUS_OK;
    }
    return writeSplit(s, pBuf);
}

QJ_API QJSTATUS_t QJPCMPriv_ReadHwToBt(QJPCM_StreamId_t s, QJPCM_PcmBuffer_t* pBufs, uint32_t nBufs)
{
    if (pBufs == nullptr || !dataReady(s, &qjpcm.hwToBt)) {
        return QJSTATUS_ERROR;
    }
    const bool layoutFits = nBufs == s->props.nCh || (nBufs == 1 && s->hwInterleaved != 0);
    if (!QJ_CHECK(kModule, layoutFits, "nBufs == pStream->props.nCh || interleaved")) {
        return QJSTATUS_ERROR;
    }
    s->dataCb(handleOf(s), pBufs, nBufs);
    return QJSTATUS_OK;
}

QJ_API QJSTATUS_t QJPCMPriv_SetBtToHwVolume(QJPCM_StreamId_t s, float volume)
{
    if (!streamValid(s) || s->pDir != &qjpcm.btToHw) {
        return QJSTATUS_ERROR;
    }
    uint16_t q10 = kUnityQ10;
    if (volume < 0.0f) {
        q10 = 0;
    } else if (volume <= 1.0f) {
        q10 = static_cast<uint16_t>(volume * 1024.0f);
    }
    __atomic_store_n(&s->volume, q10, __ATOMIC_RELAXED);
    if (s->volumeCb != nullptr) {
        s->volumeCb(handleOf(s), q10);
    }
    return QJSTATUS_OK;
}

QJ_API float QJPCMPriv_GetBtToHwVolume(QJPCM_StreamId_t s)
{
    if (!streamValid(s) || s->pDir != &qjpcm.btToHw) {
        return -1.0f;
    }
    return static_cast<float>(__atomic_load_n(&s->volume, __ATOMIC_RELAXED)) / 1024.0f;
}

QJ_API void QJPCMPriv_ScaleVolume(uint16_t volume, QJPCM_PcmBuffer_t* pBufs, uint32_t count)
{
    if (pBufs == nullptr) {
        return;
    }
    for (uint32_t b = 0; b < count; ++b) {
        int16_t* p = pBufs[b].pSampBuf;
        if (p == nullptr || pBufs[b].nSamps == 0) {
            continue;
        }
        for (uint32_t i = pBufs[b].nSamps; i-- > 0;) {
            p[i] = static_cast<int16_t>((p[i] * volume) >> 10);
        }
    }
}

QJ_API uint32_t QJPCMPriv_DataTypeToBytes(uint32_t bits)
{
    return bits == 16 ? 2 : bits == 32 ? 4 : 0;
}

QJ_API Boolean QJPCMPriv_Interleave16(const QJPCM_PcmBuffer_t* pSrc, uint32_t nCh, QJPCM_PcmBuffer_t* pDest)
{
    return pSrc != nullptr && pDest != nullptr ? convertLayout(pSrc, pDest, nCh, pSrc[0].nSamps, true) : FALSE;
}

QJ_API Boolean QJPCMPriv_Deinterleave16(const QJPCM_PcmBuffer_t* pSrc, QJPCM_PcmBuffer_t* pDest, uint32_t nCh)
{
    return pSrc != nullptr && pDest != nullptr ? convertLayout(pDest, pSrc, nCh, pDest[0].nSamps, false) : FALSE;
}

} // extern "C"

} // namespace quenta::pcm
