// Audio adaptation layer: the instances between the media service and the codecs, the audio-signal
// watch, the choice of a codec configuration, playback volume and the PCM streams of decoded or
// captured audio.

#include <quenta/qjavaal.h>
#include <quenta/qjavsbc.h>
#include <quenta/qjjobqueue.h>
#include <quenta/qjosal.h>
#include <quenta/qjtime.h>

#include "quenta/base/qjaudiolog.h"
#include "quenta/avaal/qjavaal_negotiation.h"
#include "quenta/avaal/qjavsbc_internal.h"
#include "quenta/avaal/qjowner.h"
#include "quenta/avaal/qjpcm_internal.h"
#include "quenta/base/qjcheck.h"

#include <cstring>
#include <mutex>

namespace quenta::avaal {
namespace {

constexpr uint8_t kModule = audio::kModAvaal;
// Wait between QJAVAAL_Delete and the job that really deletes the codec object.
constexpr uint32_t kDeleteDelayMs = 50;
// Sleep between two looks at the pending deletions in QJAVAAL_DeInit.
constexpr uint32_t kDeletePollMs = 100;
constexpr uint32_t kSbcKbps = 128;
// State of a pool entry on the free list. It is zero so that the memset in QJAVAAL_Init leaves the
// whole pool in this state.
constexpr uint32_t kFree = 0;

// An entry of the pool is linked in the free list or in the instance list, never in both. Between
// QJAVAAL_Delete and its job it is in neither and is only counted in pendingDeletes, so neither a
// list walk nor a new create can reach it.
struct Module {
    QJSLL_t instances;
    QJSLL_t freeList;
    QJAVAAL_Instance_t pool[QJAVAAL_MAX_INSTANCES];
    uint32_t pendingDeletes;
    // One timer serves all instances. timerRunning is changed atomically because QJAVAAL_Play sets
    // it without the control lock.
    uint8_t timerId;
    uint16_t timerRunning;
    QJAVCODECS_CodecTable_t table;
    // Nonzero when the codec table brought its own SBC decoder or encoder. The two are kept apart
    // because each role picks its implementation separately in QJAVAAL_Create.
    uint16_t externalSbcDecoder;
    uint16_t externalSbcEncoder;
    int32_t initCount;
};

Module qjavaal;

// The control lock: the layer's start count, its instances and the deletions still to run. Taken
// by the application's threads (start, stop, create), the timer task's packet callback and the
// deletion jobs. Lives as long as the process: the packet timer's callback and the deferred deletions may still
// be on their way while the last de-initialisation tears the layer down.
std::recursive_mutex& ctrlMutex()
{
    // Made on first use, never destroyed before the process ends.
    static std::recursive_mutex mutex;
    return mutex;
}

// Guards each instance's PCM stream against its close: the codec's data job writes decoded
// PCM into the stream (and an encoder reads from it) while the stack thread stops the instance,
// and the decoder's job opens a new stream when the phone's format changes. A write holds it
// for the whole call, so a stream taken from its instance is no longer written to; the writes
// never wait (the stream's queues drop what does not fit), and nothing is called under it that
// takes the control lock.
std::mutex& streamMutex()
{
    // Made on first use, never destroyed before the process ends.
    static std::mutex mutex;
    return mutex;
}

using Lock = std::lock_guard<std::recursive_mutex>;
using StreamLock = std::lock_guard<std::mutex>;

// The payload path updates these without the lock while the timer reads them under it.
uint32_t signalOf(const QJAVAAL_Instance_t* inst)
{
    return __atomic_load_n(&inst->signalState, __ATOMIC_ACQUIRE);
}

void setSignal(QJAVAAL_Instance_t* inst, uint32_t state)
{
    __atomic_store_n(&inst->signalState, state, __ATOMIC_RELEASE);
}

// The state is read without the control lock by the payload and PCM paths. The checks against
// QJAVAAL_STARTED rely on the order of the values: free and initialised lie below it, active above
// it.
uint32_t stateOf(const QJAVAAL_Instance_t* inst)
{
    return __atomic_load_n(&inst->state, __ATOMIC_ACQUIRE);
}

void setState(QJAVAAL_Instance_t* inst, uint32_t state)
{
    __atomic_store_n(&inst->state, state, __ATOMIC_RELEASE);
}

// Calls the owner's callback directly on the current thread. Without a callback the event is
// dropped, so callers that must not lose data have to check for one first.
void send(const QJAVAAL_Instance_t* inst, uint32_t event, void* data = nullptr, uint16_t length = 0)
{
    QJAVAAL_EventCb_t cb = inst->eventCb;
    if (cb != nullptr) {
        cb(QJAVAAL_Event_t{inst->owner, event, data, length});
    }
}

// Looks at the packets counted since the previous tick. A count of zero means none arrived in
// between, so a stall is reported between about one and two timeout periods after the last packet.
// Owner callbacks run here with the control lock held and must not wait for another thread that
// needs it.
void qjavaal_TimerCb(uint32_t, uint32_t)
{
    Lock lock(ctrlMutex());
    bool watching = false;
    for (QJSLL_Node_t* n = QJSLL_Begin(&qjavaal.instances); n != QJSLL_End(&qjavaal.instances); n = n->pNext) {
        // The cast from node to instance, used for both lists, works only while the node is the
        // first member of the instance.
        auto* inst = reinterpret_cast<QJAVAAL_Instance_t*>(n);
        const uint32_t signal = signalOf(inst);
        // Instances already stalled are skipped, so a pause is reported once and not on every
        // tick. Those created without a callback start as stalled and are not watched at all.
        if (signal != QJAVAAL_AUDIO_STARTED && signal != QJAVAAL_AUDIO_SIGNAL_DETECTED) {
            continue;
        }
        watching = true;
        // Reading and clearing in one step keeps a packet that QJAVAAL_Play counts at the same
        // moment: it lands either in this period or in the next.
        if (__atomic_exchange_n(&inst->packetCount, 0, __ATOMIC_ACQ_REL) == 0) {
            if (inst->eventCb != nullptr) {
                send(inst, QJAVAAL_AUDIO_SILENCE_DETECTED);
                setSignal(inst, QJAVAAL_AUDIO_SILENCE_DETECTED);
                send(inst, QJAVAAL_AUDIO_STALLED);
            }
            setSignal(inst, QJAVAAL_AUDIO_STALLED);
        }
    }
    // With nothing left to watch the timer stops. The next QJAVAAL_Play that finds the flag at
    // zero starts it again.
    if (!watching) {
        __atomic_store_n(&qjavaal.timerRunning, 0, __ATOMIC_RELEASE);
        if (qjavaal.timerId != QJTIME_INVALID_ID) {
            QJTIME_TimerStop(qjavaal.timerId);
        }
    }
}

// Fills the codec table and decides who handles SBC. Needs the control lock and must not run while
// instances exist, since their codec objects come from the modules set up here.
void initCodecs()
{
    qjavaal.externalSbcDecoder = 0;
    qjavaal.externalSbcEncoder = 0;
    QJAVCODECS_Init(&qjavaal.table);
    QJA_LOG(QJLOG_LEVEL_DEBUG, kModule, "numCodecs == %d", static_cast<int>(qjavaal.table.count));
    // Several entries may name SBC, so the flags are collected with OR: one entry that only
    // encodes and another that only decodes set both.
    for (uint32_t i = 0; i < qjavaal.table.count; ++i) {
        const QJAVCODECS_CodecEntry_t& e = qjavaal.table.entries[i];
        if (e.codec == QUENTA_MEDIA_CODEC_SBC) {
            qjavaal.externalSbcDecoder |= (e.flags & QJAVCODECS_FLAG_DECODES) != 0 ? 1 : 0;
            qjavaal.externalSbcEncoder |= (e.flags & QJAVCODECS_FLAG_ENCODES) != 0 ? 1 : 0;
        }
    }
    QJA_LOG(QJLOG_LEVEL_DEBUG, kModule, "External SBC decoder: %d, encoder: %d", qjavaal.externalSbcDecoder,
            qjavaal.externalSbcEncoder);
    // Only a missing decoder puts the internal SBC codec into the table. With two entries present
    // it becomes entries[2] and the count rises to 3. A full table is left as it is.
    if (qjavaal.externalSbcDecoder == 0 && qjavaal.table.count < QJAVCODECS_MAX_CODECS) {
        QJAVSBC_Init(&qjavaal.table.entries[qjavaal.table.count++]);
    } else {
        // The encoder role still takes the internal SBC encoder; its module starts without an
        // entry in the table.
        QJAVCODECS_CodecEntry_t unused;
        QJAVSBC_Init(&unused);
    }
}

// The caller must have taken the entry out of the instance list already, because its node is reset
// here and linked into the free list. Entries are added at the back and taken from the front, so a
// freed one is reused last.
void freeInstance(QJAVAAL_Instance_t* inst)
{
    setState(inst, kFree);
    inst->codec = nullptr;
    QJSLL_NodeInit(&inst->node);
    QJSLL_PushBack(&qjavaal.freeList, &inst->node);
}

// Deletes the codec object before the entry goes back to the free list; the other way round, a new
// instance could take the entry while its old codec still exists. The lock is recursive because
// QJAVAAL_DeInit and QJAVAAL_Delete call this while holding it.
void deleteStep(QJAVAAL_Instance_t* inst)
{
    Lock lock(ctrlMutex());
    if (inst->codec != nullptr && inst->codec->Delete != nullptr) {
        inst->codec->Delete(inst->codec->handle);
    }
    freeInstance(inst);
}

Boolean qjavaal_deleteJob(void* param)
{
    deleteStep(static_cast<QJAVAAL_Instance_t*>(param));
    Lock lock(ctrlMutex());
    // Counted down only after the entry is back on the free list, so a count of zero tells
    // QJAVAAL_DeInit that no codec deletion is under way.
    --qjavaal.pendingDeletes;
    return FALSE;
}

// Holds the lock just for the read. QJAVAAL_DeInit can then sleep between reads without it, which
// the deletion jobs need to make progress.
uint32_t pendingDeletes()
{
    Lock lock(ctrlMutex());
    return qjavaal.pendingDeletes;
}

void logVolume(const QJAVAAL_Instance_t* inst)
{
    QJA_LOG(QJLOG_LEVEL_DEBUG, kModule, "Volume (x100) = %d", static_cast<int>(inst->volume * 100.0f));
    StreamLock streamLock(streamMutex());
    // Only an active decoder has a playback stream to adjust. In other states the stored volume is
    // kept and applied when QJAVAAL_AudioPropertiesChanged opens the next stream.
    if (stateOf(inst) == QJAVAAL_ACTIVE && inst->pcmStream != nullptr && inst->isEncoder == 0) {
        QJPCMPriv_SetBtToHwVolume(inst->pcmStream, inst->volume);
    }
}

// Closes the stream taken from its instance (see takeStream); nothing is written to it any more.
void closeTaken(const QJAVAAL_Instance_t* inst, QJPCM_StreamId_t stream)
{
    if (stream != nullptr) {
        if (inst->isEncoder != 0) {
            QJPCMPriv_CloseHwToBt(stream);
        } else {
            QJPCMPriv_CloseBtToHw(stream);
        }
    }
}

// Takes the instance's stream, setting its state at the same moment: a write that comes later
// finds neither, and one under way has ended.
QJPCM_StreamId_t takeStream(QJAVAAL_Instance_t* inst, uint32_t state)
{
    // Emptying the field under the lock makes the caller the only holder of the stream, so it can
    // be closed after the lock is released. If two threads try at once, the second gets null and
    // closeTaken does nothing.
    StreamLock streamLock(streamMutex());
    QJPCM_StreamId_t stream = inst->pcmStream;
    inst->pcmStream = nullptr;
    setState(inst, state);
    return stream;
}

// Chooses a configuration from the table for codecs without a Configure function of their own.
// Reads the table, so the caller holds the control lock.
uint8_t qjavaal_DefaultConfigure(const uint8_t* capabilities, uint32_t codec, uint8_t* outConfig)
{
    const QJAVCODECS_CodecEntry_t* entry = nullptr;
    // The loop does not stop at a match, so the last entry wins. If an external SBC entry only
    // encodes, the internal one appended after it supplies the elements.
    for (uint32_t i = 0; i < qjavaal.table.count; ++i) {
        if (qjavaal.table.entries[i].codec == codec) {
            entry = &qjavaal.table.entries[i];
        }
    }
    if (entry == nullptr || capabilities == nullptr) {
        return QJAVAAL_A2DP_NOT_SUPPORTED_CODEC_TYPE;
    }
    // Codecs above AAC have to bring their own Configure, which QJAVAAL_Create also checks; there
    // is no general negotiation for them here.
    if (!QJ_CHECK(kModule, codec <= QUENTA_MEDIA_CODEC_AAC, "codec <= QUENTA_MEDIA_CODEC_AAC")) {
        return QJAVAAL_A2DP_NOT_SUPPORTED_CODEC_TYPE;
    }
    return negotiateConfiguration(codec, entry->elements, capabilities, outConfig);
}

// Has to be true before a codec handle is passed to the QJAVSBC encoder functions, because the
// handle of another codec refers to a different object.
bool internalEncoder(const QJAVAAL_Instance_t* inst)
{
    return inst != nullptr && inst->codec != nullptr && avsbc::isInternalEncoder(inst->codec);
}

} // namespace

extern "C" {

// Only the first start builds the module; later ones raise the count and return the same table.
// Each successful start needs its own QJAVAAL_DeInit.
QJ_API const QJAVCODECS_CodecTable_t* QJAVAAL_Init(void)
{
    Lock lock(ctrlMutex());
    if (qjavaal.initCount == 0) {
        const int32_t count = qjavaal.initCount;
        memset(&qjavaal, 0, sizeof(qjavaal));
        qjavaal.initCount = count;
        QJSLL_Init(&qjavaal.instances);
        QJSLL_Init(&qjavaal.freeList);
        for (auto& inst : qjavaal.pool) {
            QJSLL_NodeInit(&inst.node);
            QJSLL_PushBack(&qjavaal.freeList, &inst.node);
        }
        QJTIME_Init();
        qjavaal.timerId = QJTIME_TimerRegister(&qjavaal_TimerCb, 0);
        initCodecs();
    }
    ++qjavaal.initCount;
    return &qjavaal.table;
}

QJ_API QJSTATUS_t QJAVAAL_ReInitCodecs(void)
{
    Lock lock(ctrlMutex());
    if (qjavaal.initCount == 0) {
        return QJSTATUS_NO_ACTION;
    }
    // Instances waiting for their deletion job count as well: their codec objects still have to be
    // deleted by the modules that would be restarted here.
    if (!QJSLL_IsEmpty(&qjavaal.instances) || qjavaal.pendingDeletes != 0) {
        return QJSTATUS_NOT_ALLOWED;
    }
    QJAVSBC_DeInit();
    initCodecs();
    return QJSTATUS_OK;
}

// Works in three steps: stop the timer under the lock, wait for the deletion jobs without it, then
// delete the instances still listed. The codec modules go last because deleting an instance calls
// into them. Instance pointers still held by owners are invalid afterwards.
QJ_API void QJAVAAL_DeInit(void)
{
    {
        Lock lock(ctrlMutex());
        if (qjavaal.initCount <= 0 || --qjavaal.initCount > 0) {
            return;
        }
        if (qjavaal.timerId != QJTIME_INVALID_ID) {
            QJTIME_TimerStop(qjavaal.timerId);
            QJTIME_TimerDeRegister(qjavaal.timerId);
        }
        // A timer callback that was waiting for the lock still runs after this; the invalid id
        // keeps it from stopping a timer that is no longer registered.
        qjavaal.timerId = QJTIME_INVALID_ID;
        QJTIME_DeInit();
    }
    while (pendingDeletes() != 0) {
        QJOSAL_TaskDelay(kDeletePollMs);
    }
    {
        Lock lock(ctrlMutex());
        while (QJSLL_Node_t* n = QJSLL_PopFront(&qjavaal.instances)) {
            deleteStep(reinterpret_cast<QJAVAAL_Instance_t*>(n));
        }
    }
    QJAVCODECS_DeInit();
    QJAVSBC_DeInit();
}

QJ_API QJAVAAL_Instance_t* QJAVAAL_Create(QUENTA_ServiceId owner, uint32_t codec, uint32_t role, QJAVAAL_EventCb_t eventCb)
{
    Lock lock(ctrlMutex());
    QJ_CHECK(kModule, qjavaal.initCount > 0, "qjavaal.initCount > 0");
    // Entries whose deletion is still pending are not on the free list yet, so creation can fail
    // for a short time after a delete when the pool is fully used.
    auto* inst = reinterpret_cast<QJAVAAL_Instance_t*>(QJSLL_PopFront(&qjavaal.freeList));
    if (inst == nullptr) {
        return nullptr;
    }
    inst->owner = owner;
    inst->volume = 1.0f;
    inst->eventCb = eventCb;
    // With a callback the instance starts as if a signal were present, so its first packet raises
    // no start event. It is also watched at once: if another instance has the timer running, this
    // one can be reported stalled before its first packet.
    inst->signalState = eventCb != nullptr ? QJAVAAL_AUDIO_SIGNAL_DETECTED : QJAVAAL_AUDIO_STALLED;
    inst->packetCount = 0;
    inst->pcmStream = nullptr;
    memset(&inst->config, 0, sizeof(inst->config));
    QJ_CHECK(kModule, role == QJAVCODECS_CodecRole_Decoder || role == QJAVCODECS_CodecRole_Encoder,
             "role == Decoder || role == Encoder");
    inst->isEncoder = role == QJAVCODECS_CodecRole_Encoder ? 1 : 0;
    QJAVCODECS_Codec_t* object = nullptr;
    // The choice is made per role. With an external SBC encoder but no external decoder, a decoder
    // comes from QJAVSBC_Create and an encoder from QJAVCODECS_Create.
    if (codec == QUENTA_MEDIA_CODEC_SBC && inst->isEncoder == 0 && qjavaal.externalSbcDecoder == 0) {
        object = QJAVSBC_Create(codec, inst);
    } else if (codec == QUENTA_MEDIA_CODEC_SBC && inst->isEncoder != 0 && qjavaal.externalSbcEncoder == 0) {
        object = QJAVSBC_Enc_Create(codec, inst);
    } else {
        object = QJAVCODECS_Create(codec, inst);
    }
    if (object == nullptr) {
        freeInstance(inst);
        return nullptr;
    }
    QJ_CHECK(kModule, object->Start != nullptr && object->Stop != nullptr && object->Play != nullptr,
             "pCodec->Start && pCodec->Stop && pCodec->Play");
    QJ_CHECK(kModule, codec <= QUENTA_MEDIA_CODEC_AAC || object->Configure != nullptr, "pCodec->Configure");
    inst->codec = object;
    // The instance is listed only once its codec is in place, so QJAVAAL_FindInstance cannot find
    // it from inside the codec's own create call.
    setState(inst, QJAVAAL_INIT);
    QJSLL_NodeInit(&inst->node);
    QJSLL_PushBack(&qjavaal.instances, &inst->node);
    return inst;
}

QJ_API QJAVAAL_Instance_t* QJAVAAL_FindInstance(QJAVCODECS_Handle_t codecHandle)
{
    Lock lock(ctrlMutex());
    for (QJSLL_Node_t* n = QJSLL_Begin(&qjavaal.instances); n != QJSLL_End(&qjavaal.instances); n = n->pNext) {
        auto* inst = reinterpret_cast<QJAVAAL_Instance_t*>(n);
        if (inst->codec != nullptr && inst->codec->handle == codecHandle) {
            return inst;
        }
    }
    return nullptr;
}

// Affects later events and the next stream to be opened. The owner copied into the configuration
// by QJAVAAL_Start and a stream already open keep the old value.
QJ_API void QJAVAAL_UpdateOwner(QJAVAAL_Instance_t* pInst, QUENTA_ServiceId owner)
{
    if (QJ_CHECK(kModule, pInst != nullptr, "pInst != NULL")) {
        pInst->owner = owner;
    }
}

// Unlinks the instance at once and leaves the codec to a delayed job. No step here closes the PCM
// stream or stops the codec, so a running instance has to go through QJAVAAL_Stop first.
QJ_API void QJAVAAL_Delete(QJAVAAL_Instance_t* pInst)
{
    if (!QJ_CHECK(kModule, pInst != nullptr && qjavaal.initCount > 0, "pInst && initialized")) {
        return;
    }
    Lock lock(ctrlMutex());
    // An instance that is no longer listed is already being deleted; returning here keeps a second
    // job from being queued for it.
    if (!QJSLL_NodeUnlist(&qjavaal.instances, &pInst->node)) {
        return;
    }
    ++qjavaal.pendingDeletes;
    if (!QJ_CHECK(kModule, QJJOBQ_QueueGlobalJob(QJJOBQPRIO_LOW, kDeleteDelayMs, &qjavaal_deleteJob, pInst) !=
                               QJJOBQ_ID_INVALID,
                  "QJJOBQ_QueueGlobalJob(qjavaal_deleteJob)")) {
        // No job will run, so the count is taken back, or QJAVAAL_DeInit would wait forever, and
        // the deletion is done right here.
        --qjavaal.pendingDeletes;
        deleteStep(pInst);
    }
}

QJ_API QJSTATUS_t QJAVAAL_Start(QJAVAAL_Instance_t* pInst, uint32_t, uint8_t length, const uint8_t* config)
{
    if (!QJ_CHECK(kModule, pInst != nullptr, "pInst != NULL")) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    // The configuration record holds seven bytes of codec element; a longer one would run past it.
    if (length > QJAVCODECS_ELEMENTS_SIZE || (length > 0 && config == nullptr)) {
        QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "Configuration of %u bytes refused", length);
        return QJSTATUS_INVALID_PARAMETER;
    }
    Lock lock(ctrlMutex());
    // Cleared first so that a short element leaves no bytes of an earlier configuration: with a
    // length of 4, the last three bytes are zero.
    memset(&pInst->config, 0, sizeof(pInst->config));
    pInst->config.length = length;
    if (length > 0) {
        memcpy(pInst->config.elements, config, length);
    }
    pInst->config.owner = pInst->owner;
    if (pInst->codec != nullptr && pInst->codec->Start != nullptr) {
        // The state changes only after the codec's Start returns. No PCM stream exists yet; it
        // opens when the codec reports its format through QJAVAAL_AudioPropertiesChanged.
        pInst->codec->Start(pInst->codec->handle, pInst->config);
        setState(pInst, QJAVAAL_STARTED);
    }
    return QJSTATUS_OK;
}

QJ_API void QJAVAAL_Stop(QJAVAAL_Instance_t* pInst)
{
    if (!QJ_CHECK(kModule, pInst != nullptr, "pInst != NULL")) {
        return;
    }
    Lock lock(ctrlMutex());
    const uint32_t old = stateOf(pInst);
    QJA_LOG(QJLOG_LEVEL_INFO, kModule, "state --> QJAVAAL_INIT, Old-state: %d", static_cast<int>(old));
    if (old == QJAVAAL_STARTED || old == QJAVAAL_ACTIVE) {
        if (old == QJAVAAL_STARTED) {
            QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "Called QJAVAAL_Stop when state: QJAVAAL_STARTED");
        }
        // The stream goes before the codec stops, so the codec's data job finds none and its late
        // blocks are dropped. From the started state there is normally no stream, and closing null
        // does nothing.
        closeTaken(pInst, takeStream(pInst, QJAVAAL_INIT));
        if (pInst->codec != nullptr && pInst->codec->Stop != nullptr) {
            pInst->codec->Stop(pInst->codec->handle);
        }
    }
    setState(pInst, QJAVAAL_INIT);
}

// Runs on the payload path without the control lock, hence the atomic counter, signal and timer
// flag. Returns what the codec's Play returns, or 0 when the packet is refused.
QJ_API uint16_t QJAVAAL_Play(QJAVAAL_Instance_t* pInst, uint8_t* data, uint16_t length)
{
    if (!QJ_CHECK(kModule, pInst != nullptr && stateOf(pInst) >= QJAVAAL_STARTED, "pInst->state >= QJAVAAL_STARTED")) {
        return 0;
    }
    if (pInst->codec == nullptr || pInst->codec->Play == nullptr) {
        return 0;
    }
    // Counted before the timer can start, so the first tick already sees this packet and does not
    // report silence.
    __atomic_add_fetch(&pInst->packetCount, 1, __ATOMIC_ACQ_REL);
    if (pInst->eventCb != nullptr) {
        const uint32_t signal = signalOf(pInst);
        // First packet after a pause. The signal is set before each event, so a callback that
        // leads back here does not announce the start twice.
        if (signal == QJAVAAL_AUDIO_SILENCE_DETECTED || signal == QJAVAAL_AUDIO_STALLED) {
            setSignal(pInst, QJAVAAL_AUDIO_STARTED);
            send(pInst, QJAVAAL_AUDIO_STARTED);
            setSignal(pInst, QJAVAAL_AUDIO_SIGNAL_DETECTED);
            send(pInst, QJAVAAL_AUDIO_SIGNAL_DETECTED);
        }
        // The exchange lets exactly one of several concurrent callers see zero and start the
        // shared timer.
        if (__atomic_exchange_n(&qjavaal.timerRunning, 1, __ATOMIC_ACQ_REL) == 0) {
            QJTIME_TimerStart(qjavaal.timerId, 0, QJAVAAL_PACKET_RECEIVED_TIMEOUT_MS, TRUE);
        }
    }
    return pInst->codec->Play(pInst->codec->handle, data, length);
}

QJ_API uint8_t QJAVAAL_Configure(QJAVAAL_Instance_t* pInst, const uint8_t* capabilities, uint32_t codec, uint8_t* outConfig)
{
    // A codec with its own Configure decides alone and the codec argument is ignored. Otherwise,
    // also for a null instance, the table entry for that argument is used.
    if (pInst != nullptr && pInst->codec != nullptr && pInst->codec->Configure != nullptr) {
        return pInst->codec->Configure(pInst->codec->handle, capabilities, outConfig);
    }
    Lock lock(ctrlMutex());
    return qjavaal_DefaultConfigure(capabilities, codec, outConfig);
}

// Any nonzero value of down lowers the volume. Steps are factors of 1.4 and its inverse, so they
// sound more even than fixed amounts.
QJ_API void QJAVAAL_VolumeChange(QJAVAAL_Instance_t* pInst, int32_t down)
{
    if (!QJ_CHECK(kModule, pInst != nullptr, "pInst != NULL")) {
        return;
    }
    float v = pInst->volume;
    if (down == 0) {
        // From silence a factor would have no effect, so the first step goes to 0.05. The next
        // give 0.07 and 0.098, and the tenth reaches 1.033, which is capped at 1.0.
        v = v < 0.05f ? 0.05f : v * 1.4f;
        if (v >= 1.0f) {
            v = 1.0f;
        }
    } else {
        // From 1.0 nine steps lead to about 0.048; the tenth finds a value not above 0.05 and goes
        // to silence.
        v = v > 0.05f ? v * 0.71428573f : 0.0f;
    }
    pInst->volume = v;
    logVolume(pInst);
}

QJ_API void QJAVAAL_SetAbsVolume(QJAVAAL_Instance_t* pInst, float volume)
{
    if (!QJ_CHECK(kModule, pInst != nullptr, "pInst != NULL")) {
        return;
    }
    // Takes a range of 0 to 1. Values up to and including 0.05 become silence.
    pInst->volume = volume <= 0.05f ? 0.0f : volume >= 1.0f ? 1.0f : volume;
    logVolume(pInst);
}

// Returns percent, not the 0 to 1 range QJAVAAL_SetAbsVolume takes: 0.5 set there reads as 50
// here. A null instance reads as 0.
QJ_API float QJAVAAL_GetAbsVolume(QJAVAAL_Instance_t* pInst)
{
    if (pInst == nullptr) {
        return 0.0f;
    }
    float percent = pInst->volume * 100.0f;
    percent = percent <= 5.0f ? 0.0f : percent >= 100.0f ? 100.0f : percent;
    QJA_LOG(QJLOG_LEVEL_DEBUG, kModule, "Volume = %d percent", static_cast<int>(percent));
    return percent;
}

// Opens the PCM stream for a new format, replacing one already open. FALSE means a null instance
// or a wrong state; a stream that fails to open still returns TRUE, so the result does not prove
// that audio will flow.
QJ_API Boolean QJAVAAL_AudioPropertiesChanged(QJAVAAL_Instance_t* pInst, uint32_t sampleRate, uint32_t channels)
{
    if (!QJ_CHECK(kModule, pInst != nullptr, "pInst != NULL")) {
        return FALSE;
    }
    const uint32_t state = stateOf(pInst);
    QJA_LOG(QJLOG_LEVEL_INFO, kModule, "Properties changed, open/close API. SR:%u, nCh:%u, State:%d", sampleRate,
            channels, static_cast<int>(state));
    if (state != QJAVAAL_STARTED && state != QJAVAAL_ACTIVE) {
        QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "Calling audio properties in a wrong state: %d", static_cast<int>(state));
        return FALSE;
    }
    const char* role = pInst->isEncoder != 0 ? "SBC ENCODER" : "SBC DECODER";
    if (state == QJAVAAL_ACTIVE) {
        QJPCM_StreamId_t previous = takeStream(pInst, QJAVAAL_STARTED);
        QJA_LOG(QJLOG_LEVEL_INFO, kModule, "%s state --> QJAVAAL_STARTED, Old-state: QJAVAAL_ACTIVE", role);
        QJA_LOG(QJLOG_LEVEL_INFO, kModule, "%s - Calling %s()", role,
                pInst->isEncoder != 0 ? "QJPCMPriv_CloseHwToBt" : "QJPCMPriv_CloseBtToHw");
        closeTaken(pInst, previous);
        // No lock is held while the old stream closes, so QJAVAAL_Stop may have run meanwhile;
        // opening a new stream would then be pointless.
        if (stateOf(pInst) != QJAVAAL_STARTED) {
            return TRUE;
        }
    }
    const uint64_t owner = audio::ownerHandleOf(pInst->owner);
    QJPCM_StreamId_t stream = nullptr;
    if (pInst->isEncoder != 0) {
        QJA_LOG(QJLOG_LEVEL_INFO, kModule, "SBC ENCODER - Calling QJPCMPriv_OpenHwToBt()");
        // The channel count comes before the sample rate here, the reverse of this function's own
        // parameters.
        stream = QJPCMPriv_OpenHwToBt(owner, QJPCM_SOURCE_MEDIA, channels, sampleRate, 16, 0);
    } else {
        QJA_LOG(QJLOG_LEVEL_INFO, kModule, "SBC DECODER - Calling QJPCMPriv_OpenBtToHw()");
        stream = QJPCMPriv_OpenBtToHw(owner, QJPCM_SOURCE_MEDIA, channels, sampleRate, 16, 0);
        if (stream != nullptr) {
            // Set before the instance receives the stream, so the first block already plays at the
            // stored volume.
            QJPCMPriv_SetBtToHwVolume(stream, pInst->volume);
        }
    }
    // The instance stays started without a stream: output is dropped and input refused until a
    // later format report opens one.
    if (stream == nullptr) {
        QJA_LOG(QJLOG_LEVEL_ERROR, kModule, "%s - %s FAILED", role,
                pInst->isEncoder != 0 ? "QJPCMPriv_OpenHwToBt" : "QJPCMPriv_OpenBtToHw");
        return TRUE;
    }
    // The first block follows at once; it would be refused before the owner took the stream.
    pcm::waitForOwnersAnswer(stream);
    bool taken = false;
    {
        StreamLock streamLock(streamMutex());
        // A stop while the stream opened leaves the instance without one.
        if (stateOf(pInst) == QJAVAAL_STARTED) {
            pInst->pcmStream = stream;
            setState(pInst, QJAVAAL_ACTIVE);
            taken = true;
        }
    }
    if (!taken) {
        // The stream was never stored in the instance, so nobody else would close it.
        closeTaken(pInst, stream);
        return TRUE;
    }
    QJA_LOG(QJLOG_LEVEL_INFO, kModule, "%s state --> QJAVAAL_ACTIVE, Old-state: QJAVAAL_STARTED", role);
    return TRUE;
}

QJ_API void QJAVAAL_AudioOutputInterleaved(QJAVAAL_Instance_t* pInst, QJPCM_PcmBuffer_t* pPcm)
{
    if (pInst == nullptr) {
        return;
    }
    StreamLock streamLock(streamMutex());
    // Until a stream is open, decoded blocks are dropped without telling the codec.
    if (stateOf(pInst) >= QJAVAAL_STARTED && pInst->pcmStream != nullptr) {
        QJPCMPriv_WriteBtToHwInterleaved(pInst->pcmStream, pPcm);
    }
}

QJ_API void QJAVAAL_AudioOutput(QJAVAAL_Instance_t* pInst, QJPCM_PcmBuffer_t* pPcm)
{
    if (pInst == nullptr) {
        return;
    }
    StreamLock streamLock(streamMutex());
    if (stateOf(pInst) >= QJAVAAL_STARTED && pInst->pcmStream != nullptr) {
        QJPCMPriv_WriteBtToHw(pInst->pcmStream, pPcm);
    }
}

// FALSE covers a stopped instance, a missing stream and a failed read alike; the encoder has no
// block to encode in any of these cases.
QJ_API Boolean QJAVAAL_AudioInput(QJAVAAL_Instance_t* pInst, QJPCM_PcmBuffer_t* pPcm, uint32_t nBufs)
{
    if (pInst == nullptr) {
        return FALSE;
    }
    StreamLock streamLock(streamMutex());
    if (stateOf(pInst) < QJAVAAL_STARTED || pInst->pcmStream == nullptr) {
        return FALSE;
    }
    return QJPCMPriv_ReadHwToBt(pInst->pcmStream, pPcm, nBufs) == QJSTATUS_OK ? TRUE : FALSE;
}

QJ_API QJSTATUS_t QJAVAAL_WriteEncoded(QJAVAAL_Instance_t* pInst, void* data, uint16_t length)
{
    if (pInst == nullptr || data == nullptr || length == 0) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    if (stateOf(pInst) < QJAVAAL_STARTED) {
        return QJSTATUS_NOT_ALLOWED;
    }
    // Encoded data has nowhere to go without the owner's callback; saying OK would lose it quietly.
    if (pInst->eventCb == nullptr) {
        return QJSTATUS_ERROR;
    }
    // The data is handed on by pointer, not copied in this layer, and the callback runs on the
    // encoder's thread before this returns.
    send(pInst, QJAVAAL_ENCODED_DATA, data, length);
    return QJSTATUS_OK;
}

QJ_API uint32_t QJAVAAL_GetSbcKbps(void)
{
    return kSbcKbps;
}

// Answers for the decoder only; the encoder may still be external.
QJ_API Boolean QJAVAAL_InternalSbcCodecUsed(void)
{
    Lock lock(ctrlMutex());
    return qjavaal.externalSbcDecoder == 0 ? TRUE : FALSE;
}

QJ_API uint8_t QJAVAAL_GetBitPoolValue(QJAVAAL_Instance_t* pInst)
{
    return internalEncoder(pInst) ? QJAVSBC_GetBitPoolValue(pInst->codec->handle) : 0;
}

// A result of 0 from an instance without the internal encoder leaves both output parameters
// untouched, so callers must check it before reading them.
QJ_API uint32_t QJAVAAL_ConfigureEncoder(QJAVAAL_Instance_t* pInst, const QJAVSBC_StreamParams_t* params, uint32_t codec,
                                  uint16_t* pFrameLen, SbcEncoder* pEncoderOut)
{
    return internalEncoder(pInst) ? QJAVSBC_Configure(pInst->codec->handle, params, codec, pFrameLen, pEncoderOut)
                                  : 0;
}

QJ_API uint32_t QJAVAAL_ModBitRate(QJAVAAL_Instance_t* pInst, uint16_t* pFrameLen, uint16_t increase)
{
    return internalEncoder(pInst) ? QJAVSBC_ModBitRate(pInst->codec->handle, pFrameLen, increase) : 0;
}

} // extern "C"

} // namespace quenta::avaal
