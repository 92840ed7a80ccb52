// Codec registry: the application's own codecs, their table and the six operations, and the
// codec objects the adaptation layer calls through.

#include <quenta/qjavaal.h>

#include "quenta/base/qjaudiolog.h"
#include "quenta/base/qjcheck.h"

#include <cstring>
#include <mutex>

namespace quenta::avcodecs {
namespace {

constexpr uint8_t kModule = audio::kModCodecs;

// One registration serves all codecs: the functions here are shared, and objects from the pool
// carry copies of them. A pool object is in either the free list or the used list.
struct Registry {
    QJAVCODECS_CreateFn_t create;
    QJAVCODECS_DeleteFn_t del;
    QJAVCODECS_StartFn_t start;
    QJAVCODECS_StopFn_t stop;
    QJAVCODECS_PlayFn_t play;
    QJAVCODECS_ConfigureFn_t configure;
    QJAVCODECS_CodecTable_t table;
    QJSLL_t freeList;
    QJSLL_t usedList;
    QJAVCODECS_Codec_t pool[QJAVCODECS_MAX_CODECS];
};

Registry registry;
// Guards the codec registry (its table, functions and codec list); taken by the threads that set the table and
// that create, start or delete codecs.
std::recursive_mutex registryMutex;

// Looks for an entry that is both SBC and a decoder. The caller must have limited `count` to the
// size of the table, as the loop trusts it.
bool hasExternalSbcDecoder(const QJAVCODECS_CodecTable_t& table)
{
    for (uint32_t i = 0; i < table.count; ++i) {
        if (table.entries[i].codec == QUENTA_MEDIA_CODEC_SBC && (table.entries[i].flags & QJAVCODECS_FLAG_DECODES)) {
            return true;
        }
    }
    return false;
}

QJSTATUS_t reInitResult(QJSTATUS_t status)
{
    // A registration before the layer's initialisation takes effect there.
    return status == QJSTATUS_NO_ACTION ? QJSTATUS_OK : status;
}

Boolean matchHandle(QJSLL_Node_t* node, void* key)
{
    // The cast from list node to codec object holds only while the node is the first member of
    // QJAVCODECS_Codec_t; QJAVCODECS_Create depends on the same layout.
    return reinterpret_cast<QJAVCODECS_Codec_t*>(node)->handle == key ? TRUE : FALSE;
}

// Installed as the Delete of the objects made by QJAVCODECS_Create, so that the object returns to
// the free list before the application's own delete function runs.
void qjavcodecs_Delete(QJAVCODECS_Handle_t handle)
{
    QJAVCODECS_DeleteFn_t del = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(registryMutex);
        QJSLL_Node_t* node = QJSLL_FindElement(&registry.usedList, &matchHandle, handle);
        if (node != nullptr) {
            QJSLL_NodeUnlist(&registry.usedList, node);
            QJSLL_PushBack(&registry.freeList, node);
        } else {
            QJA_LOG(QJLOG_LEVEL_ERROR, kModule, "Unable to find codec instance");
        }
        // The function is copied under the lock and called after it is released, so the
        // application's code does not run with the registry locked.
        del = registry.del;
    }
    if (del != nullptr) {
        del(handle);
    }
}

} // namespace

extern "C" {

QJ_API QJSTATUS_t QJAVCODECS_Register(const QJAVCODECS_CodecTable_t* pTable, QJAVCODECS_CreateFn_t create,
                               QJAVCODECS_DeleteFn_t del, QJAVCODECS_StartFn_t start, QJAVCODECS_StopFn_t stop,
                               QJAVCODECS_PlayFn_t play, QJAVCODECS_ConfigureFn_t configure)
{
    QJA_LOG(QJLOG_LEVEL_INFO, kModule, ">> QJAVCODECS_Register()");
    // `configure` is the one function that may be null; it is stored as it is and handed on in the
    // codec object.
    if (pTable == nullptr || create == nullptr || del == nullptr || start == nullptr || stop == nullptr ||
        play == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    // The layer's table has five entries; without an SBC decoder of its own the application must
    // leave one of them for the internal SBC codec.
    const uint32_t count = pTable->count & 0xFF;
    if (count > QJAVCODECS_MAX_CODECS) {
        QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "Too many codecs: %u", count);
        return QJSTATUS_INVALID_PARAMETER;
    }
    // The checks work on a copy, and the registry is changed only after all of them have passed,
    // so a refused table leaves the earlier registration in force.
    QJAVCODECS_CodecTable_t copy = *pTable;
    copy.count = count;
    if (count == QJAVCODECS_MAX_CODECS && !hasExternalSbcDecoder(copy)) {
        QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "No room for the internal SBC codec");
        return QJSTATUS_INVALID_PARAMETER;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Application codecs may only decode; one entry flagged as an encoder refuses the whole
        // table.
        if ((copy.entries[i].flags & QJAVCODECS_FLAG_ENCODES) != 0) {
            QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "Unexpected encoder");
            return QJSTATUS_INVALID_PARAMETER;
        }
    }
    {
        // Table and functions are replaced under one lock, so QJAVCODECS_Create can't see a mix of
        // two registrations. The block ends before the adaptation layer is asked to read the table
        // again.
        std::lock_guard<std::recursive_mutex> lock(registryMutex);
        registry.table = copy;
        registry.create = create;
        registry.del = del;
        registry.start = start;
        registry.stop = stop;
        registry.play = play;
        registry.configure = configure;
    }
    return reInitResult(QJAVAAL_ReInitCodecs());
}

QJ_API QJSTATUS_t QJAVCODECS_Unregister(void)
{
    {
        std::lock_guard<std::recursive_mutex> lock(registryMutex);
        // The second test covers a call before QJAVCODECS_Init: the list is then still zeroed,
        // with a null link, and must not count as holding codecs in use.
        if (!QJSLL_IsEmpty(&registry.usedList) && registry.usedList.dummyNode.pNext != nullptr) {
            return QJSTATUS_NOT_ALLOWED;
        }
        // Setting the count to 0 is enough to empty the table; the entries and the functions stay
        // where they are.
        registry.table.count = 0;
    }
    return reInitResult(QJAVAAL_ReInitCodecs());
}

QJ_API void QJAVCODECS_Init(QJAVCODECS_CodecTable_t* pTable)
{
    // Rebuilds both lists from the pool, so every object counts as free afterwards, even one still
    // handed out. It has to run before QJAVCODECS_Create. The table is not reset, which lets a
    // registration made earlier take effect here.
    std::lock_guard<std::recursive_mutex> lock(registryMutex);
    QJSLL_Init(&registry.freeList);
    QJSLL_Init(&registry.usedList);
    for (auto& codec : registry.pool) {
        QJSLL_NodeInit(&codec.node);
        QJSLL_PushBack(&registry.freeList, &codec.node);
    }
    *pTable = registry.table;
}

// There is nothing to release: the pool is static, the registration is kept, and the next
// QJAVCODECS_Init builds the lists anew.
QJ_API void QJAVCODECS_DeInit(void) {}

QJ_API QJAVCODECS_Codec_t* QJAVCODECS_Create(uint32_t codec, QJAVAAL_Instance_t*)
{
    QJA_LOG(QJLOG_LEVEL_INFO, kModule, ">> QJAVCODECS_Create(codec = %d)", static_cast<int>(codec));
    // Held across the application's create function as well; the mutex is recursive, so that
    // function may call back into the registry on the same thread.
    std::lock_guard<std::recursive_mutex> lock(registryMutex);
    if (registry.create == nullptr) {
        return nullptr;
    }
    auto* object = reinterpret_cast<QJAVCODECS_Codec_t*>(QJSLL_PopFront(&registry.freeList));
    if (object == nullptr) {
        QJA_LOG(QJLOG_LEVEL_ERROR, kModule, "Error creating new codec instance. Out of instances?");
        return nullptr;
    }
    object->handle = registry.create(codec);
    // Start, Stop, Play and Configure are fixed in the object now, and a later registration
    // doesn't change them. Delete goes through the registry's own function, which looks up the
    // application's at the time of the call.
    object->Delete = &qjavcodecs_Delete;
    object->Start = registry.start;
    object->Stop = registry.stop;
    object->Play = registry.play;
    object->Configure = registry.configure;
    QJSLL_PushBack(&registry.usedList, &object->node);
    return object;
}

QJ_API Boolean QJAVCODECS_SetAudioProperties(QJAVCODECS_Handle_t handle, uint32_t sampleRate, uint32_t channels)
{
    // The codec knows only its own handle; the adaptation layer finds the instance that uses it.
    // The audio output and write calls below take the same route.
    QJAVAAL_Instance_t* inst = QJAVAAL_FindInstance(handle);
    if (inst == nullptr) {
        QJA_LOG(QJLOG_LEVEL_ERROR, kModule, "Unable to find avaal instance");
        return FALSE;
    }
    return QJAVAAL_AudioPropertiesChanged(inst, sampleRate, channels);
}

QJ_API void QJAVCODECS_AudioOutputInterleaved(QJAVCODECS_Handle_t handle, QJPCM_PcmBuffer_t* pPcm)
{
    QJAVAAL_Instance_t* inst = QJAVAAL_FindInstance(handle);
    if (inst == nullptr) {
        QJA_LOG(QJLOG_LEVEL_ERROR, kModule, "Unable to find avaal instance");
        return;
    }
    // The buffer is passed through as given; without an instance it is dropped after the log line.
    QJAVAAL_AudioOutputInterleaved(inst, pPcm);
}

QJ_API void QJAVCODECS_AudioOutput(QJAVCODECS_Handle_t handle, QJPCM_PcmBuffer_t* pPcm)
{
    QJAVAAL_Instance_t* inst = QJAVAAL_FindInstance(handle);
    if (inst == nullptr) {
        QJA_LOG(QJLOG_LEVEL_ERROR, kModule, "Unable to find avaal instance");
        return;
    }
    QJAVAAL_AudioOutput(inst, pPcm);
}

QJ_API QJSTATUS_t QJAVCODECS_WriteEncoded(QJAVCODECS_Handle_t handle, void* data, uint16_t length)
{
    QJAVAAL_Instance_t* inst = QJAVAAL_FindInstance(handle);
    // A missing instance is reported by the status alone, without the log line the calls above
    // write.
    return inst != nullptr ? QJAVAAL_WriteEncoded(inst, data, length) : QJSTATUS_ERROR;
}

} // extern "C"

} // namespace quenta::avcodecs
