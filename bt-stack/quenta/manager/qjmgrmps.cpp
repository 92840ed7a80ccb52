// The multi-profile SDP record: published at the start with no scenario, its single-device
// scenario mask set and cleared as the first service of a type comes and the last one goes. The
// scenario value is replaced by a new buffer at every change, the record locked meanwhile.

#include <stackkit/sdp.h>

#include <quenta/qjmgrmps.h>
#include <quenta/qjmediamgr.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjtime.h>
#include <quenta/qjutils.h>

#include "quenta/manager/qjmgr_modules.h"
#include "quenta/base/qjcheck.h"
#include "quenta/service/qjservice_modules.h"

#include <cstring>
#include <vector>

namespace quenta::manager {
namespace {

// Passed at registration and handed back to streamTimer as its context, which ignores a call
// carrying another value.
constexpr uint32_t kStreamTimerTag = 3;
constexpr uint16_t kScenariosAttribute = 0x0200;
// One leading byte plus the eight bytes of the 64-bit mask; makeScenarioValue allocates exactly
// this much.
constexpr uint8_t kScenarioSize = 9;
// Sizes the attribute array and is written to the record's count, so it must match the entries
// filled in QJMGRMPS_MdHandlingAddSdpRecord, indexes 0 to 3.
constexpr uint8_t kAttributeCount = 4;
// The registry holds at most this many services at once.
constexpr uint32_t kMaxServices = 64;

constexpr uint8_t kServiceClass[] = {0x35, 0x03, 0x19, 0x11, 0x3B};
constexpr uint8_t kProfileDescriptor[] = {0x35, 0x08, 0x35, 0x06, 0x19, 0x11, 0x3A, 0x09, 0x01, 0x00};
constexpr uint8_t kDependencies[] = {0x09, 0x00, 0x06};

// The record and its attribute array are heap blocks owned here, set together and dropped
// together. A null record means nothing is published, and the functions that touch the attributes
// rely on that test having been made first.
struct Mps {
    SdpRecord* record = nullptr;
    SdpAttribute* attributes = nullptr;
    uint8_t timerStream = QJTIME_INVALID_ID;
};

Mps mps;

const char* typeName(uint32_t type)
{
    switch (type) {
    case QUENTA_SERVICE_CALL:
        return "QUENTA_SERVICE_CALL";
    case QUENTA_SERVICE_MEDIA_AUDIO:
        return "QUENTA_SERVICE_MEDIA_AUDIO";
    case QUENTA_SERVICE_PIM:
        return "QUENTA_SERVICE_PIM";
    default:
        return "QUENTA_SERVICE_UNKNOWN";
    }
}

// The caller owns the returned buffer, which is null when the allocation fails. The mask goes in
// big-endian after the leading byte: a mask of 5 gives 0x0B, seven zero bytes, then 0x05.
uint8_t* makeScenarioValue(uint64_t scenarios)
{
    auto* value = static_cast<uint8_t*>(QJOSAL_Malloc(kScenarioSize));
    if (value != nullptr) {
        value[0] = 0x0B;
        QJUTILS_StoreBE64(value + 1, scenarios);
    }
    return value;
}

void makeScenarioAttribute(SdpAttribute& attribute)
{
    attribute.id = kScenariosAttribute;
    attribute.len = kScenarioSize;
    attribute.value = makeScenarioValue(0);
    attribute.flags = 0;
}

// The index is the position QJMGRMPS_MdHandlingAddSdpRecord gives this attribute; moving it there
// means changing it here. The array is dereferenced unchecked, so a record must exist.
SdpAttribute& scenarioAttribute()
{
    return mps.attributes[2];
}

// The mask has no second copy: it is read back from the bytes in the record, past the leading one.
// No record or no value reads as 0. Callers hold the manager lock, since applyChange frees this
// buffer.
uint64_t scenariosNow()
{
    const uint8_t* value = mps.record != nullptr ? scenarioAttribute().value : nullptr;
    return value != nullptr ? QJUTILS_LoadBE64(value + 1) : 0;
}

// Whether the record's scenarios call for the mask to change: when adding, none of its bits is
// set; when removing, all of them are.
bool qualifies(uint64_t scenarios, uint64_t mask, bool add)
{
    // With scenarios 01 (binary), adding 10 qualifies but adding 01 or 11 does not, as a bit is
    // already there. Removing 01 qualifies, while removing 11 does not, as one of its bits is
    // missing.
    return add ? (scenarios & mask) == 0 : (scenarios & mask) == mask;
}

// Works out which mask bits to set or clear, 0 meaning that the record stays as it is. The list
// has to show the state after the event: an added service is already in it, a removed one is
// already gone.
uint64_t changeOf(const QJMGRMPS_Service_t* services, uint32_t count, QUENTA_ServiceId id, bool add)
{
    uint32_t sameType = 0;
    bool newMediaComplete = false;
    for (uint32_t i = 0; i < count; ++i) {
        if (services[i].serviceId.service == id.service) {
            ++sameType;
            if (services[i].serviceId.id == id.id) {
                newMediaComplete = services[i].a2dpAndAvrcp != FALSE;
            }
        }
    }
    // The first of its type leaves a count of 1 when added, the last a count of 0 when removed. A
    // second call service gives 2 on adding, so it is no edge.
    const bool edge = add ? sameType == 1 : sameType == 0;
    const bool media = id.service == QUENTA_SERVICE_MEDIA_AUDIO;
    // An added media service counts only with both A2DP and AVRCP. One that is not in the list at
    // all also ends here, as the flag then stays false.
    if (media && add && !newMediaComplete) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "No need to set MPS mask bits.\n");
        return 0;
    }
    // Media goes on without an edge: a second media service may be the first complete one, and one
    // that goes may take a scenario with it while others remain.
    if (!edge && !media) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "No need to update MPS record");
        return 0;
    }
    if (id.service != QUENTA_SERVICE_CALL && id.service != QUENTA_SERVICE_PIM && !media) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "No need to set MPS mask bits.\n");
        return 0;
    }
    // A scenario that another media service still supports stays when one goes.
    bool otherMedia = false;
    // Both flags stay false when adding, so nothing is held back then.
    bool otherComplete = false;
    for (uint32_t i = 0; i < count; ++i) {
        if (services[i].serviceId.service == QUENTA_SERVICE_MEDIA_AUDIO && !add) {
            otherMedia = true;
            otherComplete = otherComplete || services[i].a2dpAndAvrcp != FALSE;
        }
    }
    // If a media service without AVRCP remains after a complete one goes, the phonebook bit is
    // kept, while the hands-free bit may be cleared.
    const uint64_t kept = (otherComplete ? QJMGRMPS_MASK_HANDS_FREE : 0) | (otherMedia ? QJMGRMPS_MASK_PHONEBOOK : 0);
    const uint64_t scenarios = scenariosNow();
    uint64_t change = 0;
    // Each bit stands for a pair of services, so the changed one is matched against the types it
    // pairs with. A call needs a complete media service as its partner; a PIM service takes one of
    // either kind.
    for (uint32_t i = 0; i < count; ++i) {
        const QJMGRMPS_Service_t& other = services[i];
        const uint32_t type = other.serviceId.service;
        uint64_t mask = 0;
        if (id.service == QUENTA_SERVICE_CALL && type == QUENTA_SERVICE_MEDIA_AUDIO && other.a2dpAndAvrcp) {
            mask = QJMGRMPS_MASK_HANDS_FREE;
        } else if (id.service == QUENTA_SERVICE_PIM && type == QUENTA_SERVICE_MEDIA_AUDIO) {
            mask = QJMGRMPS_MASK_PHONEBOOK;
        } else if (media && type == QUENTA_SERVICE_CALL) {
            mask = QJMGRMPS_MASK_HANDS_FREE;
        } else if (media && type == QUENTA_SERVICE_PIM) {
            mask = QJMGRMPS_MASK_PHONEBOOK;
        }
        if (media) {
            mask &= ~kept;
        }
        // The scenarios were read once before the loop, so two partners of one type both qualify
        // and add the same bit, which the OR absorbs.
        if (mask != 0 && qualifies(scenarios, mask, add)) {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "Updating MPS for %s\n", typeName(type));
            change |= mask;
        }
    }
    return change;
}

// Needs the manager lock and an existing record, both seen to by QJMGRMPS_UpdateScenarios. True
// means that the new value is in place and the record was unlocked successfully.
bool applyChange(uint64_t change, bool add)
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Updating MPS bit mask\n");
    const BtStatus locked = SDP_LockRecord(mps.record);
    if (locked != BT_STATUS_SUCCESS) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "Failed to lock SPMD Record. Status: %d\n", locked);
        return false;
    }
    const uint64_t scenarios = scenariosNow();
    // From 01, adding 10 gives 11; removing 01 from 11 leaves 10. The new buffer is made before
    // the old one is freed, so a failed allocation leaves the old value standing.
    uint8_t* value = makeScenarioValue(add ? scenarios | change : scenarios & ~change);
    bool changed = value != nullptr;
    if (changed) {
        QJOSAL_Free(const_cast<U8*>(scenarioAttribute().value));
        scenarioAttribute().value = value;
    }
    // Runs even when no buffer could be made, or the record would stay locked; the flag tells the
    // kit whether the value changed.
    const BtStatus unlocked = SDP_UnlockRecord(mps.record, changed ? TRUE : FALSE);
    if (unlocked == BT_STATUS_SUCCESS) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "SPMD record unlocked succesfully\n");
    } else {
        MGR_LOG(QJLOG_LEVEL_ERROR, "Failed to unlock SPMD Record. Status: %d\n", unlocked);
        changed = false;
    }
    return changed;
}

// The timer's argument is a worker command code. The callback only queues it, and the work itself
// runs on the manager worker.
void streamTimer(uint32_t context, uint32_t argument)
{
    if (context == kStreamTimerTag) {
        QJMGRINT_StartWorker(argument);
    }
}

} // namespace
} // namespace quenta::manager

using namespace quenta;
using namespace quenta::manager;

extern "C" {

// The pointers are reset without freeing anything, so a record from an earlier run must have gone
// through QJMGRMPS_Deinit first.
void QJMGRMPS_Init(void)
{
    mps.record = nullptr;
    mps.attributes = nullptr;
    mps.timerStream = QJTIME_TimerRegister(streamTimer, kStreamTimerTag);
    QJ_CHECK(kModule, mps.timerStream != QJTIME_INVALID_ID, "qjmgrmps.timerStream != QJTIME_INVALID_ID");
}

void QJMGRMPS_Deinit(void)
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Remove Multi Profile Specification record");
    // The service events still delivered while the library stops update the record under the
    // manager lock.
    {
        Locked locked;
        if (mps.record != nullptr) {
            // The record leaves the kit before its memory is freed, because it points into these
            // buffers.
            QJ_CHECK(kModule, SDP_RemoveRecord(mps.record) == BT_STATUS_SUCCESS,
                     "BT_STATUS_SUCCESS == SDP_RemoveRecord( qjmgrmps.mpsRecord )");
            // The value goes first, as it is reached through the attribute array. The other three
            // attributes point at constant arrays and have nothing to free.
            QJOSAL_Free(const_cast<U8*>(scenarioAttribute().value));
            QJOSAL_Free(mps.attributes);
            QJOSAL_Free(mps.record);
            mps.record = nullptr;
            mps.attributes = nullptr;
        }
    }
    // Resetting the id makes a second call skip the deregistration.
    if (mps.timerStream != QJTIME_INVALID_ID) {
        QJTIME_TimerDeRegister(mps.timerStream);
        mps.timerStream = QJTIME_INVALID_ID;
    }
}

void QJMGRMPS_MdHandlingAddSdpRecord(Boolean)
{
    {
        // A controller that started again brings the settings step back: the record stays.
        Locked locked;
        if (mps.record != nullptr) {
            return;
        }
    }
    auto* record = static_cast<SdpRecord*>(QJOSAL_Malloc(sizeof(SdpRecord)));
    auto* attributes = static_cast<SdpAttribute*>(QJOSAL_Malloc(kAttributeCount * sizeof(SdpAttribute)));
    if (record == nullptr || attributes == nullptr) {
        QJOSAL_Free(record);
        QJOSAL_Free(attributes);
        MGR_LOG(QJLOG_LEVEL_ERROR, "MDH, failed to add SDP record");
        return;
    }
    // Clears the fields of the kit's record that are not filled in below.
    std::memset(record, 0, sizeof *record);
    // The constant arrays have static storage, so the attributes can point at them for as long as
    // the record lives.
    attributes[0] = SdpAttribute{0x0001, sizeof kServiceClass, kServiceClass, 0};
    attributes[1] = SdpAttribute{0x0009, sizeof kProfileDescriptor, kProfileDescriptor, 0};
    makeScenarioAttribute(attributes[2]);
    attributes[3] = SdpAttribute{0x0202, sizeof kDependencies, kDependencies, 0};
    record->num = kAttributeCount;
    record->attribs = attributes;
    Locked locked;
    mps.record = record;
    mps.attributes = attributes;
    if (SDP_AddRecord(record) == BT_STATUS_SUCCESS) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "MDH, SDP record added successfully");
    } else {
        MGR_LOG(QJLOG_LEVEL_ERROR, "MDH, failed to add SDP record");
    }
}

// Returns TRUE only when the record's mask was really changed. FALSE covers a missing record,
// nothing to change, and a failed change alike.
Boolean QJMGRMPS_UpdateScenarios(const QJMGRMPS_Service_t* services, uint32_t count, QUENTA_ServiceId id, Boolean add)
{
    Locked locked;
    if (mps.record == nullptr) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "qjmgrmps.mpsRecord uninitialized");
        return FALSE;
    }
    // A null list counts as empty, whatever count says.
    const uint64_t change = changeOf(services, services != nullptr ? count : 0, id, add != FALSE);
    if (change != 0 && applyChange(change, add != FALSE)) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "MPS record update finished\n");
        return TRUE;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "No need to update MPS record\n");
    return FALSE;
}

// Builds the service list from the registry and passes it on. The lock is held from reading the
// registry to updating the record, so the two agree; QJMGRMPS_UpdateScenarios takes it again on
// the same thread, so it must allow nesting.
Boolean QJMGRMPS_MDHandling_CheckForMpsRecordUpdate(QUENTA_ServiceId id, Boolean add)
{
    QUENTA_ServiceId ids[kMaxServices];
    std::vector<QJMGRMPS_Service_t> services;
    Locked locked;
    const uint32_t count = serviceIds(ids, kMaxServices);
    for (uint32_t i = 0; i < count; ++i) {
        const bool media = ids[i].service == QUENTA_SERVICE_MEDIA_AUDIO;
        // The A2DP and AVRCP queries are made for media services alone; other types are listed as
        // not complete.
        const bool complete = media && QJMEDIA_IsA2dpSupported(ids[i]) && QJMEDIA_IsAvrcpSupported(ids[i]);
        services.push_back(QJMGRMPS_Service_t{ids[i], static_cast<Boolean>(complete ? TRUE : FALSE)});
    }
    return QJMGRMPS_UpdateScenarios(services.data(), static_cast<uint32_t>(services.size()), id, add);
}

uint64_t QJMGRMPS_Scenarios(void)
{
    Locked locked;
    return scenariosNow();
}

// Multi-device handling is off: there is no stream to stop, start, halt or resume, and no other
// device's call to wait for.
void QJMGRMPS_MdHandlingStopStream(const void*) {}

void QJMGRMPS_MdHandlingStartStream(const void*) {}

void QJMGRMPS_MdHandlingHaltOrResumeStream(uint32_t) {}

Boolean QJMGRMPS_MDHandling_CheckAudioState(const bdAddr*)
{
    return FALSE;
}

Boolean QJMGRMPS_mdhandling_checkAudioStateId(QUENTA_ServiceId)
{
    return FALSE;
}

} // extern "C"
