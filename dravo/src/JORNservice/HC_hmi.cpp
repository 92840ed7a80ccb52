#include "dravo/src/JORNservice/HC_hmi.h"

#include "common/IpcPeerId.h"
#include "common/VynPackets.h"
#include "dravo/src/DravoLog.h"
#include "dravo/src/HiCarService/HC_service_listener.h"
#include "dravo/src/HiCarService/HC_service_provider.h"
#include "dravo/src/JORNservice/HC_qorvant.h"
#include "dravo/src/JORNservice/HC_sensor.h"
#include "dravo/src/JORNservice/HC_xpm.h"

#include <cstring>

namespace {

constexpr unsigned kHmiIdLimit = 46;
constexpr std::size_t kScreenOwnerRecordSize = 3;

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

void CIPChmi::send_message(char* buf, int length)
{
    sendTo(IPC_PEER_VYN, "[HMI] buf is null\n", buf, length);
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
        // The screen configuration, input, audio, call, voice, navigation and permission
        // messages are handled by the operations that come with those features.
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
    }
    CHCSensorService* sensors = CHCSensorService::GetInstance();
    sensors->sendDayNight();
    sensors->sendDrivingMode();
    sensors->startSensorService();
}

void CIPChmi::hiCarDisConnectionedNotification(HiCar_DisconnectReason reason)
{
    HC_LOG(plumex::kTraceInfo, "[HMI] HiCar_DisconnectReason:%d \n", static_cast<int>(reason));
    bool wasActive = false;
    bool permissionMissing = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        wasActive = mSessionActive;
        for (std::uint8_t permission : mPermissions) {
            permissionMissing = permissionMissing || permission == 0;
        }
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
    char packet[5] = {};
    const int32_t id = qlm::E_SCREEN_OWNER;
    std::memcpy(packet, &id, sizeof(id));
    packet[4] = static_cast<char>(owner);
    send_message(packet, sizeof(packet));
    HC_LOG(plumex::kTraceInfo, "[HMI] E_SCREEN_OWNER: %d", owner);
}

void CIPChmi::video_available(bool available)
{
    char packet[5] = {};
    const int32_t id = qlm::E_VIDEO_AVAILABLE;
    std::memcpy(packet, &id, sizeof(id));
    packet[4] = available ? 1 : 0;
    send_message(packet, sizeof(packet));
    HC_LOG(plumex::kTraceInfo, "[HMI] (status:%d)\n", available ? 1 : 0);
}
