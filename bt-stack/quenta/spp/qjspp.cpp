// The serial-port service's operations: its start and stop, the creation of ports with their
// RFCOMM server channels and shared records, their deletion, and what the application asks of a
// port (connect, disconnect, send, release, connection information). Each only changes the port
// and schedules its job; the job does the work (qjspp_port.cpp).

#include <quenta/qjosal_heap.h>
#include <quenta/qjutils.h>
#include <quenta/qjworker.h>
#include <quenta/quenta.h>

#include "quenta/spp/qjspp_internal.h"

#include <algorithm>
#include <cstring>

namespace quenta::spp {
namespace {

constexpr uint8_t kMaxServices = 255;
constexpr uint16_t kMinFrameSize = RF_MIN_FRAME_SIZE;
constexpr uint16_t kMaxFrameSize = RF_MAX_FRAME_SIZE;
constexpr uint32_t kDefaultSecurity = 0x0202;
// Buffers of the application a port holds at most, unsent and unconfirmed together.
constexpr size_t kMaxBuffers = 16;

Module theModule;

bool isSpp(QUENTA_ServiceId id)
{
    return id.service == QUENTA_SERVICE_SERIAL_PORT;
}

bool initialised()
{
    return module().inits > 0;
}

uint32_t jobQueueOf(uint32_t priority)
{
    return priority <= 2 ? 2 : priority <= 4 ? 3 : 4;
}

// Two server parts share a record when both have the same custom record, or neither has one.
SharedRecord* sharedRecordFor(const std::vector<uint8_t>& custom, Port*& sharer)
{
    for (auto& p : module().ports) {
        if (p->server && p->record != nullptr && p->record->custom == custom) {
            sharer = p.get();
            return p->record;
        }
    }
    return nullptr;
}

void compareMerged(const Port& mine, const Port& theirs)
{
    const QJSPP_ServiceSettings& a = mine.settings;
    const QJSPP_ServiceSettings& b = theirs.settings;
    if (a.role != b.role || a.serviceName != b.serviceName || a.priority != b.priority || a.rxCredit != b.rxCredit ||
        a.maxFrameSize != b.maxFrameSize || a.securityMode != b.securityMode) {
        SPP_LOG(QJLOG_LEVEL_WARNING,
                "Some SPP settings are different between two services that are merged (becasue of identical SDP "
                "records).");
    }
    if (mine.pattern != theirs.pattern) {
        SPP_LOG(QJLOG_LEVEL_WARNING,
                "Service search patterns are different between two services that are merged (becasue of "
                "identical SDP records).");
    }
}

void releaseRecord(Port& port)
{
    SharedRecord* record = port.record;
    port.record = nullptr;
    if (record == nullptr) {
        return;
    }
    --record->users;
    checkRecordState(*record);
    if (record->users > 0) {
        return;
    }
    auto& records = module().records;
    records.erase(std::remove_if(records.begin(), records.end(), [record](auto& r) { return r.get() == record; }),
                  records.end());
}

// The kit's security record of one part of the port: the server part's protects its server
// channel, the client part's the channels it opens.
BtSecurityRecord securityRecordOf(const Port& port, uint8_t serverChannel)
{
    const uint32_t mode = port.settings.securityMode == 0 ? kDefaultSecurity : port.settings.securityMode;
    BtSecurityRecord record{};
    record.protocol = SEC_PROTOCOL_RFCOMM;
    record.channel = serverChannel;
    record.level = static_cast<U16>(mode);
    record.minKeyLength = QJUTILS_PrepareEncryptionKeyLen(mode);
    record.service = port.id.service;
    record.serviceInstance = port.id.id;
    return record;
}

QJSTATUS_t secure(BtSecurityRecord& record, bool& secured)
{
    const BtStatus status = SEC_Register(&record);
    if (status != BT_STATUS_SUCCESS) {
        SPP_LOG(QJLOG_LEVEL_ERROR, "SEC_Register failed with %d", status);
        return QJUTILS_ConvertBlueSdkStatus(status);
    }
    secured = true;
    return QJSTATUS_OK;
}

void unsecure(BtSecurityRecord& record, bool& secured)
{
    if (!secured) {
        return;
    }
    secured = false;
    if (const BtStatus status = SEC_Unregister(&record); status != BT_STATUS_SUCCESS) {
        SPP_LOG(QJLOG_LEVEL_ERROR, "SEC_Unregister failed with %d", status);
    }
}

// The server part: a channel of the shared record's RFCOMM server channel number.
QJSTATUS_t setUpServer(Port& port, const std::vector<uint8_t>& custom)
{
    Port* sharer = nullptr;
    SharedRecord* record = sharedRecordFor(custom, sharer);
    std::unique_ptr<SharedRecord> created;
    if (record != nullptr) {
        SPP_LOG(QJLOG_LEVEL_INFO, "New service is going to be merged with service id %d.", sharer->id.id);
        compareMerged(port, *sharer);
    } else {
        created = std::make_unique<SharedRecord>();
        created->custom = custom;
        created->registered = false;
        record = created.get();
    }
    port.server = true;
    port.serverChannel.callback = rfCallback;
    port.serverChannel.maxFrameSize = port.settings.maxFrameSize;
    port.serverChannel.priority = static_cast<U8>(10 * port.settings.priority - 10);
    RfService service = record->rfService;
    const BtStatus status = RF_RegisterServerChannel(&port.serverChannel, &service, port.settings.rxCredit);
    if (status != BT_STATUS_SUCCESS) {
        SPP_LOG(QJLOG_LEVEL_ERROR, "RF_RegisterServerChannel failed with %d", status);
        port.server = false;
        return QJUTILS_ConvertBlueSdkStatus(status);
    }
    SPP_LOG(QJLOG_LEVEL_INFO, "RF_RegisterServerChannel, received service id = %d", service.serviceId);
    port.serverSecurity = securityRecordOf(port, service.serviceId);
    if (const QJSTATUS_t secured = secure(port.serverSecurity, port.serverSecured); secured != QJSTATUS_OK) {
        RF_DeregisterServerChannel(&port.serverChannel, &service);
        port.server = false;
        return secured;
    }
    if (created != nullptr) {
        created->rfService = service;
        setRecordBytes(*created, buildRecord(port.settings, custom, service.serviceId));
        module().records.push_back(std::move(created));
    }
    ++record->users;
    port.record = record;
    checkRecordState(*record);
    return QJSTATUS_OK;
}

QJSTATUS_t checkSettings(const QJSPP_ServiceSettings* settings)
{
    if (settings == nullptr || settings->role == 0 || settings->role > 3) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    const uint32_t security = settings->securityMode == 0 ? kDefaultSecurity : settings->securityMode;
    if (!QJUTILS_ValidSecurityMode(security)) {
        SPP_LOG(QJLOG_LEVEL_ERROR, "Invalid security mode, not supported by local controller");
        return QJSTATUS_ERROR;
    }
    return QJSTATUS_OK;
}

uint8_t freeInstance()
{
    for (uint8_t n = 0; n < kMaxServices; ++n) {
        if (portById(QUENTA_ServiceId{n, QUENTA_SERVICE_SERIAL_PORT}) == nullptr) {
            return n;
        }
    }
    return kMaxServices;
}

// Frees a port that is idle: its server channel and record, its job. A kit that keeps the server
// channel keeps the port too, unless the module stops (`force`).
QJSTATUS_t destroy(std::unique_lock<std::recursive_mutex>& held, Port* port, bool force)
{
    if (port->server) {
        // A port back in idle whose job has not run yet still holds its reservation.
        reserveServer(*port, false);
        RfService service = port->record->rfService;
        const BtStatus status = RF_DeregisterServerChannel(&port->serverChannel, &service);
        if (status != BT_STATUS_SUCCESS) {
            SPP_LOG(QJLOG_LEVEL_ERROR, "RF_DeregisterServerChannel failed with %s",
                    QUENTAUTILS_QuentaStatus2String(QJUTILS_ConvertBlueSdkStatus(status)));
            if (!force) {
                return status == BT_STATUS_IN_PROGRESS ? QJSTATUS_BUSY : QJSTATUS_ERROR;
            }
        }
        releaseRecord(*port);
        unsecure(port->serverSecurity, port->serverSecured);
    }
    unsecure(port->clientSecurity, port->clientSecured);
    // Out of the list first, so that no callback finds it while its job is waited for.
    auto& ports = module().ports;
    const auto found = std::find_if(ports.begin(), ports.end(), [port](auto& p) { return p.get() == port; });
    std::unique_ptr<Port> owned = std::move(*found);
    ports.erase(found);
    held.unlock();
    // The port's job may be running, waiting for the lock just given back; the port is freed
    // only after it, however long that takes.
    while (QJJOBQ_DeInitAllocator(&owned->allocator, TRUE) != 0) {
        SPP_LOG(QJLOG_LEVEL_WARNING, "Service %d: its job still runs, waiting for it", owned->id.id);
    }
    held.lock();
    for (Received& r : owned->received) {
        QJOSAL_Free(r.data);
    }
    return QJSTATUS_OK;
}

} // namespace

Module& module()
{
    return theModule;
}

Port* portById(QUENTA_ServiceId id)
{
    for (auto& p : module().ports) {
        if (p->id.id == id.id) {
            return p.get();
        }
    }
    return nullptr;
}

Port* portOfChannel(const RfChannel* channel)
{
    for (auto& p : module().ports) {
        if ((p->server && &p->serverChannel == channel) || (p->client && &p->clientChannel == channel)) {
            return p.get();
        }
    }
    return nullptr;
}

void generate(uint32_t event, uint32_t fid, void* record, uint16_t length)
{
    const QJSTATUS_t status = QJWORKER_GenerateServiceEvent(event, fid, record, length, QUENTA_SERVICE_SERIAL_PORT);
    if (status != QJSTATUS_OK) {
        SPP_LOG(QJLOG_LEVEL_ERROR, "Event %u not generated: %d", event, static_cast<int>(status));
    }
}

} // namespace quenta::spp

using namespace quenta::spp;

extern "C" {

QJSTATUS_t QJSPP_Init(void)
{
    std::lock_guard<std::recursive_mutex> held(module().lock);
    if (module().inits++ > 0) {
        return QJSTATUS_NO_ACTION;
    }
    QJJOBQ_Init();
    return QJSTATUS_OK;
}

QJSTATUS_t QJSPP_DeInit(void)
{
    std::unique_lock<std::recursive_mutex> held(module().lock);
    if (module().inits == 0) {
        return QJSTATUS_NO_ACTION;
    }
    if (--module().inits > 0) {
        return QJSTATUS_OK;
    }
    if (!module().ports.empty()) {
        SPP_LOG(QJLOG_LEVEL_WARNING, "Force-removing undeleted services");
    }
    while (!module().ports.empty()) {
        Port* port = module().ports.front().get();
        flush(*port);
        destroy(held, port, true);
    }
    QJJOBQ_DeInit();
    return QJSTATUS_OK;
}

QJSTATUS_t QJSPP_GetDefaultServiceSettings(void* pSettings)
{
    if (pSettings == nullptr) {
        SPP_LOG(QJLOG_LEVEL_ERROR, "QJSPP_GetDefaultServiceSettings: pSettings = NULL");
        return QJSTATUS_INVALID_PARAMETER;
    }
    auto* s = static_cast<QJSPP_ServiceSettings*>(pSettings);
    *s = QJSPP_ServiceSettings{};
    s->role = QJSPP_ROLE_SERVER | QJSPP_ROLE_CLIENT;
    s->serviceName = "SPP Service";
    s->priority = 4;
    s->rxCredit = 5;
    s->maxFrameSize = 500;
    return QJSTATUS_OK;
}

QJSTATUS_t QJSPP_ServiceCreate(const void* pSettings, uint64_t context)
{
    std::unique_lock<std::recursive_mutex> held(module().lock);
    if (!initialised()) {
        return QJSTATUS_ERROR;
    }
    const uint8_t instance = freeInstance();
    if (instance == kMaxServices) {
        SPP_LOG(QJLOG_LEVEL_WARNING, "Maximum number of SPP services is reached");
        return QJSTATUS_ERROR;
    }
    const auto* settings = static_cast<const QJSPP_ServiceSettings*>(pSettings);
    if (const QJSTATUS_t status = checkSettings(settings); status != QJSTATUS_OK) {
        return status;
    }
    std::vector<uint8_t> custom;
    if (settings->sdpRecord != nullptr) {
        const size_t length = customRecordLength(settings->sdpRecord);
        custom.assign(settings->sdpRecord, settings->sdpRecord + length);
        if (length == 0 || buildRecord(*settings, custom, 1).empty()) {
            return QJSTATUS_INVALID_PARAMETER;
        }
    }
    auto port = std::make_unique<Port>();
    port->id = QUENTA_ServiceId{instance, QUENTA_SERVICE_SERIAL_PORT};
    port->context = context;
    port->settings = *settings;
    port->settings.priority = std::clamp<uint32_t>(settings->priority, 1, 6);
    port->settings.maxFrameSize = std::clamp(settings->maxFrameSize, kMinFrameSize, kMaxFrameSize);
    port->io = settings->ioInterface;
    if (settings->searchPattern != nullptr && settings->searchPattern->pattern != nullptr) {
        port->pattern.assign(settings->searchPattern->pattern,
                             settings->searchPattern->pattern + settings->searchPattern->length);
    }
    QJJOBQ_InitAllocator(&port->allocator, jobQueueOf(port->settings.priority), &port->job, 1);
    if ((settings->role & QJSPP_ROLE_CLIENT) != 0) {
        port->client = true;
        port->clientChannel.callback = rfCallback;
        port->clientChannel.maxFrameSize = port->settings.maxFrameSize;
        port->clientChannel.priority = static_cast<U8>(10 * port->settings.priority - 10);
        port->query = buildQuery(port->pattern);
        port->clientSecurity = securityRecordOf(*port, 0);
        if (const QJSTATUS_t status = secure(port->clientSecurity, port->clientSecured); status != QJSTATUS_OK) {
            QJJOBQ_DeInitAllocator(&port->allocator, TRUE);
            return status;
        }
    }
    if ((settings->role & QJSPP_ROLE_SERVER) != 0) {
        if (const QJSTATUS_t status = setUpServer(*port, custom); status != QJSTATUS_OK) {
            unsecure(port->clientSecurity, port->clientSecured);
            QJJOBQ_DeInitAllocator(&port->allocator, TRUE);
            return status;
        }
    }
    QJSPP_Created created{port->id, context};
    module().ports.push_back(std::move(port));
    generate(QUENTA_EVENT_SERVICE_CREATED, kFidCreate, &created, sizeof created);
    return QJSTATUS_OK;
}

QJSTATUS_t QJSPP_ServiceDelete(QUENTA_ServiceId id)
{
    std::unique_lock<std::recursive_mutex> held(module().lock);
    Port* port = isSpp(id) && initialised() ? portById(id) : nullptr;
    if (port == nullptr) {
        return QJSTATUS_ERROR;
    }
    if (port->state != QJSPP_PORT_IDLE) {
        return QJSTATUS_BUSY;
    }
    const QUENTA_ServiceId deleted = port->id;
    if (const QJSTATUS_t status = destroy(held, port, false); status != QJSTATUS_OK) {
        return status;
    }
    QUENTA_ServiceId record = deleted;
    generate(QUENTA_EVENT_SERVICE_DELETED, kFidDelete, &record, sizeof record);
    return QJSTATUS_OK;
}

QJSTATUS_t QJSPP_ServiceConnect(QUENTA_ServiceId id, const bdAddr* remote, const uint8_t* channel)
{
    if (!isSpp(id)) {
        return QJSTATUS_ERROR;
    }
    std::lock_guard<std::recursive_mutex> held(module().lock);
    Port* port = portById(id);
    if (port == nullptr) {
        return QJSTATUS_OK;
    }
    if (port->state == QJSPP_PORT_CONNECTED) {
        return QJSTATUS_NO_ACTION;
    }
    if (port->state != QJSPP_PORT_IDLE) {
        return QJSTATUS_BUSY;
    }
    if (!port->client || remote == nullptr) {
        return QJSTATUS_NOT_ALLOWED;
    }
    port->remote = *remote;
    port->remoteChannel = channel != nullptr ? *channel : 0;
    port->state = QJSPP_PORT_CONNECT_REQUESTED;
    schedule(*port);
    return QJSTATUS_OK;
}

QJSTATUS_t QJSPP_ServiceDisconnect(QUENTA_ServiceId id)
{
    if (!isSpp(id)) {
        return QJSTATUS_ERROR;
    }
    std::lock_guard<std::recursive_mutex> held(module().lock);
    Port* port = portById(id);
    if (port == nullptr) {
        return QJSTATUS_OK;
    }
    switch (port->state) {
    case QJSPP_PORT_IDLE:
    case QJSPP_PORT_DISCONNECTING:
        return QJSTATUS_NO_ACTION;
    case QJSPP_PORT_CONNECTED:
        port->state = QJSPP_PORT_DISCONNECTING;
        schedule(*port);
        return QJSTATUS_OK;
    default:
        if (port->disconnectRequested) {
            return QJSTATUS_BUSY;
        }
        port->disconnectRequested = true;
        schedule(*port);
        return QJSTATUS_OK;
    }
}

QJSTATUS_t QJSPP_ServiceConnInfo(QUENTA_ServiceId id, void* pInfo)
{
    if (!isSpp(id)) {
        return QJSTATUS_ERROR;
    }
    std::lock_guard<std::recursive_mutex> held(module().lock);
    const Port* port = portById(id);
    if (port == nullptr || port->state != QJSPP_PORT_CONNECTED || pInfo == nullptr) {
        return QJSTATUS_NO_CONNECTION;
    }
    QJSPP_ConnInfo info{};
    info.id = port->id;
    info.remote = port->remote;
    info.serverChannel = port->incoming ? 0 : port->remoteChannel;
    info.frameSize = port->frameSize;
    info.incoming = port->incoming ? 1 : 0;
    std::memcpy(pInfo, &info, sizeof info);
    return QJSTATUS_OK;
}

QJSTATUS_t QJSPP_ServiceDataSend(QUENTA_ServiceId id, uint16_t length, void* pData)
{
    if (!isSpp(id) || length == 0 || pData == nullptr) {
        return QJSTATUS_ERROR;
    }
    std::lock_guard<std::recursive_mutex> held(module().lock);
    Port* port = portById(id);
    if (port == nullptr) {
        return QJSTATUS_ERROR;
    }
    if (port->state != QJSPP_PORT_CONNECTED) {
        return QJSTATUS_NO_CONNECTION;
    }
    if (port->unsent.size() + port->sent.size() >= kMaxBuffers) {
        return QJSTATUS_BUSY;
    }
    port->unsent.push_back(Unsent{pData, length});
    schedule(*port);
    return QJSTATUS_OK;
}

QJSTATUS_t QJSPP_ServiceDataRelease(QUENTA_ServiceId id, void* pData)
{
    if (!isSpp(id)) {
        return QJSTATUS_ERROR;
    }
    std::lock_guard<std::recursive_mutex> held(module().lock);
    Port* port = portById(id);
    if (port == nullptr || port->state != QJSPP_PORT_CONNECTED) {
        return QJSTATUS_NO_CONNECTION;
    }
    U8 credits = 0;
    bool found = false;
    while (!found && !port->received.empty()) {
        const Received r = port->received.front();
        port->received.pop_front();
        found = r.data == pData;
        QJOSAL_Free(r.data);
        ++credits;
    }
    if (credits > 0) {
        port->phoneCredits = static_cast<uint16_t>(port->phoneCredits + credits);
        RF_AdvanceCredit(port->incoming ? &port->serverChannel : &port->clientChannel, credits);
    }
    return found ? QJSTATUS_OK : QJSTATUS_NO_CONNECTION;
}

} // extern "C"
