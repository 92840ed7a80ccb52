#include "dravo/src/JORNservice/HC_hmi.h"

#include "common/IpcPeerId.h"
#include "common/VynPackets.h"
#include "dravo/src/BRAXservice/HC_brax_displaySpeed.h"
#include "dravo/src/BRAXservice/HC_brax_hmiIntegration.h"
#include "dravo/src/DravoLog.h"
#include "dravo/src/HiCarService/HC_service_listener.h"
#include "dravo/src/HiCarService/HC_service_provider.h"
#include "dravo/src/JORNservice/HC_power.h"
#include "dravo/src/JORNservice/HC_qorvant.h"
#include "dravo/src/JORNservice/HC_sensor.h"
#include "dravo/src/JORNservice/HC_xpm.h"

#include <cstring>
#include <vector>

namespace {

constexpr unsigned kHmiIdLimit = 46;
constexpr std::size_t kScreenOwnerRecordSize = 3;
constexpr std::size_t kPermissionHeaderSize = offsetof(qlm::QlmBraxUpdatePermission, mPermissionInfo);

const char* ownerWord(eScreenOwner owner)
{
    return owner == SCREEN_OWNER_PHONE ? "PROJECTION" : "NATIVE";
}

} // namespace

CIPChmi* CIPChmi::s_hmiInstance = nullptr;

CIPChmi* CIPChmi::GetInstance()
{
    static std::once_flag once;
    std::call_once(once, [] { s_hmiInstance = new CIPChmi(); });
    return s_hmiInstance;
}

CIPChmi::CIPChmi()
{
    // The audio-management client's handlers reach this endpoint through GetInstance, which
    // waits for this construction to end; the client never waits for them here.
    HCBraxClientAudioManager::GetInstance();
    HCBraxClientHmiIntegration::GetInstance();
    HCBraxClientDisplaySpeed::GetInstance();
    generateUUID();
}

void CIPChmi::send_message(char* buf, int length)
{
    sendTo(IPC_PEER_VYN, "[HMI] buf is null\n", buf, length);
}

void CIPChmi::sendRecord(std::int32_t id, const void* record, std::size_t size)
{
    std::vector<char> packet(sizeof(id) + size);
    std::memcpy(packet.data(), &id, sizeof(id));
    if (size > 0) {
        std::memcpy(packet.data() + sizeof(id), record, size);
    }
    send_message(packet.data(), static_cast<int>(packet.size()));
}

bool CIPChmi::getHCsessionStatus() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSessionActive;
}

eScreenOwner CIPChmi::getCurrentScreenOwner() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mScreenOwner;
}

void CIPChmi::receive_message(char* data, unsigned int length)
{
    if (data == nullptr || length <= 3) {
        return;
    }
    int32_t id = 0;
    std::memcpy(&id, data, sizeof(id));
    if (id < 0 || static_cast<unsigned>(id) >= kHmiIdLimit) {
        return;
    }
    const char* payload = data + sizeof(id);
    const unsigned int payloadLength = length - sizeof(id);
    // A record is read only when the packet holds all of it.
    const auto holds = [&](std::size_t needed) {
        if (payloadLength >= needed) {
            return true;
        }
        HC_LOG(plumex::kTraceWarning, "[HMI] message %d of %u bytes is shorter than its %zu bytes; dropped\n", id,
               length, needed + sizeof(id));
        return false;
    };
    switch (id) {
    case qlm::E_CALL_STATE_TRANSITIONS:
        if (holds(sizeof(vyn::stCallStateRransitions))) {
            phoneCallTransaction(payload);
        }
        break;
    case qlm::E_GUIDANCE_ACTIVE_STS:
        if (holds(sizeof(vyn::stGuidanceMsg))) {
            changeRouteGuidance(payload);
        }
        break;
    case qlm::E_SPEECH_ACTIVE_STS:
        if (holds(sizeof(vyn::stAsrGrantEvent))) {
            NativeSDSStatus(payload);
        }
        break;
    case qlm::E_PTTKEY_EVENT:
        if (holds(sizeof(std::int32_t))) {
            PTTkeyHandling(payload);
        }
        break;
    case qlm::E_PHONE_INSTANCES:
        if (holds(sizeof(vyn::stPhoneInstances))) {
            phoneMuteStatus(payload);
        }
        break;
    case qlm::E_ASR_GRANT_EVENT:
        if (holds(sizeof(vyn::stAsrGrantEvent))) {
            ASRHandling(payload);
        }
        break;
    case qlm::E_MEDIAAUDIOSTARTREQUEST:
        if (holds(1)) {
            mediaAudioStartRequest(payload);
        }
        break;
    case qlm::E_PERMISSIONMANAGER_INIT:
        if (holds(kPermissionHeaderSize)) {
            permissionInitPermission(payload, payloadLength);
        }
        break;
    case qlm::E_PERMISSIONMANAGER_UPDATE:
        if (holds(kPermissionHeaderSize)) {
            permissionUpdatePermission(payload, payloadLength);
        }
        break;
    case qlm::E_KEYEVENTS:
        if (holds(sizeof(vyn::stKeyEvent))) {
            button_event(payload);
        }
        break;
    case qlm::E_RESOLUTION:
        if (holds(sizeof(vyn::stResolution))) {
            setScreenInfo(payload);
        }
        break;
    case qlm::E_TOUCH_PANEL_STATES:
        if (holds(sizeof(vyn::stTouchPanelStates))) {
            touch_event(payload);
        }
        break;
    case qlm::E_AVAILABLE_KEYS:
        if (holds(vyn::kAvailableKeyCount)) {
            setAvailableKeys(payload);
        }
        break;
    case qlm::E_RENDERING_SURFACE_ID:
        if (holds(sizeof(vyn::stRenderingSurfaceID))) {
            setSurfaceId(payload);
        }
        break;
    case qlm::E_SCREEN_OWNER_TARGETAPP:
        HC_LOG(plumex::kTraceInfo, "[HMI]===receive_message=== E_SCREEN_OWNER_TARGETAPP\n");
        [[fallthrough]];
    case qlm::E_SCREEN_OWNER:
        if (holds(kScreenOwnerRecordSize)) {
            changeScreenOwner(payload);
        }
        break;
    case qlm::E_TEMP_SCREEN_OVERLAY:
        HC_LOG(plumex::kTraceInfo, "[HMI]===receive_message=== E_TEMP_SCREEN_OVERLAY\n");
        if (holds(kScreenOwnerRecordSize)) {
            changeOverlayStatus(payload);
        }
        break;
    case qlm::E_START_PREVIOUS_MEDIA_SOURCE:
        HC_LOG(plumex::kTraceInfo, "[HMI]===receive_message=== E_START_PREVIOUS_MEDIA_SOURCE\n");
        break;
    case qlm::E_SPEECH_CONTROLLER_AVAILABLE:
        HC_LOG(plumex::kTraceInfo, "[HMI] Native Speech controller alive \n");
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mSpeechControllerAlive = true;
        }
        initHiCar();
        break;
    case qlm::E_PERMISSIONMANAGER_LOCATION_ICON:
        HC_LOG(plumex::kTraceInfo, "[HMI]===receive_message=== E_PERMISSIONMANAGER_LOCATION_ICON\n");
        break;
    default:
        break;
    }
}

void CIPChmi::initHiCar()
{
    CHiCarServiceProvider* provider = CHiCarServiceProvider::GetInstance();
    CHiCarServiceListener* listener = CHiCarServiceListener::GetInstance();
    HC_LOG(plumex::kTraceInfo, "[HMI] initHiCar provider:%p, listener:%p\n", static_cast<void*>(provider),
           static_cast<void*>(listener));
    provider->hiCarEngineRegisterListener(listener);
    CIPCxpm::GetInstance()->writeHiCarProtocolVer(provider->hiCarEngineGetHiCarSDKVersion());
}

void CIPChmi::hiCarConnectionedNotification(HiCar_ConnectState state)
{
    if (state == HICAR_CONNECT_STATE_CONNECTING) {
        CHiCarServiceProvider::GetInstance()->hiCarEngineChangeProjectionState(true);
        return;
    }
    if (state != HICAR_CONNECT_STATE_CONNECTED) {
        return;
    }
    HC_LOG(plumex::kTraceInfo, "[HMI] hiCarEngineChangeProjectionState \n");
    sendSurfaceId();
    updateStreamParameters();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mSessionActive = true;
        mMediaData = HiCar_MediaData();
    }
    CHCSensorService* sensors = CHCSensorService::GetInstance();
    sensors->sendDayNight();
    sensors->sendDrivingMode();
    if (HCBraxClientDisplaySpeed* displaySpeed = HCBraxClientDisplaySpeed::GetInstance()) {
        displaySpeed->findServiceCountReset();
    }
    sensors->startSensorService();
    if (HCBraxClientAudioManager* audio = HCBraxClientAudioManager::GetInstance()) {
        audio->NeedResponseSourcePlaying();
    }
}

void CIPChmi::hiCarDisConnectionedNotification(HiCar_DisconnectReason reason)
{
    HC_LOG(plumex::kTraceInfo, "[HMI] HiCar_DisconnectReason:%d \n", static_cast<int>(reason));
    bool wasActive = false;
    bool permissionMissing = false;
    bool callEnded = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        wasActive = mSessionActive;
        for (std::uint8_t permission : mPermissions) {
            permissionMissing = permissionMissing || permission == 0;
        }
        if (wasActive) {
            mPhoneInstanceSent = false;
            callEnded = mCallState != HICAR_CALL_IDLE;
            mCallState = HICAR_CALL_IDLE;
        }
    }
    if (callEnded) {
        CIPCPower::GetInstance()->sendCallState(CIPCPower::kCallTypePhone, false);
    }
    if (wasActive) {
        constexpr int kEndedByPhone = 7;
        CIPCqorvant* daemon = CIPCqorvant::GetInstance();
        if (static_cast<int>(reason) == kEndedByPhone) {
            daemon->disconnectedNotification(8);
        } else if (daemon->getDeviceConnectionReqSts() == E_REQ_DISCONNECT && permissionMissing) {
            daemon->disconnectedNotification(9);
        } else {
            daemon->disconnectedNotification(0);
        }
    }
    CHiCarServiceProvider::GetInstance()->hiCarEngineChangeProjectionState(false);
    CHCSensorService::GetInstance()->stopSensorService();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mSessionActive = false;
    }
    video_available(false);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCallProjection = false;
    }
    for (int id = HC_AUDIO_CONNECTION_MEDIA; id <= HC_AUDIO_CONNECTION_PHONE_MIC; ++id) {
        audioConnectionHandling(static_cast<eHICAR_AUIDO_CONNECTION_ID>(id), false);
    }
}

void CIPChmi::projectionStatusNotification(HiCar_DeviceProjection state)
{
    switch (state) {
    case HICAR_PROJECTION_START:
        if (CIPCqorvant::GetInstance()->getDeviceConnectionReqSts() == E_REQ_CONNECT) {
            CIPCqorvant::GetInstance()->connectedNotification(true);
            return;
        }
        videoFocusRequestNotification(SCREEN_OWNER_PHONE);
        video_available(true);
        break;
    case HICAR_PROJECTION_PAUSE:
    case HICAR_PROJECTION_STOP:
        videoFocusRequestNotification(SCREEN_OWNER_NATIVE);
        video_available(false);
        break;
    default:
        HC_LOG(plumex::kTraceInfo, "[HMI] stae:%d (0:start|1:pause|2:resume|3:stop)  \n", static_cast<int>(state));
        break;
    }
}

void CIPChmi::changeScreenOwner(const char* payload)
{
    const auto owner = static_cast<eScreenOwner>(payload[0]);
    bool active = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        HC_LOG(plumex::kTraceInfo, "[HMI][HU->MD] screenOwner:%d<-%d (0:ignore|1:native|2:phone)\n", mScreenOwner,
               owner);
        active = mSessionActive;
    }
    if (!active) {
        return;
    }
    setCurrentScreenOwner(owner);
    CHiCarServiceProvider::GetInstance()->hiCarEngineChangeProjectionState(owner == SCREEN_OWNER_PHONE);
}

void CIPChmi::changeOverlayStatus(const char* payload)
{
    const auto overlay = static_cast<std::uint8_t>(payload[2]);
    eScreenOwner owner = SCREEN_OWNER_IGNORE;
    bool wasPaused = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        owner = mScreenOwner;
        wasPaused = mOverlayPaused;
        mOverlay = overlay;
        HC_LOG(plumex::kTraceInfo,
               "[HMI] screenOwner:%d (0:I|1:N|2:P), tempOverlay:%d (0:ignore|1:low|2:high) popupsts:%d\n", owner,
               overlay, wasPaused);
        if (owner == SCREEN_OWNER_PHONE || (overlay == 0 && wasPaused)) {
            mOverlayPaused = overlay != 0;
        }
    }
    if (owner == SCREEN_OWNER_PHONE) {
        CHiCarServiceProvider::GetInstance()->hiCarEngineChangeProjectionState(overlay == 0);
        if (overlay != 0) {
            videoFocusRequestNotification(SCREEN_OWNER_NATIVE);
        }
    } else if (overlay == 0 && wasPaused) {
        CHiCarServiceProvider::GetInstance()->hiCarEngineChangeProjectionState(true);
        videoFocusRequestNotification(SCREEN_OWNER_PHONE);
    }
}

void CIPChmi::setCurrentScreenOwner(eScreenOwner owner)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mScreenOwner = owner;
    HC_LOG(plumex::kTraceInfo, "[HMI][%s] \n", ownerWord(owner));
}

void CIPChmi::videoFocusRequestNotification(eScreenOwner owner)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (owner == mScreenOwner) {
            HC_LOG(plumex::kTraceInfo, "[HMI] same request screen owner with current status : [%s]", ownerWord(owner));
            return;
        }
        HC_LOG(plumex::kTraceInfo, "[HMI][MD] [%s]->[%s]", ownerWord(mScreenOwner), ownerWord(owner));
    }
    setCurrentScreenOwner(owner);
    const std::uint8_t ownerByte = owner;
    sendRecord(qlm::E_SCREEN_OWNER, &ownerByte, sizeof(ownerByte));
    HC_LOG(plumex::kTraceInfo, "[HMI] E_SCREEN_OWNER: %d", owner);
}

void CIPChmi::video_available(bool available)
{
    const std::uint8_t availableByte = available ? 1 : 0;
    sendRecord(qlm::E_VIDEO_AVAILABLE, &availableByte, sizeof(availableByte));
    HC_LOG(plumex::kTraceInfo, "[HMI] (status:%d)\n", available ? 1 : 0);
}
