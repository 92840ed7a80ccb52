// Authorization of incoming service connections: the kit asks whether a device may use a
// protected service; rules answer where they decide (the service is taken by another device,
// the same device was answered for it in the last 10 s, another instance is already connecting
// to the device), else the application is asked with QUENTA_EVENT_AUTHORIZATION_REQUEST and
// answers with QUENTA_Authorize. Every answer reaches the kit through authorAuthorize.

#include <stackkit/authorization.h>

#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjworker.h>

#include "quenta/manager/qjmgr_modules.h"

namespace quenta::manager {
namespace {

// How long an answer is repeated.
constexpr uint32_t kMemoryMs = 10000;
// Stands for the id of the latest request when the application answers without naming an instance;
// authorAuthorize replaces it with lastAuthorizationId.
constexpr uint8_t kLastRequestId = 0xFF;

// One remembered answer, allocated by addToList and freed when it expires, is removed or the list
// is cleared. The link has to stay the first member: list nodes are cast straight back to the
// entry, and clearList frees the node pointer as the entry.
struct AuthorizationInfo {
    QJSLL_Node_t link;
    bdAddr address;
    QUENTA_ServiceId serviceId;
    uint32_t time;
    Boolean allow;
};

// In order of their time stamps; under the manager lock.
QJSLL_t infoList;
// Set for each request whose service record is found, including those that a rule then answers.
uint8_t lastAuthorizationId;

// Id and service type both count, so one device can have different answers for two instances of
// the same service.
bool sameEntry(const AuthorizationInfo& e, const bdAddr& address, const QUENTA_ServiceId& id)
{
    return memcmp(e.address.addr, address.addr, sizeof address.addr) == 0 && e.serviceId.id == id.id &&
           e.serviceId.service == id.service;
}

// Drops the entries older than the memory from the front.
void dropExpired()
{
    const uint32_t now = QJOSAL_Time();
    while (QJSLL_Node_t* front = QJSLL_GetFront(&infoList)) {
        auto* entry = reinterpret_cast<AuthorizationInfo*>(front);
        // The unsigned difference stays right when the millisecond counter wraps: an entry stamped
        // 0xFFFFFF00 is 0x200 = 512 ms old at time 0x100. The first entry young enough ends the
        // walk, because those behind it are newer.
        if (now - entry->time <= kMemoryMs) {
            break;
        }
        QJSLL_PopFront(&infoList);
        QJOSAL_Free(entry);
    }
}

// Expired entries are freed before the search, so a result is at most 10 s old, and an entry
// pointer kept from before this call may be dead after it. The caller holds the manager lock.
AuthorizationInfo* find(const bdAddr& address, const QUENTA_ServiceId& id)
{
    dropExpired();
    for (QJSLL_Node_t* node = QJSLL_Begin(&infoList); node != QJSLL_End(&infoList); node = node->pNext) {
        auto* entry = reinterpret_cast<AuthorizationInfo*>(node);
        if (sameEntry(*entry, address, id)) {
            return entry;
        }
    }
    return nullptr;
}

void addToList(const bdAddr& address, const QUENTA_ServiceId& id, Boolean allow)
{
    AuthorizationInfo* entry = find(address, id);
    if (entry != nullptr) {
        // The entry is taken out so that it goes to the back with its new time stamp. Refreshed in
        // place at the front, it would stop dropExpired and keep older entries behind it alive.
        QJSLL_NodeUnlist(&infoList, &entry->link);
    } else {
        entry = static_cast<AuthorizationInfo*>(QJOSAL_Malloc(sizeof(AuthorizationInfo)));
        if (entry == nullptr) {
            // The answer has been given; only its repetition is lost.
            MGR_LOG(QJLOG_LEVEL_WARNING, "No memory to remember the authorization");
            return;
        }
        memset(entry, 0, sizeof *entry);
        entry->address = address;
        entry->serviceId = id;
    }
    QJSLL_NodeInit(&entry->link);
    entry->allow = allow;
    entry->time = QJOSAL_Time();
    QJSLL_PushBack(&infoList, &entry->link);
}

void clearList()
{
    while (QJSLL_Node_t* node = QJSLL_PopFront(&infoList)) {
        QJOSAL_Free(node);
    }
}

// The failure text is a printf format and has to take the service's name and then its id, in that
// order.
void automaticAnswer(const bdAddr& address, QUENTA_ServiceId id, Boolean allow, const char* failure)
{
    QUENTA_IdsAddr_t answer{};
    answer.id = id;
    answer.addr = address;
    if (authorAuthorize(&answer, allow) != QJSTATUS_OK) {
        MGR_LOG(QJLOG_LEVEL_WARNING, failure, serviceTypeText(id.service), id.id);
    }
}

// Another record of the type with a different id bound to the device that is not idle.
bool otherInstanceBusy(const ServiceRecord& record, const bdAddr& address)
{
    for (ServiceRecord* r = serviceIterate(nullptr); r != nullptr; r = serviceIterate(r)) {
        if (r != &record && r->serviceId.service == record.serviceId.service && r->state != kServiceIdle &&
            sameAddr(r->remoteDevice, address)) {
            return true;
        }
    }
    return false;
}

} // namespace

void authorInit()
{
    QJSLL_Init(&infoList);
}

void authorDeInit()
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Deinit: Authorization");
    Locked locked;
    clearList();
}

void authorHandleRequest(uint8_t errCode, const bdAddr& address, QUENTA_ServiceId id)
{
    if (errCode != 0) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "BTEVENT_AUTHORIZATION_REQ: %d", errCode);
        Locked locked;
        ServiceRecord* r = serviceFindById(id);
        if (r == nullptr) {
            MGR_LOG(QJLOG_LEVEL_ERROR, "Authorization request from unknown service s:%s i:%hhu",
                    serviceTypeText(id.service), id.id);
        } else if (r->state >= kServiceConnectingIncoming && r->state <= kServiceForceDisconnecting) {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "Resetting state for s:%s i:%hhu", serviceTypeText(id.service), id.id);
            // The range test above leans on the numeric order of the service states. A record in a
            // state outside that range is left as it is, and the failed request gets no answer to
            // the kit.
            serviceReset(*r);
        }
        return;
    }
    Locked locked;
    if (id.service == QUENTA_SERVICE_MESSAGE) {
        // The phone's notification connection comes back to the instance that serves it.
        for (ServiceRecord* r = serviceIterate(nullptr); r != nullptr; r = serviceIterate(r)) {
            if (r->serviceId.service == QUENTA_SERVICE_MESSAGE && r->serviceId.id != id.id &&
                sameAddr(r->remoteDevice, address)) {
                MGR_LOG(QJLOG_LEVEL_DEBUG,
                        "Incoming MNS authorization with different id, change authorization id from %d to %d", id.id,
                        r->serviceId.id);
                // Only the local copy changes, but the record lookup, the rules and the event to
                // the application below all use it, so they work on the serving instance.
                id.id = r->serviceId.id;
                break;
            }
        }
    }
    ServiceRecord* r = serviceFindById(id);
    if (r == nullptr) {
        locked.unlock();
        MGR_LOG(QJLOG_LEVEL_ERROR, "Authorization request from unknown service s:%s i:%hhu",
                serviceTypeText(id.service), id.id);
        return;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Authorization request from [%02x:%02x:%02x:%02x:%02x:%02x] %02X to service %s:(%hhu)",
            ADDR_ARGS(address), serviceTypeText(id.service), id.id);
    lastAuthorizationId = id.id;
    if (!serviceCheckAvailable(id, address)) {
        // authorAuthorize takes the lock itself, so it is given back before an automatic answer.
        // The record pointer is not used after this.
        locked.unlock();
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Automatically reject authorization to already occupied service s:%s i:%hhu",
                serviceTypeText(id.service), id.id);
        automaticAnswer(address, id, FALSE, "Failed to reject service s:%s i:%hhu");
        return;
    }
    bool remembered = false;
    Boolean answer = FALSE;
    // The streamer's last answer lives in its service record instead of the list, and an
    // authorizationTime of 0 means there is none. An age of exactly 10000 ms no longer counts
    // here, while the list still accepts it.
    if (id.service == QUENTA_SERVICE_MEDIA_AUDIO_STREAMER) {
        if (r->authorizationTime != 0 && QJOSAL_Time() - r->authorizationTime < kMemoryMs &&
            sameAddr(r->authorizationDevice, address)) {
            remembered = true;
            answer = r->authorizationAllowed;
        }
    } else if (const AuthorizationInfo* entry = find(address, id)) {
        remembered = true;
        answer = entry->allow;
    }
    // A remembered yes that the kit accepts is stamped anew by authorAuthorize. A device asking at
    // 0, 8 and 16 s is therefore let in each time: at 16 s the entry is 8 s old, not 16.
    if (remembered) {
        locked.unlock();
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Automatically authorize multi-profile service s:%s i:%hhu resp:%hu",
                serviceTypeText(id.service), id.id, answer);
        automaticAnswer(address, id, answer, "Failed to authorize service s:%s i:%hhu");
        return;
    }
    if (id.service == QUENTA_SERVICE_MEDIA_AUDIO_STREAMER) {
        r->authorizationDevice = address;
    } else if (r->state == kServiceIdle) {
        // The record is bound before the check for another busy instance. A refusal then passes
        // through authorAuthorize, which finds the record bound and connecting and resets it,
        // whether or not the kit takes the answer.
        r->remoteDevice = address;
        r->state = kServiceConnectingIncoming;
        r->stateTime = QJOSAL_Time();
        if (otherInstanceBusy(*r, address)) {
            locked.unlock();
            MGR_LOG(QJLOG_LEVEL_WARNING, "Incoming connection for device already connecting. Rejecting authorization.");
            automaticAnswer(address, id, FALSE, "Failed to reject service s:%s i:%hhu");
            return;
        }
    }
    locked.unlock();
    QUENTA_IdsAddr_t request{};
    request.id = id;
    request.addr = address;
    QJWORKER_GenerateServiceEvent(QUENTA_EVENT_AUTHORIZATION_REQUEST, QUENTA_FID_NONE, &request, sizeof request,
                                  id.service);
}

QJSTATUS_t authorAuthorize(const QUENTA_IdsAddr_t* idsAddr, Boolean allow)
{
    if (idsAddr == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    Locked locked;
    QUENTA_ServiceId id = idsAddr->id;
    if (id.id == kLastRequestId) {
        id.id = lastAuthorizationId;
    }
    const bdAddr& address = idsAddr->addr;
    ServiceRecord* r = serviceFindById(id);
    if (r == nullptr) {
        MGR_LOG(QJLOG_LEVEL_NOTICE, "Service can't be found");
        return QJSTATUS_NOT_ALLOWED;
    }
    BD_ADDR kit = kitAddr(address);
    // The link can be gone by the time the application answers. No remote device gives
    // QJSTATUS_NO_CONNECTION, which takes the failure path below.
    BtRemoteDevice* remote = ME_FindRemoteDeviceP(&kit);
    const QJSTATUS_t status = remote == nullptr
                                  ? QJSTATUS_NO_CONNECTION
                                  : QJUTILS_ConvertBlueSdkStatus(SEC_AuthorizeServiceB(remote, allow, FALSE, 1));
    if (id.service == QUENTA_SERVICE_MEDIA_AUDIO_STREAMER) {
        // A failed answer clears the time, so it is not repeated to the next request. The state of
        // the streamer's record is not touched here.
        r->authorizationTime = status == QJSTATUS_OK ? QJOSAL_Time() : 0;
        r->authorizationAllowed = allow;
        return status;
    }
    const bool bound = sameAddr(r->remoteDevice, address);
    if (status != QJSTATUS_OK) {
        // The kit did not take the answer, so the record that the request had bound is freed. A
        // record bound to another device or in another state stays as it is.
        if (r->state == kServiceConnectingIncoming && bound) {
            serviceReset(*r);
        }
        return status;
    }
    if (allow != FALSE) {
        addToList(address, id, TRUE);
    } else if (bound) {
        // A refusal is remembered when the record is bound to this device. An incoming connection
        // is also reset, while one on its way out keeps its state. For a device that is not bound,
        // as with an occupied service, nothing is stored and its next request is judged afresh.
        if (r->state >= kServiceConnectingIncoming && r->state <= kServiceForceDisconnecting) {
            serviceReset(*r);
            addToList(address, id, FALSE);
        } else if (r->state == kServiceConnectingOutgoing) {
            addToList(address, id, FALSE);
        }
    }
    return status;
}

// An entry that has not expired wins: neither its answer nor its time stamp changes. The caller
// holds the manager lock.
void authorUpdateList(const bdAddr& address, QUENTA_ServiceId id, Boolean allow)
{
    if (find(address, id) == nullptr) {
        addToList(address, id, allow);
    }
}

// Once the entry is gone, the list no longer answers for the device and its next request goes
// through the remaining rules. Nothing happens when there is no entry.
void authorRemoveFromList(const bdAddr& address, QUENTA_ServiceId id)
{
    if (AuthorizationInfo* entry = find(address, id)) {
        QJSLL_NodeUnlist(&infoList, &entry->link);
        QJOSAL_Free(entry);
    }
}

} // namespace quenta::manager

// The application's way in, refused unless the manager is active. Automatic answers call
// authorAuthorize directly and do not pass this test.
extern "C" QJSTATUS_t QJMGR_Authorize(const QUENTA_IdsAddr_t* idsAddr, Boolean allow)
{
    if (QJMGR_IsStateActive() == FALSE) {
        return QJSTATUS_NOT_ALLOWED;
    }
    return quenta::manager::authorAuthorize(idsAddr, allow);
}
