// The projection service's HMI endpoint: its records routed by id, the session notices and the screen owner.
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

// Ids 0 to 45 pass the range check in receive_message; 46 and above are dropped there, so a new
// route with a higher id also needs this limit raised.
constexpr unsigned kHmiIdLimit = 46;
// Covers the furthest byte the handlers read: changeScreenOwner takes byte 0 and
// changeOverlayStatus takes byte 2, so three bytes must be present.
constexpr std::size_t kScreenOwnerRecordSize = 3;
// The fixed part in front of the permission entries. It is the minimum a packet must hold; the
// handlers also receive the payload length, because the number of entries varies.
constexpr std::size_t kPermissionHeaderSize = offsetof(qlm::QlmBraxUpdatePermission, mPermissionInfo);

// For log lines. SCREEN_OWNER_IGNORE also reads as NATIVE here, so the log cannot tell an owner
// not yet set from the head unit.
const char* ownerWord(eScreenOwner owner)
{
    return owner == SCREEN_OWNER_PHONE ? "PROJECTION" : "NATIVE";
}

} // namespace

CIPChmi* CIPChmi::s_hmiInstance = nullptr;

// Threads that arrive during the first call wait until the constructor has returned. The
// constructor must therefore not reach this method again on its own thread: a nested call_once on
// the same flag deadlocks. The instance is not deleted.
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
    // The returned pointers are not used here. Handlers elsewhere fetch these clients again and
    // test them for null before use.
    HCBraxClientHmiIntegration::GetInstance();
    HCBraxClientDisplaySpeed::GetInstance();
    generateUUID();
}

// Expects a complete packet whose first four bytes are the id; sendRecord builds packets in that
// form.
void CIPChmi::send_message(char* buf, int length)
{
    sendTo(IPC_PEER_VYN, "[HMI] buf is null\n", buf, length);
}

void CIPChmi::askForScreen()
{
    HC_LOG(plumex::kTraceInfo, "[HMI] asking the projection service for the screen\n");
    // A null record with size 0 gives a packet of just the four id bytes.
    sendRecord(qlm::E_SCREEN_REQUEST, nullptr, 0);
}

// Copies the id and the record into one contiguous buffer, both in the machine's own byte order. A
// one-byte record, such as the video state, leaves as 5 bytes.
void CIPChmi::sendRecord(std::int32_t id, const void* record, std::size_t size)
{
    std::vector<char> packet(sizeof(id) + size);
    std::memcpy(packet.data(), &id, sizeof(id));
    // memcpy must not be given a null pointer even for zero bytes, and askForScreen passes a null
    // record.
    if (size > 0) {
        std::memcpy(packet.data() + sizeof(id), record, size);
    }
    send_message(packet.data(), static_cast<int>(packet.size()));
}

// A snapshot: the session may start or end on another thread as soon as the lock is released, so
// callers should not assume the answer still holds later.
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

// What an id from the projection service carries and who reads it.
struct CIPChmi::MessageRoute {
    // The lookup key. It should occur once in the table, since findRoute stops at the first match.
    std::int32_t id;
    // The bytes after the id that the handler reads; 0 when it reads none.
    std::size_t recordSize;
    // Logged (info) for every packet of the id, before its size is checked.
    const char* notice;
    // A plain function pointer, null when the notice is all the id needs. The length passed is
    // that of the payload, without the id.
    void (*handle)(CIPChmi& hmi, const char* payload, unsigned int length);
};

// The table is static, so the returned pointer stays valid after the call. Null means the id has
// no route, and receive_message then drops the packet without a log line.
const CIPChmi::MessageRoute* CIPChmi::findRoute(std::int32_t id)
{
    // The lambdas capture nothing, so they convert to function pointers, and being written inside
    // a member function they may call the private handlers. A row's size has to cover every fixed
    // byte its handler reads, because handlers that take only the payload pointer cannot check it
    // themselves.
    static const MessageRoute kRoutes[] = {
        {qlm::E_CALL_STATE_TRANSITIONS, sizeof(vyn::stCallStateRransitions), nullptr,
         [](CIPChmi& h, const char* p, unsigned) { h.phoneCallTransaction(p); }},
        {qlm::E_GUIDANCE_ACTIVE_STS, sizeof(vyn::stGuidanceMsg), nullptr,
         [](CIPChmi& h, const char* p, unsigned) { h.changeRouteGuidance(p); }},
        {qlm::E_SPEECH_ACTIVE_STS, sizeof(vyn::stAsrGrantEvent), nullptr,
         [](CIPChmi& h, const char* p, unsigned) { h.NativeSDSStatus(p); }},
        {qlm::E_PTTKEY_EVENT, sizeof(std::int32_t), nullptr,
         [](CIPChmi& h, const char* p, unsigned) { h.PTTkeyHandling(p); }},
        {qlm::E_PHONE_INSTANCES, sizeof(vyn::stPhoneInstances), nullptr,
         [](CIPChmi& h, const char* p, unsigned) { h.phoneMuteStatus(p); }},
        {qlm::E_ASR_GRANT_EVENT, sizeof(vyn::stAsrGrantEvent), nullptr,
         [](CIPChmi& h, const char* p, unsigned) { h.ASRHandling(p); }},
        {qlm::E_MEDIAAUDIOSTARTREQUEST, 1, nullptr,
         [](CIPChmi& h, const char* p, unsigned) { h.mediaAudioStartRequest(p); }},
        {qlm::E_PERMISSIONMANAGER_INIT, kPermissionHeaderSize, nullptr,
         [](CIPChmi& h, const char* p, unsigned n) { h.permissionInitPermission(p, n); }},
        {qlm::E_PERMISSIONMANAGER_UPDATE, kPermissionHeaderSize, nullptr,
         [](CIPChmi& h, const char* p, unsigned n) { h.permissionUpdatePermission(p, n); }},
        {qlm::E_KEYEVENTS, sizeof(vyn::stKeyEvent), nullptr,
         [](CIPChmi& h, const char* p, unsigned) { h.button_event(p); }},
        {qlm::E_RESOLUTION, sizeof(vyn::stResolution), nullptr,
         [](CIPChmi& h, const char* p, unsigned) { h.setScreenInfo(p); }},
        {qlm::E_TOUCH_PANEL_STATES, sizeof(vyn::stTouchPanelStates), nullptr,
         [](CIPChmi& h, const char* p, unsigned) { h.touch_event(p); }},
        {qlm::E_AVAILABLE_KEYS, vyn::kAvailableKeyCount, nullptr,
         [](CIPChmi& h, const char* p, unsigned) { h.setAvailableKeys(p); }},
        {qlm::E_RENDERING_SURFACE_ID, sizeof(vyn::stRenderingSurfaceID), nullptr,
         [](CIPChmi& h, const char* p, unsigned) { h.setSurfaceId(p); }},
        {qlm::E_SCREEN_OWNER_TARGETAPP, kScreenOwnerRecordSize,
         "[HMI]===receive_message=== E_SCREEN_OWNER_TARGETAPP\n",
         [](CIPChmi& h, const char* p, unsigned) { h.changeScreenOwner(p); }},
        {qlm::E_SCREEN_OWNER, kScreenOwnerRecordSize, nullptr,
         [](CIPChmi& h, const char* p, unsigned) { h.changeScreenOwner(p); }},
        {qlm::E_TEMP_SCREEN_OVERLAY, kScreenOwnerRecordSize, "[HMI]===receive_message=== E_TEMP_SCREEN_OVERLAY\n",
         [](CIPChmi& h, const char* p, unsigned) { h.changeOverlayStatus(p); }},
        {qlm::E_START_PREVIOUS_MEDIA_SOURCE, 0, "[HMI]===receive_message=== E_START_PREVIOUS_MEDIA_SOURCE\n",
         nullptr},
        {qlm::E_SPEECH_CONTROLLER_AVAILABLE, 0, "[HMI] Native Speech controller alive \n",
         [](CIPChmi& h, const char*, unsigned) { h.speechControllerAvailable(); }},
        {qlm::E_PERMISSIONMANAGER_LOCATION_ICON, 0,
         "[HMI]===receive_message=== E_PERMISSIONMANAGER_LOCATION_ICON\n", nullptr},
    };
    for (const MessageRoute& route : kRoutes) {
        if (route.id == id) {
            return &route;
        }
    }
    return nullptr;
}

// Runs the checks in a fixed order: id readable, id in range, route known, notice logged, size
// sufficient, handler called. Each failed check ends the packet's processing, so a handler sees
// only payloads of at least its route's recordSize.
void CIPChmi::receive_message(char* data, unsigned int length)
{
    int32_t id = 0;
    if (!readMessageId("[HMI]", data, length, id)) {
        return;
    }
    if (id < 0 || static_cast<unsigned>(id) >= kHmiIdLimit) {
        return;
    }
    const MessageRoute* route = findRoute(id);
    if (route == nullptr) {
        return;
    }
    if (route->notice != nullptr) {
        HC_LOG(plumex::kTraceInfo, "%s", route->notice);
    }
    const char* payload = data + sizeof(id);
    // An unsigned subtraction, so the packet must hold at least the four id bytes or the result
    // would wrap to a huge count. A 7-byte packet leaves 3, just enough for a screen owner record.
    const unsigned int payloadLength = length - sizeof(id);
    // A record is read only when the packet holds all of it.
    if (payloadLength < route->recordSize) {
        // Both sizes in the log include the id: a screen owner packet with two payload bytes is
        // reported as 6 bytes, shorter than its 7.
        HC_LOG(plumex::kTraceWarning, "[HMI] message %d of %u bytes is shorter than its %zu bytes; dropped\n", id,
               length, route->recordSize + sizeof(id));
        return;
    }
    // Routes without a handler are finished once their notice is logged.
    if (route->handle != nullptr) {
        route->handle(*this, payload, payloadLength);
    }
}

void CIPChmi::speechControllerAvailable()
{
    bool toldBefore = false;
    {
        // Reading and setting the flag under one lock lets just one notice see false, so the
        // listener is registered once even if two notices overlap. The lock ends before initHiCar,
        // which calls the engine.
        std::lock_guard<std::mutex> lock(mMutex);
        toldBefore = mSpeechControllerAlive;
        mSpeechControllerAlive = true;
    }
    initHiCar(!toldBefore);
}

void CIPChmi::initHiCar(bool registerListener)
{
    CHiCarServiceProvider* provider = CHiCarServiceProvider::GetInstance();
    CHiCarServiceListener* listener = CHiCarServiceListener::GetInstance();
    HC_LOG(plumex::kTraceInfo, "[HMI] initHiCar provider:%p, listener:%p\n", static_cast<void*>(provider),
           static_cast<void*>(listener));
    // The projection service tells again with each display record (a service that restarted
    // would never hear it otherwise); the engine keeps one listener registration.
    if (registerListener) {
        provider->hiCarEngineRegisterListener(listener);
    } else {
        HC_LOG(plumex::kTraceInfo, "[HMI] speech controller told again: the engine listener stays registered\n");
    }
    // The engine names its SDK's version only during a connection, and the first notice comes
    // before any: every notice writes what the engine names now (nothing when it names none).
    CIPCxpm::GetInstance()->writeHiCarProtocolVer(provider->hiCarEngineGetHiCarSDKVersion());
}

// CONNECTING only switches the engine's projection on; the session is set up at CONNECTED, and
// other states change nothing.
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
    // The surface and the display record go out before mSessionActive is set. Until then
    // changeScreenOwner ignores owner records, so none of them can switch the projection during
    // this step.
    sendSurfaceId();
    updateStreamParameters();
    {
        // Clears what the previous connection left, so an earlier phone's track is not taken for
        // this one's.
        std::lock_guard<std::mutex> lock(mMutex);
        mSessionActive = true;
        mMediaData = HiCar_MediaData();
        // The record goes out once in each connection: one sent between connections (a focus
        // request after the disconnection) was not this connection's.
        mPhoneInstanceSent = false;
    }
    // The day/night and driving mode values are sent once before the sensor service is started.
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

// Takes what it needs under the lock, then reports and tears down without it, since those steps
// call the engine and other endpoints. The reports to CIPCPower and CIPCqorvant depend on
// wasActive, so a second notice for the same session does not repeat them; the steps after them
// run on every notice.
void CIPChmi::hiCarDisConnectionedNotification(HiCar_DisconnectReason reason)
{
    HC_LOG(plumex::kTraceInfo, "[HMI] HiCar_DisconnectReason:%d \n", static_cast<int>(reason));
    bool wasActive = false;
    bool permissionMissing = false;
    bool callEnded = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        wasActive = mSessionActive;
        // One zero among the four bytes is enough. They start at zero, so permissions count as
        // missing until a record has filled them.
        for (std::uint8_t permission : mPermissions) {
            permissionMissing = permissionMissing || permission == 0;
        }
        // Remembers whether a call was running before setting it to idle, so the end of the call
        // is reported after the lock is released and only when there was one.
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
        // Reason 7 is tested first and gives 8 whatever the permissions are. Any other reason
        // gives 9 when a disconnect was requested and a permission is zero, for example {1, 1, 0,
        // 1}; with {1, 1, 1, 1}, or without that request, it gives 0.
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
        // Cleared only after the daemon was notified and the sensors were stopped, so code reached
        // from those calls still sees the session as active.
        std::lock_guard<std::mutex> lock(mMutex);
        mSessionActive = false;
    }
    video_available(false);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCallProjection = false;
    }
    // Walks the ids by number, so the enum must stay contiguous between these two ends.
    // Connections that are not started are left alone by audioConnectionHandling, which makes it
    // harmless to go through them all.
    for (int id = HC_AUDIO_CONNECTION_MEDIA; id <= HC_AUDIO_CONNECTION_PHONE_MIC; ++id) {
        audioConnectionHandling(static_cast<eHICAR_AUIDO_CONNECTION_ID>(id), false);
    }
}

// Turns the phone's projection state into a screen owner and a video state. A resume falls to the
// default branch and is only logged.
void CIPChmi::projectionStatusNotification(HiCar_DeviceProjection state)
{
    switch (state) {
    case HICAR_PROJECTION_START:
        // While a connect request is pending, the start is reported as the completed connection
        // and nothing else happens: the screen owner stays as it is and no video state is sent.
        if (CIPCqorvant::GetInstance()->getDeviceConnectionReqSts() == E_REQ_CONNECT) {
            CIPCqorvant::GetInstance()->connectedNotification(true);
            return;
        }
        // When the phone already owns the screen this call returns early, but the video state
        // after it is still sent.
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

// The head unit's decision. It is kept and passed to the engine but not sent back, unlike the
// phone's own requests in videoFocusRequestNotification. Without a session the record is only
// logged and the kept owner does not change.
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
    // Only owner 2 switches the projection on; 1 and 0 both switch it off.
    CHiCarServiceProvider::GetInstance()->hiCarEngineChangeProjectionState(owner == SCREEN_OWNER_PHONE);
}

// Lends the screen to an overlay and gives it back. With the phone as owner, overlay 2 sets
// mOverlayPaused, stops the projection and makes the head unit the owner. A later 0 finds the
// owner native but the pause remembered, so it clears the flag, restarts the projection and
// returns the screen to the phone.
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
        // With the head unit as owner, a nonzero overlay leaves the flag alone. A change from
        // overlay 1 to 2 therefore keeps the memory that the phone had the screen, and an overlay
        // of 0 without a remembered pause does nothing more.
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

// Takes mMutex itself, and the mutex is not recursive, so the caller must not hold it.
void CIPChmi::setCurrentScreenOwner(eScreenOwner owner)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mScreenOwner = owner;
    HC_LOG(plumex::kTraceInfo, "[HMI][%s] \n", ownerWord(owner));
}

// Changes the owner at this side's request and tells the projection service. A request for the
// current owner ends early, so repeated notices do not send repeated records.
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
    // The block above has to end first: setCurrentScreenOwner locks the same mutex and would
    // deadlock inside it.
    setCurrentScreenOwner(owner);
    const std::uint8_t ownerByte = owner;
    sendRecord(qlm::E_SCREEN_OWNER, &ownerByte, sizeof(ownerByte));
    HC_LOG(plumex::kTraceInfo, "[HMI] E_SCREEN_OWNER: %d", owner);
}

// Keeps no state and compares with nothing, so every call sends a record, even when the value is
// the same as before.
void CIPChmi::video_available(bool available)
{
    const std::uint8_t availableByte = available ? 1 : 0;
    sendRecord(qlm::E_VIDEO_AVAILABLE, &availableByte, sizeof(availableByte));
    HC_LOG(plumex::kTraceInfo, "[HMI] (status:%d)\n", available ? 1 : 0);
}
