// The projection service's adapter: the user interface's wishes in, the phone's states out.

#include "selkra/src/jorn/CarLifeJORNFromVYN.h"

#include "common/IpcPeerId.h"
#include "common/VynPackets.h"
#include "selkra/src/brax/CarLifeBRAXAudio.h"
#include "selkra/src/core/CarLifeCoreManager.h"
#include "selkra/src/jorn/ReceivedPacket.h"
#include "selkra/src/utils/Log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kVynLog = "selkra/src/jorn/CarLifeJORNFromVYN";

#define VYN_LOG(level, ...) CARLIFE_LOG(kVynLog, level, __VA_ARGS__)

using selkra::recordOf;

constexpr unsigned int kIdSize = sizeof(int32_t);
constexpr uint8_t kOwnerPhone = 2;
constexpr uint8_t kOwnerNative = 1;
constexpr uint8_t kTargetUndefined = 1;
constexpr uint8_t kTargetNowPlaying = 2;
constexpr uint8_t kTargetNav = 3;
constexpr uint8_t kTargetDialer = 4;
constexpr uint8_t kTargetNativeMainEntry = 5;
constexpr int32_t kPermissionRequest = 0;
constexpr int32_t kPermissionRevoked = 1;
constexpr int32_t kPermissionGranted = 2;
constexpr int32_t kTypePhoneProjection = 2;
constexpr int32_t kKeyReleased = 1;
constexpr uint8_t kPermServiceCarLife = 2;
constexpr uint8_t kPermTypeLocation = 0;
constexpr uint8_t kPermTypeMicrophone = 1;
constexpr int32_t kPlaying = 2;
constexpr int32_t kPaused = 3;
constexpr uint8_t kMediaAudioRequested = 1;
constexpr std::size_t kPermissionEntriesMax = 8;
constexpr std::size_t kCoverPathMax = 127;

// The least length of each packet the adapter reads, its id included.
constexpr selkra::PacketLength kVynPacketLengths[] = {
    {qlm::E_KEYEVENTS, kIdSize + sizeof(vyn::stKeyEvent)},
    {qlm::E_RESOLUTION, kIdSize + sizeof(vyn::stResolution)},
    {qlm::E_SCREEN_OWNER, kIdSize + sizeof(vyn::stScreenOwnerType)},
    {qlm::E_SCREEN_OWNER_TARGETAPP, kIdSize + sizeof(vyn::stScreenOwnerType)},
    {qlm::E_GUIDANCE_ACTIVE_STS, kIdSize + sizeof(vyn::stGuidanceMsg)},
    {qlm::E_SPEECH_ACTIVE_STS, kIdSize + sizeof(vyn::stAsrGrantEvent)},
    {qlm::E_TOUCH_PANEL_STATES, kIdSize + sizeof(vyn::stTouchPanelStates)},
    {qlm::E_AVAILABLE_KEYS, kIdSize + vyn::kAvailableKeyCount},
    {qlm::E_PTTKEY_EVENT, kIdSize + sizeof(int32_t)},
    {qlm::E_CLIENT_AVAILABLE_INFO, kIdSize + sizeof(vyn::stClientAvailableInfo)},
    {qlm::E_RENDERING_SURFACE_ID, kIdSize + sizeof(vyn::stRenderingSurfaceID)},
    {qlm::E_ASR_GRANT_EVENT, kIdSize + sizeof(vyn::stAsrGrantEvent)},
    {qlm::E_MEDIAAUDIOSTARTREQUEST, kIdSize + sizeof(uint8_t)},
    {qlm::E_PERMISSIONMANAGER_INIT, kIdSize + sizeof(qlm::QlmBraxUpdatePermission)},
    {qlm::E_PERMISSIONMANAGER_UPDATE, kIdSize + sizeof(qlm::QlmBraxUpdatePermission)},
};

bool handledLocked(int32_t id)
{
    switch (id) {
    case qlm::E_KEYEVENTS:
    case qlm::E_SCREEN_OWNER:
    case qlm::E_SCREEN_OWNER_TARGETAPP:
    case qlm::E_GUIDANCE_ACTIVE_STS:
    case qlm::E_SPEECH_ACTIVE_STS:
    case qlm::E_TOUCH_PANEL_STATES:
    case qlm::E_PTTKEY_EVENT:
    case qlm::E_ASR_GRANT_EVENT:
        return true;
    default:
        return false;
    }
}

E_CARLIFE_TARGET_APP_T targetOf(uint8_t targetApp)
{
    switch (targetApp) {
    case kTargetNowPlaying:
        return CARLIFE_TARGET_APP_MUSIC;
    case kTargetNav:
        return CARLIFE_TARGET_APP_NAVI;
    case kTargetDialer:
        return CARLIFE_TARGET_APP_PHONE;
    default:
        return CARLIFE_TARGET_APP_NONE;
    }
}

// Holds the session core's session lock, when there is a session core.
class SessionHold {
public:
    explicit SessionHold(Lock* lock) : mLock(lock)
    {
        if (mLock != nullptr) {
            mLock->Acquire();
        }
    }
    ~SessionHold()
    {
        if (mLock != nullptr) {
            mLock->Release();
        }
    }
    SessionHold(const SessionHold&) = delete;
    SessionHold& operator=(const SessionHold&) = delete;

private:
    Lock* mLock;
};

} // namespace

CarLifeJORNFromVYN* CarLifeJORNFromVYN::getInstance()
{
    static CarLifeJORNFromVYN* instance = new CarLifeJORNFromVYN();
    return instance;
}

CarLifeJORNFromVYN::CarLifeJORNFromVYN()
    : mSender(IPC_PEER_VYN, "[CARLIFE] Send CarLife -> VYN (interface id: %d)"),
      mCoreManager(CarLifeCoreManager::getInstance())
{
}

void CarLifeJORNFromVYN::setJornInterface(jorn::Interface* interface)
{
    mSender.setJornInterface(interface);
}

void CarLifeJORNFromVYN::send_message(int id, const void* payload, unsigned int length)
{
    mSender.send_message(id, payload, length);
}

void CarLifeJORNFromVYN::reset()
{
    mPttKeyState = 1;
    mSpeechPermission = kPermissionRevoked;
    mLocationPermission = 0;
    mMicPermission = 1;
}

void CarLifeJORNFromVYN::receive_message(const char* packet, unsigned int length)
{
    int32_t id = 0;
    if (!selkra::readPacketId(kVynLog, plumex::kTraceVerbose, packet, length, kVynPacketLengths, id)) {
        return;
    }
    const char* payload = packet + kIdSize;
    if (handledLocked(id)) {
        SessionHold hold(mCoreManager->sessionLock());
        handleLocked(id, payload);
        return;
    }
    switch (id) {
    case qlm::E_RESOLUTION:
        mCoreManager->setResolution(payload);
        break;
    case qlm::E_AVAILABLE_KEYS:
        VYN_LOG(plumex::kTraceInfo, "[CARLIFE] E_AVAILABLE_KEYS");
        setAvailableKeys(payload);
        break;
    case qlm::E_CLIENT_AVAILABLE_INFO: {
        const auto info = recordOf<vyn::stClientAvailableInfo>(payload);
        VYN_LOG(plumex::kTraceInfo,
                "[CARLIFE] E_CLIENT_AVAILABLE_INFO: battery level(%d), phone operation(%d), signal strength(%d), "
                "time(%d)",
                static_cast<int>(info.isBatteryLevelAvailable), static_cast<int>(info.isPhoneOperatorAvailable),
                static_cast<int>(info.isSignalStrengthAvailable), static_cast<int>(info.isTimeAvailable));
        break;
    }
    case qlm::E_RENDERING_SURFACE_ID: {
        // The field need not be terminated.
        const auto record = recordOf<vyn::stRenderingSurfaceID>(payload);
        const int surface = atoi(wire::textOf(record.renderingSurfaceID).c_str());
        VYN_LOG(plumex::kTraceInfo, "[CARLIFE] E_RENDERING_SURFACE_ID: %d", surface);
        mCoreManager->setSurfaceID(surface);
        break;
    }
    case qlm::E_MEDIAAUDIOSTARTREQUEST:
        VYN_LOG(plumex::kTraceInfo, "[CARLIFE] E_MEDIAAUDIOSTARTREQUEST: %d", static_cast<uint8_t>(payload[0]));
        break;
    case qlm::E_PERMISSIONMANAGER_INIT:
    case qlm::E_PERMISSIONMANAGER_UPDATE:
        handlePermissions(payload);
        break;
    default:
        VYN_LOG(plumex::kTraceInfo, "[CARLIFE] can not handle jorn msg. Reason : undefined interfaceId");
        break;
    }
}

void CarLifeJORNFromVYN::handleLocked(int32_t id, const char* payload)
{
    switch (id) {
    case qlm::E_KEYEVENTS: {
        const auto key = recordOf<vyn::stKeyEvent>(payload);
        VYN_LOG(plumex::kTraceInfo, "[CARLIFE] E_KEYEVENTS: key code: %d, state: %d", key.keycode, key.keyState);
        if (key.keyState == kKeyReleased &&
            CarLifeBRAXAudio::getInstance()->getAudioConnectionStatus(AUDIO_TYPE_MEDIA) != AUDIO_CONNECTION_NONE) {
            mCoreManager->eventKey(key.keycode);
        }
        break;
    }
    case qlm::E_SCREEN_OWNER: {
        const auto owner = recordOf<vyn::stScreenOwnerType>(payload);
        VYN_LOG(plumex::kTraceInfo, "[CARLIFE] E_SCREEN_OWNER: screenOwner(%d), targetApp(%d), tempOverlay(%d)",
                owner.screenOwner, owner.targetApp, owner.tempOverlay);
        if (owner.screenOwner == kOwnerPhone) {
            mCoreManager->showScreen(true, CARLIFE_TARGET_APP_NONE);
        } else {
            mCoreManager->showScreen(false, CARLIFE_TARGET_APP_NONE);
            mCoreManager->setNativeSpeechStatus(true);
        }
        break;
    }
    case qlm::E_SCREEN_OWNER_TARGETAPP: {
        const auto owner = recordOf<vyn::stScreenOwnerType>(payload);
        VYN_LOG(plumex::kTraceInfo,
                "[CARLIFE] E_SCREEN_OWNER_TARGETAPP: screenOwner(%d), targetApp(%d), tempOverlay(%d)",
                owner.screenOwner, owner.targetApp, owner.tempOverlay);
        if (owner.screenOwner == kOwnerPhone) {
            mCoreManager->showScreen(true, targetOf(owner.targetApp));
        } else {
            mCoreManager->setNativeSpeechStatus(true);
        }
        break;
    }
    case qlm::E_GUIDANCE_ACTIVE_STS: {
        const auto guidance = recordOf<vyn::stGuidanceMsg>(payload);
        VYN_LOG(plumex::kTraceInfo, "[CARLIFE] E_GUIDANCE_ACTIVE_STS: %s = %s",
                guidance.guidanceStatus != 0 ? "active" : "Inactive", guidance.guidanceType != 0 ? "projection" : "native");
        if (guidance.guidanceType == 0 && guidance.guidanceStatus == 1) {
            mCoreManager->setNativeNaviStatus(true);
        }
        break;
    }
    case qlm::E_SPEECH_ACTIVE_STS: {
        const auto speech = recordOf<vyn::stAsrGrantEvent>(payload);
        VYN_LOG(plumex::kTraceInfo, "[CARLIFE] E_SPEECH_ACTIVE_STS: active(%d), permission(%d), type(%d)",
                static_cast<int>(speech.isActive), speech.permission, speech.type);
        if (speech.type != kTypePhoneProjection && speech.isActive) {
            mCoreManager->setNativeSpeechStatus(true);
        }
        break;
    }
    case qlm::E_TOUCH_PANEL_STATES:
        handleTouch(payload);
        break;
    case qlm::E_PTTKEY_EVENT: {
        const int32_t state = recordOf<int32_t>(payload);
        VYN_LOG(plumex::kTraceInfo, "[CARLIFE] E_PTTKEY_EVENT: key state: %d", state);
        handlePTTKeyEvent(state);
        break;
    }
    case qlm::E_ASR_GRANT_EVENT: {
        const auto grant = recordOf<vyn::stAsrGrantEvent>(payload);
        VYN_LOG(plumex::kTraceInfo, "[CARLIFE] E_ASR_GRANT_EVENT: active(%d), permission(%d), type(%d)",
                static_cast<int>(grant.isActive), grant.permission, grant.type);
        handleASREvent(grant);
        break;
    }
    default:
        break;
    }
}

void CarLifeJORNFromVYN::handleTouch(const char* payload)
{
    const auto touch = recordOf<vyn::stTouchPanelStates>(payload);
    VYN_LOG(plumex::kTraceInfo, "[CARLIFE] touch: totalTouchCount:%d, totalFingerCount:%d, totalTouchIdsCount:%d",
            touch.totalTouchCount, touch.totalFingerCount, touch.totalTouchIdsCount);
    if (touch.totalTouchCount == 1 || touch.totalTouchCount == 2) {
        if (!mCoreManager->touch_handler(&touch)) {
            VYN_LOG(plumex::kTraceInfo, "[CARLIFE] HMI return !! touch_handler result false !!\n");
        }
    } else {
        VYN_LOG(plumex::kTraceError, "[CARLIFE] touch count is not available");
    }
    if (touch.totalFingerCount == 0) {
        mCoreManager->touch_handler_reset();
    }
}

void CarLifeJORNFromVYN::handlePermissions(const char* payload)
{
    const auto permissions = recordOf<qlm::QlmBraxUpdatePermission>(payload);
    // The record holds eight entries; a larger count is read as those eight.
    const auto count = static_cast<int32_t>(permissions.PermissionInfoSize);
    const std::size_t entries = count <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(count),
                                                                       kPermissionEntriesMax);
    for (std::size_t index = 0; index < entries; ++index) {
        const qlm::QlmBraxPermissionInfo& entry = permissions.mPermissionInfo[index];
        if (entry.mService != kPermServiceCarLife) {
            continue;
        }
        if (entry.mType == kPermTypeLocation) {
            mLocationPermission = entry.mSubSwitch;
        } else if (entry.mType == kPermTypeMicrophone) {
            mMicPermission = entry.mSubSwitch;
        }
    }
    VYN_LOG(plumex::kTraceInfo, "[CARLIFE] E_PERMISSIONMANAGER: locationMaster %d, locationSub %d, micMaster %d, micSub %d",
            permissions.mLocationService, mLocationPermission, permissions.mMicService, mMicPermission);
    mCoreManager->setLocationPermission((permissions.mLocationService & mLocationPermission) != 0);
    mCoreManager->setMicPermission((permissions.mMicService & mMicPermission) != 0);
}

void CarLifeJORNFromVYN::handleASREvent(const vyn::stAsrGrantEvent& event)
{
    VYN_LOG(plumex::kTraceInfo, "[CARLIFE] permission: %d\n", event.permission);
    if (event.permission == mSpeechPermission.load()) {
        VYN_LOG(plumex::kTraceInfo, "[CARLIFE] The same permission( %d ) is delivered. so ignore........\n",
                event.permission);
        return;
    }
    if (event.permission == kPermissionGranted) {
        mCoreManager->eventPttKey(true);
        mSpeechPermission = kPermissionGranted;
    } else if (event.permission == kPermissionRevoked) {
        mCoreManager->setNativeSpeechStatus(true);
        mSpeechPermission = kPermissionRevoked;
    }
}

void CarLifeJORNFromVYN::handlePTTKeyEvent(int32_t state)
{
    VYN_LOG(plumex::kTraceInfo, "[CARLIFE] previous m_pttKeyState: %d, pttKeyState: %d\n", mPttKeyState.load(), state);
    mPttKeyState = state;
}

void CarLifeJORNFromVYN::setAvailableKeys(const char* keys)
{
    for (std::size_t key = 0; key < vyn::kAvailableKeyCount; ++key) {
        if (keys[key] == 1) {
            VYN_LOG(plumex::kTraceInfo, "[CARLIFE] key[%d] = %d", static_cast<int>(key), keys[key]);
        }
    }
}

void CarLifeJORNFromVYN::notifyVideoAvailable(bool available)
{
    const uint8_t flag = available ? 1 : 0;
    send_message(qlm::E_VIDEO_AVAILABLE, &flag, sizeof(flag));
    VYN_LOG(plumex::kTraceInfo, "[CARLIFE] (status:%d)", flag);
}

void CarLifeJORNFromVYN::updateMediaInfo(const vyn::stPlaybackMetaInfo* info)
{
    send_message(qlm::E_PLAYBACK_META_INFO, info, sizeof(*info));
    const uint8_t requested = kMediaAudioRequested;
    send_message(qlm::E_MEDIAAUDIOSTARTREQUEST, &requested, sizeof(requested));
}

void CarLifeJORNFromVYN::updateMediaCoverArt(const char* path, unsigned int length)
{
    // The path goes out from a zero-filled copy, so the bytes sent never reach past the text.
    char copy[kCoverPathMax + 1] = {};
    if (path != nullptr) {
        memcpy(copy, path, strnlen(path, kCoverPathMax));
    }
    send_message(qlm::E_COVER_PATH, copy, std::min<unsigned int>(length, kCoverPathMax));
}

void CarLifeJORNFromVYN::updateMediaStatus(int position, bool playing, unsigned char mode)
{
    vyn::stPlaybackState state{};
    state.position = position;
    state.state = playing ? kPlaying : kPaused;
    // The mode is one byte followed by three zero bytes.
    state.mode = mode;
    send_message(qlm::E_PLAYBACK_STATE, &state, sizeof(state));
    VYN_LOG(plumex::kTraceInfo, "[CARLIFE] position: %d, state: %d, mode: 0x%02X", state.position, state.state, mode);
}

void CarLifeJORNFromVYN::updateTurnByTurnEvent(const vyn::stManeuversCL* maneuver)
{
    send_message(qlm::E_TURN_BY_TURN, maneuver, sizeof(*maneuver));
}

void CarLifeJORNFromVYN::updateTBTManeuver(const vyn::stManeuversCL* maneuver)
{
    send_message(qlm::E_TURN_BY_TURN_MANEUVER, maneuver, sizeof(*maneuver));
}

void CarLifeJORNFromVYN::notifyNaviStatus(bool active)
{
    vyn::stGuidanceMsg guidance{};
    guidance.guidanceStatus = active ? 1 : 0;
    guidance.guidanceType = active ? 1 : 0;
    send_message(qlm::E_GUIDANCE_ACTIVE_STS, &guidance, sizeof(guidance));
}

void CarLifeJORNFromVYN::notifyScreenOwner(bool carLifeScreen)
{
    vyn::stScreenOwnerType owner{};
    if (carLifeScreen) {
        owner.screenOwner = kOwnerPhone;
        owner.targetApp = kTargetUndefined;
        VYN_LOG(plumex::kTraceInfo, "[CARLIFE] screen owner is CarLife UI");
    } else {
        owner.screenOwner = kOwnerNative;
        owner.targetApp = kTargetNativeMainEntry;
        VYN_LOG(plumex::kTraceInfo, "[CARLIFE] screen owner is Native UI");
    }
    send_message(qlm::E_SCREEN_OWNER, &owner, sizeof(owner));
    VYN_LOG(plumex::kTraceInfo, "[CARLIFE] screen owner: %d, target app: %d", owner.screenOwner, owner.targetApp);
}

void CarLifeJORNFromVYN::requestASRGrant()
{
    if (mSpeechPermission.load() == kPermissionGranted) {
        return;
    }
    vyn::stAsrGrantEvent request{};
    request.isActive = true;
    request.permission = kPermissionRequest;
    request.type = kTypePhoneProjection;
    send_message(qlm::E_ASR_GRANT_EVENT, &request, sizeof(request));
    VYN_LOG(plumex::kTraceInfo, "[CARLIFE] request ASR: active(%d), type(%d), permission(%d)", 1, request.type,
            request.permission);
}

void CarLifeJORNFromVYN::updateAvailableResolution(const vyn::stResolution* resolution)
{
    send_message(qlm::E_RESOLUTION, resolution, sizeof(*resolution));
}

void CarLifeJORNFromVYN::updatePermissionStatus(bool shown)
{
    const uint8_t flag = shown ? 1 : 0;
    send_message(qlm::E_PERMISSIONMANAGER_LOCATION_ICON, &flag, sizeof(flag));
}

void CarLifeJORNFromVYN::updateVoiceInputActive(int active)
{
    VYN_LOG(plumex::kTraceInfo, "[CARLIFE] isActive : %d", active);
    if (active != 0 || mSpeechPermission.load() != kPermissionGranted) {
        return;
    }
    vyn::stAsrGrantEvent status{};
    status.type = kTypePhoneProjection;
    send_message(qlm::E_SPEECH_ACTIVE_STS, &status, sizeof(status));
}

#undef VYN_LOG
