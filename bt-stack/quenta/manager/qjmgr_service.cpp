// The service registry: the start and stop of the profile service modules, the list of the
// service instances that exist (mirrored from the modules' created and deleted events), the
// application's connect and disconnect with the link brought up first, the reaction to links
// coming and going, and the look at every service event before the application sees it (what
// the multi-device handling makes of them: qjmgr_multidevice.cpp).

#include <quenta/qjosal.h>
#include <quenta/qjcallmgr.h>
#include <quenta/qjmediamgr.h>
#include <quenta/qjspp.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjworker.h>

#include "quenta/manager/qjmgr_modules.h"
#include "quenta/manager/qjmgr_multidevice.h"
#include "quenta/runtime/qjfree.h"
#include <quenta/qjmgrmps.h>
#include "quenta/service/qjservice_modules.h"

#include <initializer_list>

namespace quenta::manager {
namespace {

// Codec negotiation: wideband speech needs it among the hands-free features.
constexpr uint32_t kHfCodecNegotiation = 0x80;
// All ten hands-free feature bits, for a start without stack settings.
constexpr uint32_t kHfAllFeatures = 0x3FF;

// Profile families the library has no module for.
constexpr uint32_t kNotSupported = QUENTA_SERVICE_CALL_GW | QUENTA_SERVICE_MEDIA_AUDIO_STREAMER |
                                   QUENTA_SERVICE_FILE_SERVER | QUENTA_SERVICE_NETWORK | QUENTA_SERVICE_LOW_ENERGY |
                                   QUENTA_SERVICE_CALENDAR | QUENTA_SERVICE_HID | QUENTA_SERVICE_HID_HOST;

QJSLL_t serviceList;

bool sameId(const QUENTA_ServiceId& a, const QUENTA_ServiceId& b)
{
    return a.id == b.id && a.service == b.service;
}

bdAddr emptyDevice()
{
    bdAddr device{};
    device.addr[6] = kBrEdr;
    return device;
}

ServiceRecord* recordOf(QJSLL_Node_t* node)
{
    return node == nullptr || node == QJSLL_End(&serviceList) ? nullptr : reinterpret_cast<ServiceRecord*>(node);
}

// The last record of the type in list order that is connected.
ServiceRecord* lastConnected(uint32_t service)
{
    ServiceRecord* found = nullptr;
    for (ServiceRecord* r = serviceIterate(nullptr); r != nullptr; r = serviceIterate(r)) {
        if (r->serviceId.service == service && r->state == kServiceConnected) {
            found = r;
        }
    }
    return found;
}

QJSTATUS_t unknownService()
{
    MGR_LOG(QJLOG_LEVEL_WARNING, "Unknown service");
    return QJSTATUS_ERROR;
}

// The module's connect and disconnect by service type; the OS time is noted first.
QJSTATUS_t doServiceConnection(ServiceRecord& r)
{
    r.stateTime = QJOSAL_Time();
    const QUENTA_ServiceId id = r.serviceId;
    switch (id.service) {
    case QUENTA_SERVICE_CALL:
        return QJCALL_ServiceConnect(id.id, r.remoteDevice.addr);
    case QUENTA_SERVICE_MEDIA_AUDIO:
        // The multi-device check of call activity answers whether the stream must wait; the
        // connection goes ahead either way.
        QJMGRMPS_MDHandling_CheckAudioState(&r.remoteDevice);
        return QJMEDIA_ServiceConnect(id, r.remoteDevice.addr);
    case QUENTA_SERVICE_PIM:
        return QJPIM_ServiceConnect(id, r.remoteDevice.addr);
    case QUENTA_SERVICE_MESSAGE:
        return QJMSG_ServiceConnect(id, r.remoteDevice.addr);
    case QUENTA_SERVICE_SERIAL_PORT:
        return QJSPP_ServiceConnect(id, &r.remoteDevice, r.pConnectParams);
    default:
        return (id.service & kNotSupported) != 0 ? QJSTATUS_NOT_SUPPORTED : unknownService();
    }
}

QJSTATUS_t doServiceDisconnection(ServiceRecord& r)
{
    r.stateTime = QJOSAL_Time();
    const QUENTA_ServiceId id = r.serviceId;
    switch (id.service) {
    case QUENTA_SERVICE_CALL:
        return QJCALL_ServiceDisconnect(id.id);
    case QUENTA_SERVICE_MEDIA_AUDIO:
        return QJMEDIA_ServiceDisconnect(id);
    case QUENTA_SERVICE_PIM:
        return QJPIM_ServiceDisconnect(id);
    case QUENTA_SERVICE_MESSAGE:
        return QJMSG_ServiceDisconnect(id);
    case QUENTA_SERVICE_SERIAL_PORT:
        return QJSPP_ServiceDisconnect(id);
    default:
        return (id.service & kNotSupported) != 0 ? QJSTATUS_NOT_SUPPORTED : unknownService();
    }
}

// The device of the module's connection information, whose record begins with the service id
// and the connected device.
bool connectedDevice(const ServiceRecord& r, bdAddr& device)
{
    struct Head {
        QUENTA_ServiceId id;
        uint8_t addr[7];
    };
    alignas(8) uint8_t info[1024] = {};
    QJSTATUS_t status = QJSTATUS_ERROR;
    const QUENTA_ServiceId id = r.serviceId;
    switch (id.service) {
    case QUENTA_SERVICE_CALL:
        status = QJCALL_ServiceConnInfo(id.id, reinterpret_cast<QJCALL_ConnInfo*>(info));
        break;
    case QUENTA_SERVICE_MEDIA_AUDIO:
        status = QJMEDIA_ServiceConnInfo(id, info);
        break;
    case QUENTA_SERVICE_PIM:
        status = QJPIM_ServiceConnInfo(id, info);
        break;
    case QUENTA_SERVICE_MESSAGE:
        status = QJMSG_ServiceConnInfo(id, info);
        break;
    case QUENTA_SERVICE_SERIAL_PORT:
        status = QJSPP_ServiceConnInfo(id, info);
        break;
    default:
        break;
    }
    if (status != QJSTATUS_OK) {
        return false;
    }
    memcpy(device.addr, reinterpret_cast<const Head*>(info)->addr, sizeof device.addr);
    return true;
}

// SERVICE_DISCONNECTED of the registry's own, for the record's device; the record is reset first.
void generateDisconnected(ServiceRecord& r, uint32_t fid, QJSTATUS_t status, uint8_t hciError)
{
    QUENTA_ServiceDisconnected_t record{};
    record.id = r.serviceId;
    record.status = status;
    record.hciError = hciError;
    record.addr = r.remoteDevice;
    serviceReset(r);
    QJWORKER_GenerateServiceEvent(QUENTA_EVENT_SERVICE_DISCONNECTED, fid, &record, sizeof record,
                                  record.id.service);
}

bool aclUsedByOtherThanThisService(const Acl& acl, const ServiceRecord& service)
{
    if (acl.state != kLinkConnecting && acl.state != kLinkDisconnectingReconnect) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Unusual state for ACL: %s", linkStateToStr(acl.state));
    }
    if (acl.authHold || acl.sdpHold) {
        return true;
    }
    for (ServiceRecord* r = serviceIterate(nullptr); r != nullptr; r = serviceIterate(r)) {
        if (r != &service && r->state == kServiceConnectingLink && sameAddr(r->remoteDevice, acl.addr)) {
            return true;
        }
    }
    return false;
}

// A disconnect of a service still waiting for its link.
void onUserCancellingConnectingLink(ServiceRecord& r)
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Check if pending link can be disconnected, service: %s, id: %d, state: %s",
            serviceTypeText(r.serviceId.service), r.serviceId.id, serviceStateToStr(r.state));
    Acl* acl = findAcl(r.remoteDevice);
    if (acl == nullptr) {
        return;
    }
    if (aclUsedByOtherThanThisService(*acl, r)) {
        generateDisconnected(r, QUENTA_FID_SERVICE_DISCONNECT, QJSTATUS_OK, 0);
        return;
    }
    r.state = kServiceConnectingLinkDisconnecting;
    if (acl->state == kLinkDisconnectingReconnect) {
        setLinkState(*acl, kLinkDisconnecting);
        forceDisconnectAcl(*acl, kReasonUserTerminated);
        generateDisconnected(r, QUENTA_FID_SERVICE_DISCONNECT, QJSTATUS_OK, 0);
        return;
    }
    if (!abortAcl(*acl)) {
        generateDisconnected(r, QUENTA_FID_SERVICE_DISCONNECT, QJSTATUS_OK, 0);
    }
    // An abort under way: the link's end answers the disconnect.
}

void add(const QUENTA_ServiceId& id)
{
    if (serviceFindById(id) == nullptr) {
        auto* r = static_cast<ServiceRecord*>(QJOSAL_Malloc(sizeof(ServiceRecord)));
        if (QJ_CHECK(kModule, r != nullptr, "NULL != pService")) {
            memset(r, 0, sizeof *r);
            QJSLL_NodeInit(&r->link);
            serviceReset(*r);
            r->serviceId = id;
            QJSLL_PushBack(&serviceList, &r->link);
        }
    }
    QJMGRMPS_MDHandling_CheckForMpsRecordUpdate(id, TRUE);
}

void remove(const QUENTA_ServiceId& id)
{
    if (ServiceRecord* r = serviceFindById(id)) {
        quenta::freeOptional(r->pConnectParams);
        QJ_CHECK(kModule, QJSLL_NodeUnlist(&serviceList, &r->link), "QJSLL_NodeUnlist");
        QJOSAL_Free(r);
    }
    QJMGRMPS_MDHandling_CheckForMpsRecordUpdate(id, FALSE);
}

// The pending link of a service that another device connected is given up, unless another
// service waits for it.
void giveUpPendingLink(ServiceRecord& r)
{
    Acl* acl = findAcl(r.remoteDevice);
    if (acl == nullptr || aclUsedByOtherThanThisService(*acl, r)) {
        return;
    }
    if (acl->state == kLinkDisconnectingReconnect) {
        MGR_LOG(QJLOG_LEVEL_DEBUG,
                "Service Connected, new ACL connection pending, ABORT OLD ACL that was in RECONNECT state.");
        setLinkState(*acl, kLinkDisconnecting);
    } else {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Service Connected, ACL connection pending ABORT ACL");
        abortAcl(*acl);
    }
}

void onServiceConnected(const QUENTA_ServiceId& id, const ServiceRecord* lastCall, bool* suppress,
                        QUENTA_ServiceDisconnected_t** extra)
{
    ServiceRecord* r = serviceFindById(id);
    if (r == nullptr) {
        *suppress = true;
        return;
    }
    bdAddr connected{};
    const bool known = connectedDevice(*r, connected);
    const uint32_t previous = r->state;
    if (previous == kServiceConnectingLink && known && !sameAddr(connected, r->remoteDevice)) {
        // Taken by another device while it waited for the link to this one.
        auto* record = static_cast<QUENTA_ServiceDisconnected_t*>(QJOSAL_Malloc(sizeof(QUENTA_ServiceDisconnected_t)));
        if (QJ_CHECK(kModule, record != nullptr, "NULL != pExtraParam")) {
            memset(record, 0, sizeof *record);
            record->id = r->serviceId;
            record->status = QJSTATUS_NO_CONNECTION;
            record->addr = r->remoteDevice;
            *extra = record;
        }
    }
    r->stateTime = QJOSAL_Time();
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Service connected, service: %s, id: %d, state: %s", serviceTypeText(id.service), id.id,
            serviceStateToStr(r->state));
    switch (previous) {
    case kServiceIdle:
    case kServiceConnectingLink:
    case kServiceConnectingOutgoing:
    case kServiceConnectingIncoming:
        r->state = kServiceConnected;
        if (previous == kServiceConnectingLink && known && !sameAddr(connected, r->remoteDevice)) {
            giveUpPendingLink(*r);
            MGR_LOG(QJLOG_LEVEL_DEBUG, "Service Connected during ACL connection pending");
        }
        if (known) {
            r->remoteDevice = connected;
            MGR_LOG(QJLOG_LEVEL_DEBUG, "Binding remote device to service: %s, id: %d, device: " ADDR_FMT,
                    serviceTypeText(id.service), id.id, ADDR_ARGS(connected));
            authorUpdateList(connected, id, TRUE);
            // The link has served a service: from now on it goes by the idle time of a used link.
            // Marked here, as the service connects: the link timer, which looks once a tick, never
            // sees a service that ended within one.
            if (Acl* acl = findAcl(connected)) {
                acl->serviceSeen = true;
                acl->everUsed = true;
            }
        } else {
            MGR_LOG(QJLOG_LEVEL_ERROR, "Can't find remote-device to bind to Service-list item, service: %s, id: %d",
                    serviceTypeText(id.service), id.id);
        }
        break;
    case kServiceConnectingLinkDisconnecting:
    case kServiceDisconnecting:
    case kServiceForceDisconnecting:
        doServiceDisconnection(*r);
        break;
    default:
        break;
    }
    if (r->state == kServiceConnected) {
        if (id.service == QUENTA_SERVICE_CALL) {
            r->callState = 0;
            r->scoActive = 0;
            r->vrActive = 0;
        } else if (id.service == QUENTA_SERVICE_MEDIA_AUDIO) {
            r->mediaState = kMediaConnectedNotStreaming;
            r->streamPaused = 0;
            r->haltPending = 0;
            r->audioState = 0;
            multiDeviceMediaConnected(*r, lastCall);
        }
    } else {
        *suppress = true;
    }
    MGR_LOG(QJLOG_LEVEL_VERBOSE, "serviceList size %u", QJSLL_Size(&serviceList));
}

void onServiceDisconnected(const QUENTA_ServiceId& id, uint32_t* fid, void* param, ServiceRecord* lastMedia)
{
    ServiceRecord* r = serviceFindById(id);
    if (r == nullptr) {
        return;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Service disconnected %d %s", id.id, serviceTypeText(id.service));
    if (id.service == QUENTA_SERVICE_CALL) {
        multiDeviceCallDisconnected(*r, lastMedia);
    }
    if (r->state == kServiceForceDisconnecting && param != nullptr) {
        static_cast<QUENTA_ServiceDisconnected_t*>(param)->status = QJSTATUS_REMOTE_TIMEOUT;
    }
    if (r->cancelFlag != 0) {
        *fid = QUENTA_FID_SERVICE_CONNECT;
    }
    const bdAddr device = r->remoteDevice;
    authorRemoveFromList(device, id);
    Acl* acl = findAcl(device);
    serviceReset(*r);
    if (acl != nullptr) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Service disconnected, check ACL");
        checkAclConnectionAndDisconnect(*acl);
    }
}

void onServiceUpdated(uint32_t service, const void* param, ServiceRecord* lastCall, ServiceRecord* lastMedia)
{
    const auto* head = static_cast<const QUENTA_ServiceId*>(param);
    ServiceRecord* r = head != nullptr ? serviceFindById(*head) : nullptr;
    if (r == nullptr || r->state < kServiceDisconnecting) {
        // The manager follows the updates of calls and media alone; the others (the message
        // service's supported types as it connects) are the application's, which has them.
        const uint32_t level = service == QUENTA_SERVICE_CALL || service == QUENTA_SERVICE_MEDIA_AUDIO
                                   ? QJLOG_LEVEL_WARNING
                                   : QJLOG_LEVEL_DEBUG;
        MGR_LOG(level, "QUENTA_EVENT_SERVICE_UPDATED, but Service is null, or state != CONNECTED");
        MGR_LOG(level, "service: %s, fid: %d", serviceTypeText(service), static_cast<int>(QUENTA_FID_NONE));
        return;
    }
    if (r->serviceId.service == QUENTA_SERVICE_CALL) {
        multiDeviceCallUpdated(*r, *static_cast<const QUENTA_IdUpdate_t*>(param), lastMedia);
    } else if (r->serviceId.service == QUENTA_SERVICE_MEDIA_AUDIO) {
        multiDeviceMediaUpdated(*r, *static_cast<const QJMEDIA_ServiceUpdate*>(param), lastCall);
    }
}

// The modules in the order of their start: call, phonebook, media, message, serial port.
constexpr int kModuleCount = 5;

QJSTATUS_t startModule(int index, uint32_t hfpSupportedFeatures)
{
    switch (index) {
    case 0:
        return QJCALL_Init(hfpSupportedFeatures);
    case 1:
        return QJPIM_Init();
    case 2:
        return QJMEDIA_Init(multiDeviceMediaEvent);
    case 3:
        return QJMSG_Init();
    default:
        return QJSPP_Init();
    }
}

// Stops the modules that a failed start got going, latest first, so that the next start finds
// them all stopped.
void stopStartedModules(int started)
{
    using Stop = QJSTATUS_t (*)();
    static const Stop kStops[kModuleCount] = {QJCALL_DeInit, QJPIM_DeInit, QJMEDIA_DeInit, QJMSG_DeInit,
                                              QJSPP_DeInit};
    while (started-- > 0) {
        kStops[started]();
    }
}

} // namespace

const char* serviceStateToStr(uint32_t state)
{
    static const char* const kNames[] = {
        "QJMGR_SERVICE_STATE_IDLE",
        "QJMGR_SERVICE_STATE_CONNECTING_LINK",
        "QJMGR_SERVICE_STATE_CONNECTING_LINK_DISCONNECTING",
        "QJMGR_SERVICE_STATE_CONNECTING_OUTGOING",
        "QJMGR_SERVICE_STATE_CONNECTING_INCOMING",
        "QJMGR_SERVICE_STATE_DISCONNECTING",
        "QJMGR_SERVICE_STATE_FORCE_DISCONNECTING",
        "QJMGR_SERVICE_STATE_CONNECTED",
    };
    return state < sizeof kNames / sizeof kNames[0] ? kNames[state] : "unknown";
}

void serviceInit()
{
    QJSLL_Init(&serviceList);
}

QJSTATUS_t serviceInitServices(const QUENTA_StackSettings* stackSettings)
{
    if (stackSettings != nullptr && (stackSettings->hfpSupportedFeatures & kHfCodecNegotiation) == 0) {
        MGR_LOG(QJLOG_LEVEL_ERROR,
                "Wideband Speech is activated (QJCALL_WBS is defined) but the Hands-Free supported features do "
                "not include Codec Negotiation!");
        return QJSTATUS_ERROR;
    }
    const uint32_t features = stackSettings != nullptr ? stackSettings->hfpSupportedFeatures : kHfAllFeatures;
    for (int started = 0; started < kModuleCount; ++started) {
        const QJSTATUS_t status = startModule(started, features);
        if (status != QJSTATUS_OK) {
            MGR_LOG(QJLOG_LEVEL_ERROR, "Service module start failed with %d", static_cast<int>(status));
            stopStartedModules(started);
            return status;
        }
    }
    return QJSTATUS_OK;
}

QJSTATUS_t serviceDeinitServices()
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Deinit: Deinit services");
    for (QJSTATUS_t (*stop)() : {QJMEDIA_DeInit, QJCALL_DeInit, QJPIM_DeInit, QJMSG_DeInit, QJSPP_DeInit}) {
        const QJSTATUS_t status = stop();
        if (!QJ_CHECK(kModule, status == QJSTATUS_OK, "QJSTATUS_OK == status")) {
            return status;
        }
    }
    return QJSTATUS_OK;
}

void serviceDeInit()
{
    // The records of the stopped modules' instances go with the manager.
    Locked locked;
    while (QJSLL_Node_t* node = QJSLL_PopFront(&serviceList)) {
        auto* r = reinterpret_cast<ServiceRecord*>(node);
        quenta::freeOptional(r->pConnectParams);
        QJOSAL_Free(r);
    }
}

QJSTATUS_t serviceConnect(QUENTA_ServiceId id, const bdAddr& device, const void* params)
{
    Locked locked;
    if (inquiryActive()) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Connections not allowed when doing inquiry");
        return QJSTATUS_NOT_ALLOWED;
    }
    if (QJMGRINT_CurrentState() == QJMGR_STATE_HCI_FAILURE) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Attempting to start connection in a HCI Failure state");
        return QJSTATUS_NOT_ALLOWED;
    }
    if (remotePairingWith(device)) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Service connections is not allowed during remote-initiated pairing");
        return QJSTATUS_BUSY;
    }
    ServiceRecord* r = serviceFindById(id);
    if (r == nullptr) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Service can't be found");
        return QJSTATUS_NOT_ALLOWED;
    }
    if (id.service != QUENTA_SERVICE_SERIAL_PORT && id.service != QUENTA_SERVICE_LOW_ENERGY) {
        for (ServiceRecord* other = serviceIterate(nullptr); other != nullptr; other = serviceIterate(other)) {
            if (other != r && other->serviceId.service == id.service && other->state == kServiceConnected &&
                sameAddr(other->remoteDevice, device)) {
                MGR_LOG(QJLOG_LEVEL_WARNING,
                        "Service connect not allowed, device already connected to other service of the same type");
                return QJSTATUS_NOT_ALLOWED;
            }
        }
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Service connect attempt, service: %s, id: %d, state: %s", serviceTypeText(id.service),
            id.id, serviceStateToStr(r->state));
    if (r->state != kServiceIdle) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Service connect failed, service not idle");
        return QJSTATUS_BUSY;
    }
    r->remoteDevice = device;
    if (params != nullptr) {
        if (r->pConnectParams == nullptr) {
            r->pConnectParams = static_cast<uint8_t*>(QJOSAL_Malloc(kConnectParamsSize));
        }
        if (QJ_CHECK(kModule, r->pConnectParams != nullptr, "NULL != pConnectParams")) {
            memcpy(r->pConnectParams, params, kConnectParamsSize);
        }
    } else {
        quenta::freeOptional(r->pConnectParams);
        r->pConnectParams = nullptr;
    }
    authorRemoveFromList(device, id);

    Acl* acl = findAcl(device);
    if (acl != nullptr) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Service connect attempt, acl state: %s", linkStateToStr(acl->state));
        switch (acl->state) {
        case kLinkDisconnectingTo:
            setLinkState(*acl, kLinkConnected);
            [[fallthrough]];
        case kLinkConnected: {
            r->state = kServiceConnectingOutgoing;
            const QJSTATUS_t status = doServiceConnection(*r);
            if (status != QJSTATUS_OK) {
                serviceReset(*r);
            }
            return status;
        }
        case kLinkConnecting:
        case kLinkDisconnectingReconnect:
            r->state = kServiceConnectingLink;
            return QJSTATUS_OK;
        case kLinkConnectingDisconnecting:
        case kLinkDisconnecting:
            r->state = kServiceConnectingLink;
            setLinkState(*acl, kLinkDisconnectingReconnect);
            return QJSTATUS_OK;
        default:
            return QJSTATUS_ERROR;
        }
    }
    if (device.addr[6] != kBrEdr) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Attempting to connect BR/EDR service with non BR/EDR BD address type.");
        serviceReset(*r);
        return QJSTATUS_INVALID_PARAMETER;
    }
    r->state = kServiceConnectingLink;
    MGR_LOG(QJLOG_LEVEL_DEBUG, "No ACL, trigger service connection when ACL is up...");
    if (createAcl(device, true) == nullptr) {
        serviceReset(*r);
        return QJSTATUS_ERROR;
    }
    return QJSTATUS_OK;
}

QJSTATUS_t serviceDisconnect(QUENTA_ServiceId id, bool force)
{
    Locked locked;
    ServiceRecord* r = serviceFindById(id);
    if (r == nullptr) {
        return QJSTATUS_NOT_ALLOWED;
    }
    const uint32_t previous = r->state;
    r->cancelFlag = (previous == kServiceConnectingLink || previous == kServiceConnectingOutgoing) && force ? 1 : 0;
    QJSTATUS_t status = QJSTATUS_ERROR;
    switch (previous) {
    case kServiceIdle:
        status = QJSTATUS_NO_ACTION;
        break;
    case kServiceConnectingLinkDisconnecting:
        status = QJSTATUS_BUSY;
        break;
    case kServiceConnectingLink:
        onUserCancellingConnectingLink(*r);
        status = QJSTATUS_OK;
        break;
    case kServiceConnectingOutgoing:
    case kServiceConnectingIncoming:
        r->state = kServiceDisconnecting;
        doServiceDisconnection(*r);
        status = QJSTATUS_OK;
        break;
    case kServiceConnected:
        r->state = kServiceDisconnecting;
        status = doServiceDisconnection(*r);
        break;
    case kServiceDisconnecting:
        if (force) {
            r->state = kServiceForceDisconnecting;
            status = doServiceDisconnection(*r);
        } else {
            status = QJSTATUS_BUSY;
        }
        break;
    case kServiceForceDisconnecting:
        status = force ? QJSTATUS_OK : QJSTATUS_BUSY;
        break;
    default:
        break;
    }
    if (!force) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Returned status: %d, service: %s, Prev-state: %s, Current-state: %s",
                static_cast<int>(status), serviceTypeText(id.service), serviceStateToStr(previous),
                serviceStateToStr(r->state));
    }
    return status;
}

void serviceOnAclConnected(Acl& acl)
{
    for (ServiceRecord* r = serviceIterate(nullptr); r != nullptr; r = serviceIterate(r)) {
        if (r->state != kServiceConnectingLink || !sameAddr(r->remoteDevice, acl.addr)) {
            continue;
        }
        r->state = kServiceConnectingOutgoing;
        const QJSTATUS_t status = doServiceConnection(*r);
        if (status != QJSTATUS_OK) {
            generateDisconnected(*r, QUENTA_FID_SERVICE_CONNECT, status, 0);
        }
    }
}

void serviceOnAclDisconnected(Acl& acl, uint8_t reason)
{
    for (ServiceRecord* r = serviceIterate(nullptr); r != nullptr; r = serviceIterate(r)) {
        if (!sameAddr(r->remoteDevice, acl.addr)) {
            continue;
        }
        switch (r->state) {
        case kServiceConnectingLink:
            generateDisconnected(*r, QUENTA_FID_SERVICE_CONNECT, QJSTATUS_NO_CONNECTION, reason);
            break;
        case kServiceConnectingLinkDisconnecting:
            generateDisconnected(*r, QUENTA_FID_SERVICE_DISCONNECT, QJSTATUS_OK, reason);
            break;
        case kServiceForceDisconnecting:
            MGR_LOG(QJLOG_LEVEL_WARNING, "Reset service in QJMGR_SERVICE_STATE_FORCE_DISCONNECTING state");
            serviceReset(*r);
            break;
        case kServiceConnectingIncoming:
            // The phone's connection waited for its authorization and ends with the link; left
            // bound, the service would stay taken until the watchdog dropped the phone's next link.
            MGR_LOG(QJLOG_LEVEL_WARNING, "Reset service in QJMGR_SERVICE_STATE_CONNECTING_INCOMING state");
            serviceReset(*r);
            break;
        default:
            break;
        }
    }
}

void serviceHandleEvent(uint32_t event, uint32_t service, uint32_t* fid, void* param, bool* suppress,
                        QUENTA_ServiceDisconnected_t** extra)
{
    ServiceRecord* lastCall = lastConnected(QUENTA_SERVICE_CALL);
    ServiceRecord* lastMedia = lastConnected(QUENTA_SERVICE_MEDIA_AUDIO);
    if (param == nullptr) {
        return;
    }
    // Every service event's record begins with the service id.
    const QUENTA_ServiceId id = *static_cast<const QUENTA_ServiceId*>(param);
    switch (event) {
    case QUENTA_EVENT_SERVICE_CREATED:
        add(id);
        break;
    case QUENTA_EVENT_SERVICE_DELETED:
        remove(id);
        break;
    case QUENTA_EVENT_SERVICE_CONNECTED:
        onServiceConnected(id, lastCall, suppress, extra);
        break;
    case QUENTA_EVENT_SERVICE_DISCONNECTED:
        onServiceDisconnected(id, fid, param, lastMedia);
        break;
    case QUENTA_EVENT_AUDIO_CONNECTED:
    case QUENTA_EVENT_AUDIO_DISCONNECTED: {
        struct AudioRecord {
            QUENTA_ServiceId id;
            bdAddr addr;
        };
        multiDeviceAudio(event, static_cast<const AudioRecord*>(param)->addr, lastMedia);
        break;
    }
    case QUENTA_EVENT_SERVICE_UPDATED:
        onServiceUpdated(service, param, lastCall, lastMedia);
        break;
    default:
        break;
    }
}

ServiceRecord* serviceFindById(QUENTA_ServiceId id)
{
    for (ServiceRecord* r = serviceIterate(nullptr); r != nullptr; r = serviceIterate(r)) {
        if (sameId(r->serviceId, id)) {
            return r;
        }
    }
    return nullptr;
}

ServiceRecord* serviceIterate(ServiceRecord* previous)
{
    if (previous == nullptr) {
        return recordOf(QJSLL_Begin(&serviceList));
    }
    if (!QJ_CHECK(kModule, previous->link.pNext != nullptr, "NULL != pService->node.pNext")) {
        return nullptr;
    }
    return recordOf(previous->link.pNext);
}

uint32_t serviceHowManyCreated(uint32_t service)
{
    uint32_t count = 0;
    for (ServiceRecord* r = serviceIterate(nullptr); r != nullptr; r = serviceIterate(r)) {
        count += r->serviceId.service == service ? 1 : 0;
    }
    return count;
}

bool serviceIsConnected(const bdAddr& address)
{
    for (ServiceRecord* r = serviceIterate(nullptr); r != nullptr; r = serviceIterate(r)) {
        if (r->state == kServiceConnected && sameAddr(r->remoteDevice, address)) {
            return true;
        }
    }
    return false;
}

bool serviceCheckAvailable(QUENTA_ServiceId id, const bdAddr& address)
{
    for (ServiceRecord* r = serviceIterate(nullptr); r != nullptr; r = serviceIterate(r)) {
        if (r->serviceId.service == id.service && (r->state == kServiceIdle || sameAddr(r->remoteDevice, address))) {
            return true;
        }
    }
    return false;
}

bool serviceListEmpty()
{
    return QJSLL_IsEmpty(&serviceList) != FALSE;
}

void serviceReset(ServiceRecord& record)
{
    record.state = kServiceIdle;
    record.remoteDevice = emptyDevice();
    record.authorizationTime = 0;
    record.authorizationAllowed = TRUE;
}

bool serviceInUse(const bdAddr& address)
{
    for (ServiceRecord* r = serviceIterate(nullptr); r != nullptr; r = serviceIterate(r)) {
        if (r->state != kServiceIdle && sameAddr(r->remoteDevice, address)) {
            return true;
        }
    }
    return false;
}

void serviceRenewConnecting()
{
    for (ServiceRecord* r = serviceIterate(nullptr); r != nullptr; r = serviceIterate(r)) {
        if (r->state == kServiceConnectingOutgoing) {
            r->stateTime = QJOSAL_Time();
        }
    }
}

uint32_t serviceIds(QUENTA_ServiceId* out, uint32_t capacity)
{
    uint32_t count = 0;
    for (ServiceRecord* r = serviceIterate(nullptr); r != nullptr && count < capacity; r = serviceIterate(r)) {
        out[count++] = r->serviceId;
    }
    return count;
}

} // namespace quenta::manager

using namespace quenta::manager;

extern "C" {

QJSTATUS_t QJMGR_ServiceConnect(QUENTA_ServiceId id, const bdAddr* device, const void* params)
{
    if (QJMGR_IsStateActive() == FALSE) {
        return QJSTATUS_NOT_ALLOWED;
    }
    if (device == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    return serviceConnect(id, *device, params);
}

QJSTATUS_t QJMGR_ServiceDisconnect(QUENTA_ServiceId id, Boolean force)
{
    if (QJMGR_IsStateActive() == FALSE) {
        return QJSTATUS_NOT_ALLOWED;
    }
    return serviceDisconnect(id, force != FALSE);
}

} // extern "C"
