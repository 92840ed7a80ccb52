// The media service's life cycle and API: the one media channel, its creation with the sink
// endpoints of the codec table, connection and disconnection, halting and restoring the stream
// for the manager, muting, stream control, and the service's delayed jobs.

#include "quenta/media/qjmedia_internal.h"

#include <quenta/qjtime.h>
#include <quenta/qjutils.h>
#include <quenta/qjosal_heap.h>

#include "quenta/base/qjcheck.h"

#include <atomic>
#include <cstring>
#include <optional>

namespace quenta::media {
namespace {

ModuleVars moduleVars{};
Channel mediaChannel{};
// The channel's id for the audio path's callback, which runs under the audio path's own locks and
// so must not wait for the stack lock.
std::atomic<uint8_t> liveChannelId{kFree};

constexpr uint32_t kDefaultSecurity = 0x0202;
constexpr uint32_t kSecurityL2cap = 0x1010;
// Category 1 controller and target, with browsing and cover art.
constexpr uint32_t kAvrcpFeatures = 0x3C1;

bool wrongId(QUENTA_ServiceId id)
{
    return id.id != mediaChannel.update.id.id;
}

// Whether the module runs and `id` is its instance's; called with the stack lock held.
bool usable(QUENTA_ServiceId id)
{
    return moduleVars.initialised != 0 && !wrongId(id);
}

bool hasSignalling(const uint8_t* address)
{
    for (const std::array<uint8_t, 7>& conn : mediaChannel.avdtpConns) {
        if (std::memcmp(conn.data(), address, 6) == 0) {
            return true;
        }
    }
    return false;
}

// Five seconds after AVRCP came up: a phone that left AVDTP signalling without a stream gets its
// stream opened from here, and an AVRCP-only connection goes when the settings forbid it.
void checkConnectStates()
{
    Channel& ch = mediaChannel;
    ch.checkConnectStatesJob = nullptr;
    if (ch.ctrlState != 3) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "CheckConnectStatesTimer: AVRCP is not connected.");
    }
    uint8_t address[7];
    const BtRemoteDevice* dev = AVRCP_RemoteDevice(&ch.avrcpChannel);
    if (dev == nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "CheckConnectStatesTimer: Invalid remote device retrived.");
        setNullAddress(address);
    } else {
        std::memcpy(address, dev->bdAddr.addr, 6);
        address[6] = 0;
    }
    MEDIA_LOG(QJLOG_LEVEL_INFO, "CheckConnectStatesTimer, blueSDK device: %02X:%02X:%02X:%02X:%02X:%02X %02X",
              address[0], address[1], address[2], address[3], address[4], address[5], address[6]);
    const bool signalling = hasSignalling(address);
    if (ch.localConnect == 0 && signalling) {
        if (ch.a2dpOpenReported != 0) {
            return;
        }
        const BtStatus status = A2VDP_OpenStreamPrioritized(address);
        if (status == BT_STATUS_PENDING) {
            MEDIA_LOG(QJLOG_LEVEL_INFO,
                      "CheckConnectStatesTimer: AVDTP connected but A2DP stream not opened. Attempting to open "
                      "stream from local end instead.");
            return;
        }
        MEDIA_LOG(QJLOG_LEVEL_INFO, "CheckConnectStatesTimer: Delayed A2DP stream open attempt not possible. %u",
                  static_cast<unsigned>(status));
        AvdtpChannel* avdtp = ch.numEndPoints > 0 ? ch.endPoints[0]->stream.channel : nullptr;
        if (avdtp == nullptr) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "CheckConnectStatesTimer: Invalid channel ptr, can not disconnect AVDTP.");
            return;
        }
        MEDIA_LOG(QJLOG_LEVEL_INFO, "CheckConnectStatesTimer: Disconnecting AVDTP.");
        const BtStatus disc = AVDTP_Disconnect(avdtp);
        if (disc != BT_STATUS_PENDING && disc != BT_STATUS_SUCCESS) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "CheckConnectStatesTimer: Failed to disconnect AVDTP, %u",
                      static_cast<unsigned>(disc));
        }
    } else if (ch.settings.a2dpEnabled != 0 && ch.settings.preventAvrcpOnly != 0 && !signalling) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "CheckConnectStatesTimer: Prevent only AVRCP, initate disconnect");
        if (postSignal(kCtrlDisconnect, QJMEDIA_FID_NONE, nullptr) != QJSTATUS_OK) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
        }
    }
}

Boolean timerCallback(void* param)
{
    const auto event = reinterpret_cast<uintptr_t>(param);
    StackGuard guard;
    Channel& ch = mediaChannel;
    MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Timer expired, event %d", static_cast<int>(event));
    switch (event) {
    case kTimerThrowVolume:
        moduleVars.throwVolumeFromRemote = 0;
        break;
    case kTimerTweak:
        MEDIA_LOG(QJLOG_LEVEL_INFO, "tweakState %d", static_cast<int>(ch.tweakState));
        ch.tweakState = 0;
        break;
    case kTimerCheckConnect:
        checkConnectStates();
        break;
    case kTimerIdle:
        if (ch.connectedEndPoint != nullptr) {
            A2VdpCloseStream(&ch.connectedEndPoint->stream, FALSE);
        }
        break;
    default:
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Unknown Event");
        break;
    }
    return FALSE;
}

Boolean a2dpTimerCallback(void* param)
{
    StackGuard guard;
    Channel& ch = mediaChannel;
    if (static_cast<uint8_t>(reinterpret_cast<uintptr_t>(param)) == ch.update.id.id && ch.a2dpState != QJMEDIA_A2DP_NONE) {
        ++ch.a2dpDiscRetries;
        if (postSignal(kDisconnect, QJMEDIA_FID_NONE, nullptr) != QJSTATUS_OK) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
        }
    }
    return FALSE;
}

void fillDefaults(QJMEDIA_ServiceSettings& s)
{
    s = QJMEDIA_ServiceSettings{};
    s.notifyPlaybackStatus = s.notifyTrackChanged = s.notifyTrackReachedEnd = s.notifyTrackReachedStart = 1;
    s.notifyPlaybackPos = 1;
    s.playbackPosInterval = 10;
    s.notifyBattStatus = s.notifySystemStatus = s.notifyPlayerAppSetting = s.notifyNowPlayingContent = 1;
    s.notifyAvailablePlayers = s.notifyAddressedPlayer = s.notifyUidsChanged = s.notifyVolumeChanged = 1;
    s.absoluteVolume = 1;
    s.fastKeyMute = 1;
    s.a2dpEnabled = 1;
    s.avrcpEnabled = 1;
    s.sinkDelay = 700;
    s.artMaxObjectSize = QJMEDIA_ART_DEFAULT_MAX_OBJECT;
}

// Registers the sink endpoints of the codec table's decoders; the last registration decides.
BtStatus registerEndpoints(uint32_t mode)
{
    Channel& ch = mediaChannel;
    A2dpRegistration reg{};
    reg.callback = a2dpCallback;
    reg.streamType = A2DP_STREAM_TYPE_SINK;
    reg.context = &ch.update.id.id;
    reg.securityLevel = static_cast<U16>(mode & ~kSecurityL2cap);
    reg.securityMode = 4;
    reg.encryptKeyLen = QJUTILS_PrepareEncryptionKeyLen(mode);
    BtStatus status = BT_STATUS_SUCCESS;
    for (uint8_t i = 0; i < ch.numEndPoints; ++i) {
        const QJAVCODECS_CodecEntry_t& entry = moduleVars.codecTable->entries[i];
        if ((entry.flags & ~QJAVCODECS_FLAG_ENCODES) != QJAVCODECS_FLAG_DECODES) {
            continue;
        }
        Endpoint& ep = *ch.endPoints[i];
        const uint8_t length = static_cast<uint8_t>(std::min<uint32_t>(entry.elementLength, kElementBuffer));
        std::memcpy(ep.localElements, entry.elements, std::min<uint32_t>(length, QJAVCODECS_ELEMENTS_SIZE));
        ep.localCodec = {static_cast<U8>(entry.codec), length, ep.localElements};
        reg.codec = &ep.localCodec;
        status = A2VDP_Register(&ep.stream, &reg);
        if (status == BT_STATUS_SUCCESS) {
            ep.registered = 1;
            A2VDP_SetStreamPriority(&ep.stream, i);
        }
    }
    return status;
}

void addContentProtections()
{
    Channel& ch = mediaChannel;
    const QJMEDIA_ServiceSettings& s = ch.settings;
    if (s.numContentProtections < 1 || s.numContentProtections > 2 || s.contentProtections == nullptr) {
        return;
    }
    for (uint8_t i = 0; i < ch.numEndPoints; ++i) {
        Endpoint& ep = *ch.endPoints[i];
        if (ep.registered == 0) {
            continue;
        }
        uint32_t values = 0;
        for (uint8_t c = 0; c < s.numContentProtections; ++c) {
            values += s.contentProtections[c].length;
        }
        auto* area = static_cast<uint8_t*>(
            QJOSAL_Malloc(static_cast<uint32_t>(s.numContentProtections * sizeof(AvdtpContentProt) + values)));
        if (area == nullptr) {
            continue;
        }
        ep.contentProtections = reinterpret_cast<AvdtpContentProt*>(area);
        uint8_t* value = area + s.numContentProtections * sizeof(AvdtpContentProt);
        for (uint8_t c = 0; c < s.numContentProtections; ++c) {
            const QJMEDIA_ContentProtection& given = s.contentProtections[c];
            AvdtpContentProt& cp = ep.contentProtections[c];
            cp = AvdtpContentProt{};
            cp.cpType = given.type;
            cp.dataLen = given.length;
            cp.data = value;
            if (given.length > 0 && given.value != nullptr) {
                std::memcpy(value, given.value, given.length);
            }
            value += given.length;
            if (A2DP_AddContentProtection(&ep.stream, &cp) != BT_STATUS_SUCCESS) {
                MEDIA_LOG(QJLOG_LEVEL_WARNING, "Content protection (%d) not accepted by stack",
                          static_cast<int>(given.type));
            }
        }
    }
}

// Gives the channel back with its player settings. Their lock stays for the module's life: a
// worker run of the deleted service may still be taking it.
void releaseChannel()
{
    Channel& ch = mediaChannel;
    ch.ctrlState = 0;
    freePlayerSettings();
    ch.inUse = 0;
}

void freeEndpointRegistration(Endpoint& ep)
{
    ep.registered = 0;
    if (ep.contentProtections != nullptr) {
        QJOSAL_Free(ep.contentProtections);
        ep.contentProtections = nullptr;
    }
}

} // namespace

ModuleVars& vars()
{
    return moduleVars;
}

Channel& channel()
{
    return mediaChannel;
}

void setNullAddress(uint8_t* address)
{
    std::memset(address, 0, 6);
    address[6] = 0x20;
}

void remoteAddressOf(const BtRemoteDevice* device, uint8_t* address)
{
    if (device == nullptr) {
        setNullAddress(address);
        return;
    }
    std::memcpy(address, device->bdAddr.addr, 6);
    address[6] = 0x20;
}

bool isNullAddress(const uint8_t* address)
{
    static const uint8_t zero[6] = {};
    return std::memcmp(address, zero, 6) == 0;
}

void sendEvent(uint32_t event, uint32_t fid, void* record, uint16_t length)
{
    QJWORKER_GenerateServiceEvent(event, fid, record, length, QUENTA_SERVICE_MEDIA_AUDIO);
}

void fillConnInfo(const uint8_t* address, bool localStart)
{
    QJMEDIA_ConnInfo& info = mediaChannel.connInfo;
    std::memcpy(info.address, address, 7);
    info.remoteService = QUENTA_SERVICE_MEDIA_AUDIO_STREAMER;
    info.reserved = 0;
    info.initiator = localStart ? 1 : 0;
    info.serviceClass = 0x110B;
    info.remoteControlClass = 0x110E;
    info.last = 0;
}

void sendUpdate(uint32_t kind, uint32_t value, uint32_t data, uint32_t fid)
{
    QJMEDIA_ServiceUpdate& u = mediaChannel.update;
    u.kind = kind;
    u.value = value;
    u.data = data;
    sendEvent(QUENTA_EVENT_SERVICE_UPDATED, fid, &u, sizeof u);
}

namespace {

// The module's own delayed jobs: a job of the global allocator outlived the module's stop on the
// low-priority queue, which the audio path keeps running across stops, and ran into the next
// start's reset of the module.
constexpr uint32_t kModuleJobs = 24;
QJJOBQ_Allocator_t moduleJobs;
QJJOBQ_Job_t moduleJobArray[kModuleJobs];

} // namespace

QJJOBQ_JobId_t queueModuleJob(uint32_t delayMs, QJJOBQ_JobFunc_t job, void* param)
{
    return QJJOBQ_QueueJob(&moduleJobs, delayMs, job, param);
}

QJJOBQ_JobId_t queueTimerJob(uintptr_t event, uint32_t delayMs)
{
    return queueModuleJob(delayMs, timerCallback, reinterpret_cast<void*>(event));
}

// The worker's handling of a disconnect: close the stream, retrying a busy kit 100 ms later; the
// control channel follows once the stream is gone.
bool handleDisconnectSignal()
{
    Channel& ch = mediaChannel;
    if (ch.a2dpState == QJMEDIA_A2DP_NONE) {
        if (ch.ctrlState == 3) {
            return true;
        }
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Service already disconnected");
        ch.disconnectRequested = 0;
        return false;
    }
    const BtStatus status =
        ch.connectedEndPoint != nullptr ? A2VdpCloseStream(&ch.connectedEndPoint->stream, TRUE) : BT_STATUS_NO_CONNECTION;
    MEDIA_LOG(QJLOG_LEVEL_INFO, "A2DP close stream status: %u", static_cast<unsigned>(status));
    const bool gone = status == BT_STATUS_NO_CONNECTION &&
                      (ch.a2dpState == QJMEDIA_A2DP_NONE || ch.a2dpDiscRetries >= kDiscRetries);
    if (gone && ch.ctrlState == 3) {
        ch.avrcpDiscRetries = 0;
        if (postSignal(kCtrlDisconnect, QJMEDIA_FID_NONE, nullptr) != QJSTATUS_OK) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
        }
        return false;
    }
    const bool retry = (status == BT_STATUS_IN_PROGRESS && ch.a2dpDiscRetries < kDiscRetries) ||
                       (status == BT_STATUS_NO_CONNECTION && !gone);
    if (retry) {
        queueModuleJob(kDiscRetryMs, a2dpTimerCallback,
                              reinterpret_cast<void*>(static_cast<uintptr_t>(ch.update.id.id)));
    }
    return false;
}

} // namespace quenta::media

using namespace quenta::media;

extern "C" {

QJSTATUS_t QJMEDIA_Init(QJMEDIA_AudioEventCb_t audioEventCb)
{
    ModuleVars& v = moduleVars;
    if (v.initialised != 0) {
        return QJSTATUS_NO_ACTION;
    }
    if (audioEventCb == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    {
        // The kit's thread reads the module under the stack lock.
        StackGuard guard;
        v = ModuleVars{};
        v.mediaEventCb = audioEventCb;
    }
    if (QJJOBQ_InitAllocator(&moduleJobs, QJJOBQPRIO_LOW, moduleJobArray, kModuleJobs) != 0) {
        return QJSTATUS_ERROR;
    }
    if (!A2VDP_Init() || !AVRCP_Init()) {
        return QJSTATUS_ERROR;
    }
    if (!QJOSAL_SemaCreate(&v.semaQId) || !QJOSAL_SemaCreate(&mediaChannel.channelSema)) {
        return QJSTATUS_ERROR;
    }
    if (artInit() != QJSTATUS_OK) {
        return QJSTATUS_ERROR;
    }
    v.timerId = QJTIME_TimerRegister(runWorkerTimerCallback, 0);
    if (v.timerId == 255) {
        return QJSTATUS_ERROR;
    }
    const QJSTATUS_t status = QJWORKER_RegisterModuleGeneric(&v.workerId, workerCallback);
    v.initialised = 1;
    Channel& ch = mediaChannel;
    openSignalQ();
    {
        StackGuard guard;
        ch.avdtpConns.clear();
        ch.channelIndex = 0;
        ch.inUse = 0;
        for (Endpoint*& ep : ch.endPoints) {
            ep = new Endpoint{};
        }
        ch.update = QJMEDIA_ServiceUpdate{};
        ch.update.id = {kFree, QUENTA_SERVICE_MEDIA_AUDIO};
        ch.connInfo = QJMEDIA_ConnInfo{};
        ch.connInfo.id = ch.update.id;
    }
    v.codecTable = QJAVAAL_Init();
    const uint32_t count = v.codecTable != nullptr ? v.codecTable->count : 0;
    if (!QJ_CHECK(kModule, count >= 1 && count <= kMaxEndpoints, "codec count 1..5")) {
        return QJSTATUS_ERROR;
    }
    return status;
}

QJSTATUS_t QJMEDIA_DeInit(void)
{
    ModuleVars& v = moduleVars;
    if (v.initialised == 0) {
        return QJSTATUS_NO_ACTION;
    }
    // First, with the module still whole: a job that runs now finishes with it, and none runs
    // later (outside the stack lock, which a running job takes).
    if (QJJOBQ_DeInitAllocator(&moduleJobs, TRUE) != 0) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "A delayed job of the module still runs");
    }
    QJAVAAL_DeInit();
    Channel& ch = mediaChannel;
    {
        StackGuard guard;
        ch.avdtpConns.clear();
        for (Endpoint*& ep : ch.endPoints) {
            delete ep;
            ep = nullptr;
        }
        ch.connectedEndPoint = nullptr;
    }
    // Closed first, so that what the last worker runs and the jobs post is dropped; the
    // de-registration waits for a run in progress.
    closeSignalQ();
    const QJSTATUS_t status = QJWORKER_DeRegister(v.workerId);
    artDeinit();
    QJOSAL_SemaDelete(v.semaQId);
    QJOSAL_SemaDelete(ch.channelSema);
    ch.channelSema = nullptr;
    QJTIME_TimerDeRegister(v.timerId);
    if (status == QJSTATUS_OK) {
        v.initialised = 0;
    }
    return status;
}

QJSTATUS_t QJMEDIA_GetDefaultServiceSettings(void* pSettings)
{
    if (pSettings == nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "QJMEDIA_GetDefaultServiceSettings: pSettings = NULL");
        return QJSTATUS_INVALID_PARAMETER;
    }
    fillDefaults(*static_cast<QJMEDIA_ServiceSettings*>(pSettings));
    return QJSTATUS_OK;
}

QJSTATUS_t QJMEDIA_ServiceCreate(const void* pSettings, QUENTA_ServiceId* pId, uint64_t userData)
{
    if (moduleVars.initialised == 0) {
        return QJSTATUS_ERROR;
    }
    const auto* settings = static_cast<const QJMEDIA_ServiceSettings*>(pSettings);
    if (settings == nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "pSettings == NULL");
        return QJSTATUS_INVALID_PARAMETER;
    }
    if (settings->a2dpEnabled == 0 && settings->avrcpEnabled == 0) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "It makes no sense to create a media service without A2DP and AVRCP\n");
        return QJSTATUS_INVALID_PARAMETER;
    }
    if (settings->preventAvrcpOnly != 0 && settings->a2dpEnabled == 0) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "It makes no sense to prevent avrcp only and having A2DP disabled\n");
        return QJSTATUS_INVALID_PARAMETER;
    }
    // Cover art takes its own lock before the stack lock: it is set up once the guard is gone.
    std::optional<StackGuard> guard{std::in_place};
    Channel& ch = mediaChannel;
    if (ch.inUse != 0 && ch.settings.absoluteVolume != settings->absoluteVolume) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Absolute volume has to be enabled in all media channels or disabled\n");
        return QJSTATUS_INVALID_PARAMETER;
    }
    const uint32_t mode = settings->securityMode != 0 ? settings->securityMode : kDefaultSecurity;
    if (!QJUTILS_ValidSecurityMode(mode)) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Invalid security mode, not supported by local controller");
        return QJSTATUS_ERROR;
    }
    if (ch.inUse != 0) {
        return QJSTATUS_ERROR;
    }
    ch.inUse = 1;
    ch.localConnect = ch.disconnectRequested = ch.incomingAllowedA2dpConnect = ch.remoteAvdtpConnect = 0;
    ch.avdtpConns.clear();
    ch.muted = ch.internalMuted = 0;
    ch.connectedEndPoint = nullptr;
    ch.a2dpOpenReported = 0;
    ch.lastCloseReason = 0;
    ch.ctrlState = 0;
    ch.avrcpConnectState = 0;
    ch.checkConnectStatesJob = nullptr;
    ch.avrcpConnectJob = nullptr;
    ch.fastPressRequested = ch.fastReleaseRequested = ch.remoteVolumeRegistered = 0;
    ch.meta = AvrcpMeta{};
    ch.intExtQ.clear();
    browseReset();
    ch.haltState = kHaltNone;
    ch.hciHandle = 0;
    ch.a2dpState = QJMEDIA_A2DP_NONE;
    // The counts that space the stall and dropped-packet lines start again with each service, so
    // that its first stall and first dropped packet are logged.
    ch.playStalls = ch.droppedPackets = 0;
    setNullAddress(ch.remoteAddr);
    ch.numEndPoints = static_cast<uint8_t>(moduleVars.codecTable->count);
    for (uint8_t i = 0; i < ch.numEndPoints; ++i) {
        ch.endPoints[i]->contentProtections = nullptr;
        ch.endPoints[i]->registered = 0;
    }
    ch.settings = *settings;
    ch.settings.contentProtections = nullptr;
    ch.settings.numContentProtections = 0;
    if (ch.settings.playbackPosInterval == 0) {
        ch.settings.playbackPosInterval = 1;
    } else if (ch.settings.playbackPosInterval > 60) {
        ch.settings.playbackPosInterval = 60;
    }
    ch.settings.sinkDelay = std::min<uint16_t>(ch.settings.sinkDelay, kMaxSinkDelay);
    if ((mode & kSecurityL2cap) != 0) {
        // The kit has no separate L2CAP security registration: the endpoints' own registration
        // carries the level.
        MEDIA_LOG(QJLOG_LEVEL_INFO, "AVDTP security level 0x%x", static_cast<unsigned>(mode & kSecurityL2cap));
    }
    if (ch.settings.a2dpEnabled != 0 && registerEndpoints(mode) != BT_STATUS_SUCCESS) {
        releaseChannel();
        return QJSTATUS_ERROR;
    }
    if (ch.settings.avrcpEnabled != 0) {
        AvrcpRegistration reg{};
        reg.callback = avrcpCallback;
        reg.features = ch.settings.absoluteVolume != 0 ? kAvrcpFeatures | AVRCP_FEATURES_ABSOLUTE_VOLUME : kAvrcpFeatures;
        reg.context = &ch.update.id.id;
        reg.securityLevel = static_cast<U16>(mode & ~kSecurityL2cap);
        reg.securityMode = 4;
        reg.encryptKeyLen = QJUTILS_PrepareEncryptionKeyLen(mode);
        if (AVRCP_RegisterEx(&ch.avrcpChannel, &reg) != BT_STATUS_SUCCESS) {
            releaseChannel();
            return QJSTATUS_ERROR;
        }
    }
    if (ch.settings.a2dpEnabled != 0) {
        // The records are copied: the application's array need not outlive the call.
        ch.settings.numContentProtections = settings->numContentProtections;
        ch.settings.contentProtections = settings->contentProtections;
        addContentProtections();
        ch.settings.contentProtections = nullptr;
    }
    ch.update.id = {ch.channelIndex, QUENTA_SERVICE_MEDIA_AUDIO};
    ch.connInfo.id = ch.update.id;
    liveChannelId = ch.channelIndex;
    if (pId != nullptr) {
        *pId = ch.update.id;
    }
    if (ch.settings.a2dpEnabled != 0) {
        for (uint8_t i = 0; i < ch.numEndPoints; ++i) {
            Endpoint& ep = *ch.endPoints[i];
            if (ep.registered == 0) {
                continue;
            }
            ep.aal = QJAVAAL_Create(ch.update.id, ep.localCodec.codecType, QJAVCODECS_CodecRole_Decoder,
                                    [](QJAVAAL_Event_t event) {
                                        if (event.owner.id != liveChannelId.load()) {
                                            MEDIA_LOG(QJLOG_LEVEL_WARNING,
                                                      "AvaalEvtCb: received internal stream event for nonexistent "
                                                      "mediachannel, id was: %d",
                                                      static_cast<int>(event.owner.id));
                                            return;
                                        }
                                        const uint32_t code = event.event;
                                        if (postSignal(kStreamEvtInterval, QJMEDIA_FID_NONE, &code) != QJSTATUS_OK) {
                                            MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
                                        }
                                    });
            if (ep.aal == nullptr) {
                MEDIA_LOG(QJLOG_LEVEL_WARNING, "QJAVAAL_Create returned NULL");
            }
        }
    }
    guard.reset();
    artCreate();
    QJMEDIA_ServiceCreated created{ch.update.id, userData};
    sendEvent(QUENTA_EVENT_SERVICE_CREATED, QJMEDIA_FID_SERVICE_CREATE, &created, sizeof created);
    QJMEDIA_MediaNotifyLocalVolume(ch.update.id, 127);
    return QJSTATUS_OK;
}

QJSTATUS_t QJMEDIA_ServiceDelete(QUENTA_ServiceId id)
{
    if (moduleVars.initialised == 0) {
        return QJSTATUS_ERROR;
    }
    // Cover art takes its own lock before the stack lock: it is given back once the guard is gone.
    std::optional<StackGuard> guard{std::in_place};
    Channel& ch = mediaChannel;
    if (wrongId(id)) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Channel not found");
        return QJSTATUS_ERROR;
    }
    if (ch.ctrlState == 3 || ch.disconnectRequested != 0 || ch.a2dpOpenReported != 0) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Media service still active: %u, %u, %u, %u, %u", ch.disconnectRequested,
                  static_cast<unsigned>(ch.ctrlState), ch.a2dpOpenReported, 0u, 0u);
        return QJSTATUS_BUSY;
    }
    if (ch.settings.a2dpEnabled != 0) {
        for (uint8_t i = 0; i < ch.numEndPoints; ++i) {
            Endpoint& ep = *ch.endPoints[i];
            if (ep.registered == 0) {
                continue;
            }
            const BtStatus status = A2VDP_Deregister(&ep.stream);
            if (status != BT_STATUS_SUCCESS) {
                MEDIA_LOG(QJLOG_LEVEL_WARNING, "A2DP_Deregister for codec %u failed with %u", ep.localCodec.codecType,
                          static_cast<unsigned>(status));
                return QJSTATUS_ERROR;
            }
            freeEndpointRegistration(ep);
        }
    }
    if (ch.settings.avrcpEnabled != 0) {
        const BtStatus status = AVRCP_Deregister(&ch.avrcpChannel);
        if (status != BT_STATUS_SUCCESS) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "AVRCP_Deregister failed with %u", static_cast<unsigned>(status));
            return QJSTATUS_ERROR;
        }
    }
    freePending();
    releaseChannel();
    ch.avdtpConns.clear();
    QUENTA_ServiceId deleted = ch.update.id;
    sendEvent(QUENTA_EVENT_SERVICE_DELETED, QJMEDIA_FID_SERVICE_DELETE, &deleted, sizeof deleted);
    ch.update.id.id = kFree;
    ch.connInfo.id.id = kFree;
    liveChannelId = kFree;
    if (ch.settings.a2dpEnabled != 0) {
        for (uint8_t i = 0; i < ch.numEndPoints; ++i) {
            if (ch.endPoints[i]->aal != nullptr) {
                QJAVAAL_Delete(ch.endPoints[i]->aal);
                ch.endPoints[i]->aal = nullptr;
            }
        }
    }
    guard.reset();
    artDelete();
    return QJSTATUS_OK;
}

QJSTATUS_t QJMEDIA_ServiceConnect(QUENTA_ServiceId id, const uint8_t* address)
{
    if (moduleVars.initialised == 0) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Not initialized");
        return QJSTATUS_ERROR;
    }
    StackGuard guard;
    Channel& ch = mediaChannel;
    if (wrongId(id)) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Could not find channel");
        return QJSTATUS_ERROR;
    }
    if (address == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    if (ch.incomingAllowedA2dpConnect != 0 || ch.ctrlState == 1) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "incomingAllowedA2dpConnect: %d, ctrlState: %d", ch.incomingAllowedA2dpConnect,
                  static_cast<int>(ch.ctrlState));
        return QJSTATUS_BUSY;
    }
    if (ch.settings.a2dpEnabled != 0 && ch.a2dpState == QJMEDIA_A2DP_NONE) {
        std::memcpy(ch.remoteAddr, address, 7);
        const QJSTATUS_t status = QJUTILS_ConvertBlueSdkStatus(A2VDP_OpenStreamPrioritized(address));
        if (status != QJSTATUS_OK) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "A2DP_OpenStreamPrioritized failed with %u", static_cast<unsigned>(status));
            return status;
        }
        ch.localConnect = 1;
        return QJSTATUS_OK;
    }
    if (ch.settings.avrcpEnabled == 0 || ch.ctrlState == 3) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "A2DP/AVRCP already connected");
        return QJSTATUS_NO_ACTION;
    }
    QJSTATUS_t result = QJSTATUS_NO_ACTION;
    if (ch.settings.a2dpEnabled != 0 || ch.a2dpState != QJMEDIA_A2DP_NONE) {
        MEDIA_LOG(QJLOG_LEVEL_INFO, "A2DP already connected, but AVRCP connection will be tried");
    } else {
        std::memcpy(ch.remoteAddr, address, 7);
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Skip A2DP and try connecting AVRCP");
        result = QJSTATUS_OK;
        ch.localConnect = 1;
    }
    if (postSignal(kCtrlConnect, QJMEDIA_FID_NONE, nullptr) != QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
    }
    return result;
}

QJSTATUS_t QJMEDIA_ServiceDisconnect(QUENTA_ServiceId id)
{
    StackGuard guard;
    if (!usable(id)) {
        return QJSTATUS_ERROR;
    }
    Channel& ch = mediaChannel;
    uint32_t code = kDisconnect;
    if (ch.a2dpState == QJMEDIA_A2DP_NONE) {
        if (ch.ctrlState != 3) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "Service disconnected");
            return ch.localConnect != 0 ? QJSTATUS_BUSY : QJSTATUS_NO_ACTION;
        }
        code = kCtrlDisconnect;
    }
    ch.disconnectRequested = 1;
    ch.a2dpDiscRetries = 0;
    if (postSignal(code, QJMEDIA_FID_DISCONNECT, nullptr) != QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
    }
    return QJSTATUS_OK;
}

QJSTATUS_t QJMEDIA_ServiceConnInfo(QUENTA_ServiceId id, void* pInfo)
{
    if (moduleVars.initialised == 0) {
        return QJSTATUS_ERROR;
    }
    if (!QJ_CHECK(kModule, pInfo != nullptr, "pInfo != NULL")) {
        return QJSTATUS_ERROR;
    }
    StackGuard guard;
    Channel& ch = mediaChannel;
    if (wrongId(id)) {
        return QJSTATUS_ERROR;
    }
    if (ch.a2dpState == QJMEDIA_A2DP_NONE && ch.ctrlState != 3) {
        return QJSTATUS_NO_CONNECTION;
    }
    std::memcpy(pInfo, &ch.connInfo, sizeof ch.connInfo);
    return QJSTATUS_OK;
}

QJSTATUS_t QJMEDIA_HaltStream(QUENTA_ServiceId id)
{
    StackGuard guard;
    if (!usable(id)) {
        return QJSTATUS_ERROR;
    }
    Channel& ch = mediaChannel;
    if (ch.a2dpState != QJMEDIA_A2DP_STREAMING || ch.connectedEndPoint == nullptr) {
        return QJSTATUS_NO_ACTION;
    }
    A2dpStream* stream = &ch.connectedEndPoint->stream;
    ch.haltState = kHaltSuspending;
    BtStatus status = A2VDP_SuspendStream(stream);
    MEDIA_LOG(QJLOG_LEVEL_INFO, " A2DP_SuspendStream status %u", static_cast<unsigned>(status));
    if (status != BT_STATUS_PENDING) {
        ch.haltState = kHaltIdling;
        status = A2VdpCloseStream(stream, FALSE);
        if (status != BT_STATUS_PENDING) {
            ch.haltState = kHaltNone;
        }
        MEDIA_LOG(QJLOG_LEVEL_INFO, "A2DP_IdleStream status %u", static_cast<unsigned>(status));
    }
    ch.tweakState = 1;
    queueTimerJob(kTimerTweak, 1000);
    return QJUTILS_ConvertBlueSdkStatus(status);
}

QJSTATUS_t QJMEDIA_RestoreStream(QUENTA_ServiceId id)
{
    StackGuard guard;
    if (!usable(id)) {
        return QJSTATUS_ERROR;
    }
    Channel& ch = mediaChannel;
    switch (ch.haltState) {
    case kHaltSuspending:
    case kHaltIdling:
        ch.haltState = kHaltRestorePending;
        return QJSTATUS_ERROR;
    case kHaltSuspended:
        ch.haltState = kHaltNone;
        return ch.connectedEndPoint != nullptr
                   ? QJUTILS_ConvertBlueSdkStatus(A2VDP_StartStream(&ch.connectedEndPoint->stream))
                   : QJSTATUS_ERROR;
    case kHaltIdle: {
        const QJSTATUS_t status =
            ch.connectedEndPoint != nullptr
                ? QJUTILS_ConvertBlueSdkStatus(A2VDP_OpenStream(&ch.connectedEndPoint->stream, ch.connInfo.address))
                : QJSTATUS_ERROR;
        if (status != QJSTATUS_OK) {
            ch.haltState = kHaltNone;
        }
        return status;
    }
    default:
        ch.haltState = kHaltNone;
        return QJSTATUS_ERROR;
    }
}

QJSTATUS_t QJMEDIA_Mute(QUENTA_ServiceId id, uint16_t on)
{
    StackGuard guard;
    if (!usable(id)) {
        return QJSTATUS_ERROR;
    }
    Channel& ch = mediaChannel;
    QJSTATUS_t result = QJSTATUS_NO_ACTION;
    const bool streaming = ch.a2dpState == QJMEDIA_A2DP_STREAMING && ch.connectedEndPoint != nullptr;
    if (on != 0 && streaming && ch.muted == 0 && ch.internalMuted == 0) {
        QJAVAAL_Stop(ch.connectedEndPoint->aal);
        MEDIA_LOG(QJLOG_LEVEL_INFO, "A2DP Audio Stopped, muted");
        result = QJSTATUS_OK;
    } else if (on == 0 && ch.muted != 0 && streaming && ch.internalMuted == 0) {
        startAudio();
        MEDIA_LOG(QJLOG_LEVEL_INFO, "A2DP Stream Playing, unmuted");
        result = QJSTATUS_OK;
    }
    ch.muted = on;
    return result;
}

QJSTATUS_t QJMEDIA_MediaA2DPSetState(QUENTA_ServiceId id, uint32_t signal)
{
    if (moduleVars.initialised == 0) {
        return QJSTATUS_ERROR;
    }
    StackGuard guard;
    Channel& ch = mediaChannel;
    if (wrongId(id) || ch.a2dpState == QJMEDIA_A2DP_NONE || ch.connectedEndPoint == nullptr) {
        return QJSTATUS_NO_CONNECTION;
    }
    A2dpStream* stream = &ch.connectedEndPoint->stream;
    BtStatus status = BT_STATUS_SUCCESS;
    switch (signal) {
    case QJMEDIA_STREAM_START:
        if (ch.a2dpState == QJMEDIA_A2DP_SUSPENDED || ch.a2dpState == QJMEDIA_A2DP_OPEN) {
            status = A2VDP_StartStream(stream);
        } else if (ch.a2dpState == QJMEDIA_A2DP_IDLE) {
            status = A2VdpSetStreamConfigWithDelay(stream, A2VDP_GetConfiguredCodec(stream), nullptr,
                                                   ch.settings.sinkDelay);
            if (status == BT_STATUS_PENDING) {
                ch.localConnect = 1;
            }
        }
        break;
    case QJMEDIA_STREAM_IDLE:
        if (ch.a2dpState == QJMEDIA_A2DP_SUSPENDED || ch.a2dpState == QJMEDIA_A2DP_STREAMING) {
            status = A2VdpCloseStream(stream, FALSE);
        }
        break;
    case QJMEDIA_STREAM_SUSPEND:
        if (ch.a2dpState == QJMEDIA_A2DP_STREAMING) {
            status = A2VDP_SuspendStream(stream);
        }
        break;
    default:
        return QJSTATUS_ERROR;
    }
    return QJUTILS_ConvertBlueSdkStatus(status);
}

QJSTATUS_t QJMEDIA_MediaControl(QUENTA_ServiceId id, QJMEDIA_MediaControl_t control, uint16_t internal)
{
    if (moduleVars.initialised == 0) {
        return QJSTATUS_ERROR;
    }
    bool controlUp = false;
    {
        StackGuard guard;
        if (wrongId(id)) {
            return QJSTATUS_ERROR;
        }
        controlUp = mediaChannel.ctrlState == 3;
    }
    if (controlUp || (control.function == 0 && control.value == QJMEDIA_FID_AVRCP_CONNECT)) {
        return QJUTILS_ConvertBlueSdkStatus(mediaControlAvrcp(control, internal));
    }
    // Without the remote control, play and pause start and suspend the stream itself.
    QJSTATUS_t status = QJSTATUS_NO_CONNECTION;
    if (control.value == QJMEDIA_FID_PLAY) {
        status = QJMEDIA_MediaA2DPSetState(id, QJMEDIA_STREAM_START);
    } else if (control.value == QJMEDIA_FID_STOP || control.value == QJMEDIA_FID_PAUSE) {
        status = QJMEDIA_MediaA2DPSetState(id, QJMEDIA_STREAM_SUSPEND);
    } else {
        return QJSTATUS_NO_CONNECTION;
    }
    if (status == QJSTATUS_OK) {
        QJMEDIA_RequestResult result{id, QJSTATUS_OK};
        sendEvent(QUENTA_EVENT_FUNCTION_COMPLETE, control.value, &result, sizeof result);
    }
    return status;
}

QJSTATUS_t QJMEDIA_MediaNotifyLocalVolume(QUENTA_ServiceId id, uint8_t volume)
{
    StackGuard guard;
    if (wrongId(id)) {
        return QJSTATUS_ERROR;
    }
    return QJUTILS_ConvertBlueSdkStatus(AVRCP_TgSetAbsoluteVolume(&mediaChannel.avrcpChannel, volume));
}

Boolean QJMEDIA_IsA2dpSupported(QUENTA_ServiceId id)
{
    StackGuard guard;
    return wrongId(id) ? FALSE : mediaChannel.settings.a2dpEnabled != 0;
}

Boolean QJMEDIA_IsAvrcpSupported(QUENTA_ServiceId id)
{
    StackGuard guard;
    return wrongId(id) ? FALSE : mediaChannel.settings.avrcpEnabled != 0;
}

} // extern "C"
