// Device deletion: a small step machine over the pending deletions (the kit's keys of the device,
// then the kit's knowledge of it, then the report), because the kit cannot forget a device whose
// link is up: a deletion the kit answers "pending" rests until that link goes down or a periodic
// timer resumes it. Also the device database's updates from the service events on their way to
// the application: what a connected device told its services about itself.

#include <stackkit/remote.h>

#include <quenta/qjcallmgr.h>
#include <quenta/qjdb.h>
#include <quenta/qjosal.h>
#include <quenta/qjtime.h>
#include <quenta/qjutils.h>
#include <quenta/quenta.h>

#include "portal/osal/common/qjosal_lock.h"
#include "quenta/manager/qjmgr_modules.h"

#include <cstring>
#include <memory>
#include <vector>

namespace quenta::manager {
namespace {

// A tick comes every 3000 ms while the timer runs and resumes deletions at least kResumeAfterMs
// old. One that started the timer is about 3000 ms old at the first tick and is resumed then; one
// added 1000 ms later is only about 2000 ms old at that tick and waits for the next.
constexpr uint32_t kTimerPeriodMs = 3000;
constexpr uint32_t kConnectedRetryMs = 300;
constexpr uint32_t kResumeAfterMs = 2501;

// State of one deletion. The listed entry is what a later resume starts from, while runSteps works
// on a copy, so a change made to the copy is lost unless it is also written to the listed entry,
// as securityStep does for a pending answer.
struct Deletion {
    bdAddr identityAddr{};
    bdAddr currentAddr{};
    // With None the deletion ends without a result log and without an event to the application.
    DeletionReport report = DeletionReport::None;
    bool waitingForResolving = false;
    QJSTATUS_t status = QJSTATUS_OK;
    // Set once when the entry is listed and not renewed on a resume, so an entry that stays listed
    // past the limit is due again at the next tick.
    uint32_t startTime = 0;
    // 1 deletes the keys, 2 chooses the way on, 3 deletes the device from the kit's list, 4
    // reports and unlists. 0 is set in a working copy to end the run while the entry stays listed.
    uint16_t step = 1;
    // Makes step 2 skip the kit's device list, so the status set by the key step is the one
    // reported.
    bool securityFailed = false;
    bool useCurrentAddr = false;
};

struct Deletions {
    // At most one entry per identity address, because both functions that add entries look for the
    // address first under the same lock. Held by pointer, so an entry keeps its place in memory
    // when the vector grows.
    std::vector<std::unique_ptr<Deletion>> items;
    // The deletions lock: the list of pending deletions and its timer. Taken alone by the application's threads
    // that ask for a deletion, the worker and the timer task's callback.
    QJOSAL_SemaHandle_t sema = nullptr;
    uint8_t timer = QJTIME_INVALID_ID;
    bool timerRunning = false;
};

Deletions del;

void takeDeleteLock()
{
    QJ_CHECK(kModule, QJOSAL_SemaPend(del.sema, QJOSAL_INFINITE), "deleteDeviceSema");
}

void giveDeleteLock()
{
    QJOSAL_SemaPost(del.sema);
}

using DeleteLock = QJOSAL_ScopedLock<takeDeleteLock, giveDeleteLock>;

// The caller must hold the deletions lock, and may use the returned pointer only while holding it,
// since another thread can erase the entry afterwards.
Deletion* findItem(const bdAddr& identity)
{
    for (auto& item : del.items) {
        if (sameAddr(item->identityAddr, identity)) {
            return item.get();
        }
    }
    return nullptr;
}

// Needs the deletions lock. A running timer keeps its period: asking for 300 ms while the 3000 ms
// timer runs changes nothing. If the start fails, timerRunning stays false and the next call tries
// again.
void startTimer(uint32_t periodMs)
{
    if (!del.timerRunning && del.timer != QJTIME_INVALID_ID) {
        del.timerRunning = QJTIME_TimerStart(del.timer, 0, periodMs, TRUE) != FALSE;
    }
}

// Needs the deletions lock. One timer serves the whole list, so it must go on while another entry
// is still listed.
void stopTimerWhenEmpty()
{
    if (del.items.empty() && del.timerRunning) {
        QJTIME_TimerStop(del.timer);
        del.timerRunning = false;
    }
}

// The address the kit is asked about. The identity address remains the key into the list and the
// database even when the kit is given the current one.
const bdAddr& addressOf(const Deletion& item)
{
    return item.useCurrentAddr ? item.currentAddr : item.identityAddr;
}

// Step 1. Leaves the next step in item.step: 0 when the kit answers pending, otherwise 2, with
// securityFailed telling step 2 whether the kit's device list is still to be handled.
void securityStep(Deletion& item)
{
    const BtStatus status = SEC_DeleteDeviceRecordExx(addressOf(item).addr);
    switch (status) {
    case BT_STATUS_SUCCESS:
        MGR_LOG(QJLOG_LEVEL_DEBUG, "SEC_DeleteDeviceRecordExx returned: Ok");
        break;
    case BT_STATUS_PENDING: {
        DeleteLock locked;
        // The working copy ends with this run, so the resume point goes into the listed entry: a
        // later deleteWaiting copies step 2 and does not ask for the key deletion again. The
        // look-up is by address because the entry may have been removed meanwhile.
        if (Deletion* listed = findItem(item.identityAddr)) {
            listed->waitingForResolving = true;
            listed->step = 2;
        }
        MGR_LOG(QJLOG_LEVEL_DEBUG, "SEC_DeleteDeviceRecordExx returned: Pending");
        item.step = 0;
        return;
    }
    case BT_STATUS_FAILED:
        MGR_LOG(QJLOG_LEVEL_DEBUG, "SEC_DeleteDeviceRecordExx returned: Failed");
        // A device with a device record but no core record has only that leftover to lose, so the
        // record is deleted here and the deletion counts as successful. securityFailed is still
        // set, which leads from step 2 straight to step 4 with QJSTATUS_OK.
        if (!db::coreRecordExists(&item.identityAddr) && db::deviceRecordExists(&item.identityAddr)) {
            MGR_LOG(QJLOG_LEVEL_DEBUG,
                    "Device: [" ADDR_FMT "] not found on the coreList, but found on deviceList. Will be deleted.",
                    ADDR_ARGS(item.identityAddr));
            QJDB_DeleteRecord(QJDB_RECORD_DEVICE, &item.identityAddr);
            item.status = QJSTATUS_OK;
        } else {
            item.status = QJSTATUS_ERROR;
        }
        item.securityFailed = true;
        break;
    case BT_STATUS_INVALID_PARM:
        MGR_LOG(QJLOG_LEVEL_DEBUG, "SEC_DeleteDeviceRecordExx returned: Invalid parameter");
        item.status = QJSTATUS_INVALID_PARAMETER;
        item.securityFailed = true;
        break;
    default:
        MGR_LOG(QJLOG_LEVEL_WARNING, "SEC_DeleteDeviceRecordExx returned: Unknown status %d", status);
        item.status = QJSTATUS_ERROR;
        item.securityFailed = true;
        break;
    }
    item.step = 2;
}

// Step 3. Its outcome replaces the status of the key step, and each path goes on to step 4. For
// example, an answer of 37 becomes QJSTATUS_BUSY, which completeStep logs as a failed deletion
// before it unlists the entry.
void stackListStep(Deletion& item)
{
    const BtDeviceContext* context = DS_FindDeviceEx(addressOf(item).addr);
    BtStatus status = BT_STATUS_NOT_FOUND;
    // The null test must come first, as the rest reads the context. An entry that is not BR/EDR
    // and has 0xF0 in the last byte tested here is treated like a missing one, so DS_DeleteDevice
    // is not called with that identity address.
    if (context == nullptr || (context->addrType != kBrEdr && context->identityAddr[6] == 0xF0)) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "No matching device found in stack devices list");
        MGR_LOG(QJLOG_LEVEL_WARNING, "DS_DeleteDevice returned: Device not found");
        item.status = QJSTATUS_NOT_FOUND;
        item.step = 4;
        return;
    }
    if (context->addrType == kBrEdr) {
        status = DS_DeleteDevice(addressOf(item).addr);
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Attempt to finally remove the device with public address, returned %d", status);
    } else {
        // For other address types the kit's own identity address is used, as the address that
        // found the context may be the device's current one.
        status = DS_DeleteDevice(context->identityAddr);
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Attempt to finally remove the device with identity address, returned %d", status);
    }
    switch (status) {
    case BT_STATUS_SUCCESS:
        MGR_LOG(QJLOG_LEVEL_DEBUG, "DS_DeleteDevice returned ok");
        item.status = QJSTATUS_OK;
        break;
    case BT_STATUS_FAILED:
        MGR_LOG(QJLOG_LEVEL_ERROR, "DS_DeleteDevice failed, not removed from LL Privacy resolving list");
        item.status = QJSTATUS_ERROR;
        break;
    case 5:
        MGR_LOG(QJLOG_LEVEL_DEBUG, "DS_DeleteDevice returned: Device in use");
        item.status = QJSTATUS_BUSY;
        break;
    case 37:
        MGR_LOG(QJLOG_LEVEL_DEBUG, "DS_DeleteDevice returned: Device bonded");
        item.status = QJSTATUS_BUSY;
        break;
    case BT_STATUS_NOT_FOUND:
        MGR_LOG(QJLOG_LEVEL_DEBUG, "DS_DeleteDevice returned: Device not found");
        item.status = QJSTATUS_NOT_FOUND;
        break;
    case BT_STATUS_INVALID_PARM:
        MGR_LOG(QJLOG_LEVEL_DEBUG, "DS_DeleteDevice returned: Invalid parameter");
        item.status = QJSTATUS_INVALID_PARAMETER;
        break;
    case BTDS_LINK_CONNECTED: {
        MGR_LOG(QJLOG_LEVEL_DEBUG,
                "Link still connected while attempting to remove the device, restarting removal timer");
        DeleteLock locked;
        startTimer(kConnectedRetryMs);
        break;
    }
    default:
        item.status = QJUTILS_ConvertBlueSdkStatus(status);
        MGR_LOG(QJLOG_LEVEL_DEBUG, "DS_DeleteDevice returned: %d", status);
        break;
    }
    item.step = 4;
}

// Step 4. Reports first, then unlists the entry whatever the status, so a failed deletion is not
// repeated from the list and the same device can be requested again.
void completeStep(const Deletion& item)
{
    if (item.report != DeletionReport::None) {
        if (item.status == QJSTATUS_OK) {
            MGR_LOG(QJLOG_LEVEL_INFO, "QJDB: Deleted device: " ADDR_FMT " from QJDB", ADDR_ARGS(item.identityAddr));
        } else {
            MGR_LOG(QJLOG_LEVEL_ERROR, "QJDB: Failed to delete device: " ADDR_FMT " from QJDB - with status code: %d",
                    ADDR_ARGS(item.identityAddr), static_cast<int>(item.status));
        }
        // The event is raised before the deletions lock is taken, so raising it does not hold up
        // other users of the list.
        if (item.report == DeletionReport::LogAndApplication) {
            QUENTA_FunctionComplete_t record{};
            record.status = item.status;
            raise(QUENTA_EVENT_FUNCTION_COMPLETE, QUENTA_FID_DELETE_DEVICE, &record, sizeof record);
        }
    }
    DeleteLock locked;
    // item is the working copy, not the listed entry, so it stays readable after the erase. The
    // return right after the erase matters too, because the iterator is no longer valid.
    for (auto it = del.items.begin(); it != del.items.end(); ++it) {
        if (sameAddr((*it)->identityAddr, item.identityAddr)) {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "Device: " ADDR_FMT " has been deleted from devicesToBeDeletedList",
                    ADDR_ARGS(item.identityAddr));
            del.items.erase(it);
            stopTimerWhenEmpty();
            return;
        }
    }
    MGR_LOG(QJLOG_LEVEL_WARNING, "Device: " ADDR_FMT " has not been found on the devicesToBeDeletedList",
            ADDR_ARGS(item.identityAddr));
    stopTimerWhenEmpty();
}

// Runs on a private copy of the item, from its step on, without the list's lock.
void runSteps(Deletion item)
{
    // A straightforward deletion runs 1, 2, 3, 4 in one call. One with failed keys runs 1, 2, 4.
    // One answered pending stops after 1, and its resume runs 2, 3, 4.
    for (;;) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Performing delete device step %d", item.step);
        switch (item.step) {
        case 1:
            securityStep(item);
            if (item.step == 0) {
                return;
            }
            break;
        case 2:
            if (item.waitingForResolving) {
                MGR_LOG(QJLOG_LEVEL_DEBUG, "Wait for resolving address before continuing deletion");
            }
            item.step = item.securityFailed ? 4 : 3;
            break;
        case 3:
            stackListStep(item);
            break;
        default:
            completeStep(item);
            return;
        }
    }
}

// Timer callback. Resumes the overdue deletions without a current address, so they go on with the
// address their listed entry holds.
void deleteTimer(uint32_t, uint32_t)
{
    // Addresses are collected under the lock and handled after it is released: deleteWaiting takes
    // the lock itself, and a finished deletion erases from the list this loop walks. An entry that
    // disappears in between is simply not found by deleteWaiting.
    std::vector<bdAddr> due;
    {
        DeleteLock locked;
        const uint32_t now = QJOSAL_Time();
        for (auto& item : del.items) {
            // Unsigned subtraction gives the right age across a wrap of the 32-bit clock: with
            // startTime 4294967000 and now 100 the age is 396.
            const uint32_t age = now - item->startTime;
            if (age >= kResumeAfterMs) {
                MGR_LOG(QJLOG_LEVEL_ERROR, "Timeout after %d ms waiting for deletion of device [" ADDR_FMT "]",
                        static_cast<int>(age), ADDR_ARGS(item->identityAddr));
                due.push_back(item->identityAddr);
            }
        }
    }
    for (const bdAddr& address : due) {
        deleteWaiting(address, nullptr);
    }
    DeleteLock locked;
    stopTimerWhenEmpty();
}

// Event records are read field by field at their offsets: the records of the service modules are
// laid out for the application, not for this module.
uint32_t wordAt(const void* record, size_t offset)
{
    // Copying the bytes avoids an unaligned or wrongly typed read; the value is taken in the
    // machine's own byte order. The caller must ensure that the record reaches offset + 4 bytes.
    uint32_t value = 0;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

// A field is written only when it changes; true when it did.
bool storeWord(uint32_t& field, uint32_t value)
{
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

// Both buffers must hold length bytes. The result lets updateConnectedDevice give back an
// unchanged record without an update.
bool storeBytes(uint8_t* field, const void* value, size_t length)
{
    if (std::memcmp(field, value, length) == 0) {
        return false;
    }
    std::memcpy(field, value, length);
    return true;
}

// The update kinds of the hands-free services that describe the phone.
constexpr uint32_t kUpdateVersion = 15;
constexpr uint32_t kUpdateFeatures = 16;
constexpr uint32_t kUpdateHoldFeatures = 17;

// A profile version or feature word of the update at `kindOffset`, stored when it is not 0.
bool storeHandsFree(QJDB_DeviceRecord_t& device, const void* param, size_t kindOffset, bool gateway)
{
    // The value follows its kind directly: with the kind at 16, as for QUENTA_SERVICE_CALL, it is
    // read at 20; with the kind at 8, as for QUENTA_SERVICE_CALL_GW, at 12. A 0 leaves the stored
    // value as it was.
    const uint32_t value = wordAt(param, kindOffset + 4);
    if (value == 0) {
        return false;
    }
    switch (wordAt(param, kindOffset)) {
    case kUpdateVersion:
        return storeWord(gateway ? device.hfVersion : device.hfAgVersion, value);
    case kUpdateFeatures:
        return storeWord(gateway ? device.hfFeatures : device.hfAgFeatures, value);
    case kUpdateHoldFeatures:
        return gateway ? false : storeWord(device.hfAgHoldFeatures, value);
    default:
        return false;
    }
}

// The offsets differ by service because each has its own record layout, so service must be the one
// the event came from. Returns true when the device record changed.
bool storeUpdate(QJDB_DeviceRecord_t& device, uint32_t service, const void* param)
{
    switch (service) {
    case QUENTA_SERVICE_CALL:
        return storeHandsFree(device, param, 16, false);
    case QUENTA_SERVICE_CALL_GW:
        return storeHandsFree(device, param, 8, true);
    case QUENTA_SERVICE_PIM: {
        // Both stores run before their results are combined. Written as one expression with ||, a
        // changed repository info would skip the store of the method.
        const bool info = storeBytes(device.pimRepositoryInfo, static_cast<const uint8_t*>(param) + 18,
                                     sizeof device.pimRepositoryInfo);
        const bool method = storeWord(device.pimMethod, wordAt(param, 12));
        return info || method;
    }
    case QUENTA_SERVICE_NETWORK:
        return storeWord(device.networkValue, wordAt(param, 16));
    default:
        return false;
    }
}

// Changes the device record of the device connected to the event's service; nothing when the
// service has no connection or the device no record.
template <typename Change>
void updateConnectedDevice(const void* param, Change change)
{
    // Every service's connection information begins with its id and the connected device.
    struct {
        QUENTA_ServiceId id;
        bdAddr device;
        // Room for the remainder of the connection information, which differs by service and is
        // not used here.
        uint8_t rest[64];
    } info{};
    QUENTA_ServiceId id{};
    std::memcpy(&id, param, sizeof id);
    if (QUENTA_ServiceConnInfo(id, &info) != QJSTATUS_OK) {
        return;
    }
    // A record obtained here must be given back exactly once, so change must only edit the record
    // and not release it. The choice below decides whether the release also carries an update.
    QJDB_DeviceRecord_t* device = QJDB_ReadRecordLock(&info.device);
    if (device == nullptr) {
        return;
    }
    if (change(*device)) {
        QJDB_UpdateRecordRelease(device);
    } else {
        QJDB_RecordRelease(device);
    }
}

// Data kinds of the data events this step looks at.
constexpr size_t kDataKindOffset = 24;
constexpr size_t kDataPointerOffset = 16;
constexpr uint32_t kMediaCapabilities = 0;

} // namespace

void deletionInit()
{
    // List and timer state are reset before the lock exists, so no deletion may be requested until
    // this function has returned.
    del.items.clear();
    del.timerRunning = false;
    del.timer = QJTIME_TimerRegister(deleteTimer, 0);
    QJOSAL_SemaCreate(&del.sema);
}

void deletionDeInit()
{
    // The timer goes before the semaphore because its callback takes the deletions lock. Entries
    // still listed are then dropped without a report.
    if (del.timer != QJTIME_INVALID_ID) {
        QJTIME_TimerDeRegister(del.timer);
        del.timer = QJTIME_INVALID_ID;
    }
    del.timerRunning = false;
    if (del.sema != nullptr) {
        QJOSAL_SemaDelete(del.sema);
        del.sema = nullptr;
    }
    del.items.clear();
    MGR_LOG(QJLOG_LEVEL_INFO, "Deinit: QJDB");
    QJDB_DeInit();
}

// QJSTATUS_OK means the request was accepted, not that the device is gone; the outcome goes to the
// log and, with notifyApp, to the application as a function-complete event. That event may be
// raised before this call returns, since the steps run on the calling thread.
QJSTATUS_t deleteDevice(const bdAddr* address, bool notifyApp)
{
    if (address == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    {
        // The manager's lock covers the link look-up alone and is released before the deletion
        // steps call the kit. An address whose byte 6 is 0 skips the look-up.
        Locked locked;
        if (address->addr[6] != 0 && findAcl(*address) != nullptr) {
            return QJSTATUS_NOT_ALLOWED;
        }
    }
    deleteDeviceInt(*address, notifyApp ? DeletionReport::LogAndApplication : DeletionReport::Log);
    return QJSTATUS_OK;
}

// Lists the deletion and runs its steps at once on the calling thread. A device already listed is
// left alone, and the existing entry keeps its own report kind and start time.
void deleteDeviceInt(const bdAddr& address, DeletionReport report)
{
    Deletion copy;
    {
        DeleteLock locked;
        if (findItem(address) != nullptr) {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "Device: [" ADDR_FMT "] is already on the deviceToBeDeleted list",
                    ADDR_ARGS(address));
            return;
        }
        auto item = std::make_unique<Deletion>();
        item->identityAddr = address;
        item->currentAddr = address;
        item->report = report;
        item->startTime = QJOSAL_Time();
        // Copied before the move, which leaves item empty. Listing comes before running because a
        // pending answer is recorded in the listed entry.
        copy = *item;
        del.items.push_back(std::move(item));
        startTimer(kTimerPeriodMs);
    }
    runSteps(copy);
}

// Lists the device without running a step or starting the timer. The entry starts at step 1 with
// report None, so a later deleteWaiting for this identity address performs the whole deletion
// without a result report.
void markDeleteUponDisconnection(const bdAddr& address)
{
    DeleteLock locked;
    if (findItem(address) != nullptr) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Device: [" ADDR_FMT "] is already on the deviceToBeDeleted list",
                ADDR_ARGS(address));
        return;
    }
    MGR_LOG(QJLOG_LEVEL_WARNING, "Scheduling to delete upon disconnections: [" ADDR_FMT "] ", ADDR_ARGS(address));
    auto item = std::make_unique<Deletion>();
    item->identityAddr = address;
    item->currentAddr = address;
    item->startTime = QJOSAL_Time();
    del.items.push_back(std::move(item));
}

// Resumes a listed deletion from its recorded step. An identity address that is not listed is
// ignored, so a caller need not check first. A given current address replaces the identity address
// in the kit calls of this run.
void deleteWaiting(const bdAddr& identity, const bdAddr* current)
{
    if (current != nullptr) {
        MGR_LOG(QJLOG_LEVEL_VERBOSE, "Device: identity address [" ADDR_FMT "], current address [" ADDR_FMT "]",
                ADDR_ARGS(identity), ADDR_ARGS(*current));
    }
    Deletion copy;
    {
        DeleteLock locked;
        const Deletion* item = findItem(identity);
        if (item == nullptr) {
            return;
        }
        copy = *item;
    }
    // These changes stay in the copy; the listed entry keeps its own address choice for a later
    // resume.
    if (current != nullptr) {
        copy.waitingForResolving = false;
        copy.useCurrentAddr = true;
        copy.currentAddr = *current;
    }
    runSteps(copy);
}

// param must be the full record belonging to event and service, as the fields are read at fixed
// offsets without a length check.
void dbUpdateOnEvent(uint32_t event, uint32_t service, const void* param)
{
    if (param == nullptr) {
        return;
    }
    if (event == QUENTA_EVENT_SERVICE_UPDATED) {
        // Only these services tell something of the device; the others' updates need no look-up.
        if (service == QUENTA_SERVICE_CALL || service == QUENTA_SERVICE_CALL_GW || service == QUENTA_SERVICE_PIM ||
            service == QUENTA_SERVICE_NETWORK) {
            updateConnectedDevice(param,
                                  [&](QJDB_DeviceRecord_t& device) { return storeUpdate(device, service, param); });
        }
        return;
    }
    if (event != QUENTA_EVENT_SERVICE_DATA) {
        return;
    }
    const uint32_t kind = wordAt(param, kDataKindOffset);
    if (service == QUENTA_SERVICE_MEDIA_AUDIO && kind == kMediaCapabilities) {
        const uint8_t* capabilities = nullptr;
        // The record holds a pointer to the capabilities, not the bytes themselves. It must point
        // to at least sizeof device.mediaCapabilities bytes that stay valid during this call.
        std::memcpy(&capabilities, static_cast<const uint8_t*>(param) + kDataPointerOffset, sizeof capabilities);
        if (capabilities != nullptr) {
            updateConnectedDevice(param, [&](QJDB_DeviceRecord_t& device) {
                return storeBytes(device.mediaCapabilities, capabilities, sizeof device.mediaCapabilities);
            });
        }
    } else if (service == QUENTA_SERVICE_CALL && kind <= 1) {
        // The call module counts its data events still waiting in the event queue.
        QJCALL_DecrementDataEventsCounter(kind);
    }
}

// Entries waiting for a disconnection count as pending too. The answer holds for the moment of the
// call, since another thread can add or finish a deletion right after the lock is released.
bool pendingDeletionsEmpty()
{
    DeleteLock locked;
    return del.items.empty();
}

} // namespace quenta::manager

extern "C" QJSTATUS_t _QJMGR_DeleteDevice(const bdAddr* address, Boolean notifyApp)
{
    return quenta::manager::deleteDevice(address, notifyApp != FALSE);
}
