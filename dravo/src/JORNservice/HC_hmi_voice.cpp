// Voice, route guidance and permissions: the head unit's speech dialogue and guidance against
// the phone's, and the location and microphone permissions granted for HiCar, whose withdrawal
// during a session ends the connection.
#include "dravo/src/JORNservice/HC_hmi.h"

#include "common/VynPackets.h"
#include "common/WireRecord.h"
#include "dravo/src/DravoLog.h"
#include "dravo/src/HiCarService/HC_service_provider.h"
#include "dravo/src/JORNservice/HC_power.h"
#include "dravo/src/JORNservice/HC_qorvant.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace {

// Push-to-talk pressed during the phone's voice session.
std::atomic<bool> gPttPressed{false};

constexpr std::int32_t kSpeechTypeNative = 0;
constexpr std::int32_t kSpeechTypePontilo = 2;
constexpr std::int32_t kPermissionRequest = 0;
constexpr std::int32_t kPermissionGranted = 2;

constexpr std::uint8_t kKeyPressed = 0;
constexpr std::uint8_t kKeyReleased = 1;

constexpr std::uint8_t kGuidanceTypeNative = 0;
constexpr std::uint8_t kGuidanceTypePhone = 1;

// The permission entries of HiCar, and their kinds.
constexpr std::uint8_t kPermissionServiceHiCar = 3;
constexpr std::uint8_t kPermissionKindLocation = 0;
constexpr std::uint8_t kPermissionKindMic = 1;
constexpr std::size_t kMaxPermissionEntries = 8;

// The fixed head of a permission record; its entries follow it, as many as the packet holds.
struct PermissionHeader {
    std::uint8_t mLocationService;
    std::uint8_t mMicService;
    std::uint8_t padding[2];
    // Two single bytes and two bytes of padding come before this count, so it sits at offset 4 and
    // the head is 8 bytes long. Entry i of a packet therefore starts at 8 + i * sizeof(entry).
    std::uint32_t PermissionInfoSize;
};
constexpr std::size_t kPermissionEntriesAt = offsetof(qlm::QlmBraxUpdatePermission, mPermissionInfo);
// storePermissions reads the head through PermissionHeader but finds the entries by the packet
// type's own offset, so the build must fail as soon as the two layouts differ.
static_assert(sizeof(PermissionHeader) == kPermissionEntriesAt);
static_assert(offsetof(PermissionHeader, PermissionInfoSize) ==
              offsetof(qlm::QlmBraxUpdatePermission, PermissionInfoSize));

constexpr int kDisconnectByPermission = 6;

} // namespace

// Handles the start or end of the phone's voice session. mMutex is taken in short separate scopes
// because reqStopNativeSDS locks it too, and a std::mutex cannot be locked twice by one thread.
void CIPChmi::voiceSessionNotification(bool active)
{
    eVRStatus status = VR_STATUS_IDLE;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Unless the call state is idle, the notification is dropped whole: nothing is sent and
        // mVRStatus keeps its value.
        if (mCallState != HICAR_CALL_IDLE) {
            return;
        }
        status = mVRStatus;
    }
    CHiCarServiceProvider* engine = CHiCarServiceProvider::GetInstance();
    // In the telephony-only power mode a newly started session is ended at once. mVRStatus stays
    // idle and the head unit is not told of a session, so only the engine sees the refusal.
    if (active && status == VR_STATUS_IDLE && CIPCPower::GetInstance()->getPowerState() == MMI_ON_TEL) {
        HC_LOG(plumex::kTraceInfo, "[HC] now ongoing call, so will be end the vr sesion!!\n");
        engine->hiCarEngineChangeVRState(false, HICAR_WAKE_BUTTON);
    } else if (active) {
        // The head unit's own dialogue is stopped before speech is requested for the phone, so
        // that the two do not run together.
        reqStopNativeSDS();
        vyn::stAsrGrantEvent grant{};
        grant.isActive = true;
        grant.permission = kPermissionRequest;
        grant.type = kSpeechTypePontilo;
        sendRecord(qlm::E_ASR_GRANT_EVENT, &grant, sizeof(grant));
        sendVoiceSessionStatus(true);
        std::lock_guard<std::mutex> lock(mMutex);
        // With the status active, a grant that reaches ASRHandling from now on does not start the
        // phone's voice a second time.
        mVRStatus = VR_STATUS_ACTIVE;
    } else {
        sendVoiceSessionStatus(false);
        HC_LOG(plumex::kTraceInfo, "[HC] getVRstatus():%d", static_cast<int>(status));
        audioConnectionHandling(HC_AUDIO_CONNECTION_OTHER_TRANSIENT, false);
        std::lock_guard<std::mutex> lock(mMutex);
        mVRStatus = VR_STATUS_IDLE;
    }
    HC_LOG(plumex::kTraceInfo, "[HMI] (status:%d)\n", active);
}

void CIPChmi::sendVoiceSessionStatus(bool active)
{
    HC_LOG(plumex::kTraceInfo, "[HC] state:%d\n", active);
    const std::uint8_t value = active ? 1 : 0;
    sendRecord(qlm::E_SPEECH_ACTIVE_STS, &value, sizeof(value));
}

// Tracks whether the head unit's own dialogue runs, and ends the phone's session when it starts.
// The payload comes without a length, so the caller must pass at least a whole stAsrGrantEvent.
void CIPChmi::NativeSDSStatus(const char* payload)
{
    const auto event = wire::recordAt<vyn::stAsrGrantEvent>(payload);
    HC_LOG(plumex::kTraceInfo,
           "[HMI] active:%d, permission:%d( req:0 | revoked:1 | granted:2 ), type:%d (0:native 2:pontilo)\n",
           static_cast<int>(event.isActive), event.permission, event.type);
    // The flag follows the latest event of whatever type: type 0 with active set gives true, while
    // an event of type 2 gives false even when it is active.
    const bool nativeActive = event.type == kSpeechTypeNative && event.isActive;
    bool stopPhoneVoice = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mNativeSpeechActive = nativeActive;
        stopPhoneVoice = nativeActive && mVRStatus == VR_STATUS_ACTIVE;
    }
    // The engine is called with the lock released, since a notification raised on this thread
    // would need mMutex. mVRStatus is left as it is here; voiceSessionNotification(false) sets it
    // to idle.
    if (stopPhoneVoice) {
        CHiCarServiceProvider::GetInstance()->hiCarEngineChangeVRState(false, HICAR_WAKE_BUTTON);
    }
}

void CIPChmi::ASRHandling(const char* payload)
{
    const auto event = wire::recordAt<vyn::stAsrGrantEvent>(payload);
    const eVRStatus status = getVRstatus();
    HC_LOG(plumex::kTraceInfo,
           "[HMI] voiceSts:%d active:%d, permission:%d( req:0 | revoked:1 | granted:2 ), type:%d (0:native "
           "2:pontilo)\n",
           static_cast<int>(status), static_cast<int>(event.isActive), event.permission, event.type);
    // A grant starts the phone's voice only when no session is active. This keeps the grant for a
    // session that the phone itself began from starting it again.
    if (status != VR_STATUS_ACTIVE && event.permission == kPermissionGranted) {
        CHiCarServiceProvider::GetInstance()->hiCarEngineChangeVRState(true, HICAR_WAKE_BUTTON);
    }
}

void CIPChmi::PTTkeyHandling(const char* payload)
{
    const auto keyState = static_cast<std::uint8_t>(payload[0]);
    HC_LOG(plumex::kTraceInfo, "[HMI] keystatus:%d(0:P,1:R,2:LP) received_pressKey:%d\n", keyState,
           gPttPressed.load());
    // A key event outside a session clears the flag. If the key goes down while idle and the
    // session starts before it is released, that release finds the flag false and does not end the
    // new session.
    if (getVRstatus() == VR_STATUS_IDLE) {
        gPttPressed = false;
        return;
    }
    if (keyState == kKeyPressed) {
        // Only a press seen during the session arms the release: key state 0 sets the flag, and
        // the following 1 takes it back with exchange and ends the session. A second release finds
        // it false and does nothing.
        gPttPressed = true;
    } else if (keyState == kKeyReleased && gPttPressed.exchange(false)) {
        // A short press during the phone's voice session ends it.
        CHiCarServiceProvider::GetInstance()->hiCarEngineChangeVRState(false, HICAR_WAKE_BUTTON);
    }
}

void CIPChmi::reqStopNativeSDS()
{
    bool wasActive = false;
    {
        // Reading and clearing the flag under one lock means that two calls in a row send one stop
        // request; the second finds the flag already false.
        std::lock_guard<std::mutex> lock(mMutex);
        wasActive = mNativeSpeechActive;
        mNativeSpeechActive = false;
    }
    if (wasActive) {
        const char stop[12] = {};
        sendRecord(qlm::E_STOP_REQUEST, stop, sizeof(stop));
    }
    HC_LOG(plumex::kTraceInfo, "[HMI] (status:%d)\n", 0);
}

// Turns a guidance message into the engine's navigation focus. Type 0 with status 1 gives
// HICAR_NAV_NATIVE, type 0 with another status gives HICAR_NAV_NATIVE_STOP, and other types keep
// the initial HICAR_NAV_HICAR.
void CIPChmi::changeRouteGuidance(const char* payload)
{
    const auto guidance = wire::recordAt<vyn::stGuidanceMsg>(payload);
    HiCar_NavFocus focus = HICAR_NAV_HICAR;
    bool nativeStarted = false;
    if (guidance.guidanceType == kGuidanceTypeNative) {
        nativeStarted = guidance.guidanceStatus == 1;
        focus = nativeStarted ? HICAR_NAV_NATIVE : HICAR_NAV_NATIVE_STOP;
        // The lock lasts to the end of this block, so it is free again before the daemon and the
        // engine are called. Messages of other types leave mNativeNaviActive unchanged.
        std::lock_guard<std::mutex> lock(mMutex);
        mNativeNaviActive = nativeStarted;
    }
    if (nativeStarted) {
        // 0 records the head unit's navigation as the last used; routeGuidanceNotification sends 1
        // for the phone's.
        CIPCqorvant::GetInstance()->sendLatUsedNavi(0);
    }
    CHiCarServiceProvider::GetInstance()->hiCarEngineChangeNativeNaviState(focus);
    HC_LOG(plumex::kTraceInfo, "[HMI] type:%d(0:native|1:phone|3:none) status:%d (0:inactive|1:active)\n",
           guidance.guidanceType, guidance.guidanceStatus);
}

void CIPChmi::routeGuidanceNotification(bool active)
{
    // Only a start changes the last used navigation. When the phone's guidance ends, the head unit
    // gets status 0 with type 1, and the daemon's record is left alone.
    if (active) {
        CIPCqorvant::GetInstance()->sendLatUsedNavi(1);
    }
    vyn::stGuidanceMsg guidance{};
    guidance.guidanceStatus = active ? 1 : 0;
    guidance.guidanceType = kGuidanceTypePhone;
    sendRecord(qlm::E_GUIDANCE_ACTIVE_STS, &guidance, sizeof(guidance));
}

// Merges a permission record into mPermissions and returns false, with nothing changed, when its
// count is below minimumCount. Switches without an entry in the record keep their earlier values.
bool CIPChmi::storePermissions(const char* payload, std::size_t length, std::int32_t minimumCount)
{
    // The route checked that the packet holds the header.
    const auto header = wire::recordAt<PermissionHeader>(payload);
    // The signed reading makes a count above 0x7fffffff negative, so it fails the minimum instead
    // of passing as a huge number of entries.
    const auto count = static_cast<std::int32_t>(header.PermissionInfoSize);
    if (count < minimumCount) {
        return false;
    }
    // Entries beyond the record, or beyond the packet, are never read, whatever the count says.
    const std::size_t entries = std::min(static_cast<std::size_t>(count), kMaxPermissionEntries);
    // Held until the return, so readers never see half of a record applied and the log line shows
    // one consistent state.
    std::lock_guard<std::mutex> lock(mMutex);
    mPermissions[PERMISSION_MASTER_LOCATION] = header.mLocationService;
    mPermissions[PERMISSION_MASTER_MIC] = header.mMicService;
    for (std::size_t i = 0; i < entries; ++i) {
        qlm::QlmBraxPermissionInfo entry{};
        // A packet that ends early stops the loop, but the entries already read stay applied and
        // the record still counts as stored.
        if (!wire::readRecordAt(payload, length, kPermissionEntriesAt + i * sizeof(entry), entry)) {
            break;
        }
        if (entry.mService != kPermissionServiceHiCar) {
            continue;
        }
        if (entry.mType == kPermissionKindLocation) {
            // If two entries name the same kind, the later one wins.
            mPermissions[PERMISSION_LOCATION] = entry.mSubSwitch;
        } else if (entry.mType == kPermissionKindMic) {
            mPermissions[PERMISSION_MIC] = entry.mSubSwitch;
        }
    }
    HC_LOG(plumex::kTraceInfo, " [HC] master location:%d, master mic:%d, location:%d, mic: %d\n",
           mPermissions[PERMISSION_MASTER_LOCATION], mPermissions[PERMISSION_MASTER_MIC],
           mPermissions[PERMISSION_LOCATION], mPermissions[PERMISSION_MIC]);
    return true;
}

void CIPChmi::permissionInitPermission(const char* payload, std::size_t length)
{
    // The first record must count at least two entries, while permissionUpdatePermission accepts
    // one, because an update may concern a single switch.
    if (!storePermissions(payload, length, 2)) {
        const auto count = static_cast<std::int32_t>(wire::recordAt<PermissionHeader>(payload).PermissionInfoSize);
        HC_LOG(plumex::kTraceWarning, " [HC] mPermissionInfoSize (%d) must be greater than 2\n", count);
    }
}

void CIPChmi::permissionUpdatePermission(const char* payload, std::size_t length)
{
    if (!storePermissions(payload, length, 1)) {
        const auto count = static_cast<std::int32_t>(wire::recordAt<PermissionHeader>(payload).PermissionInfoSize);
        HC_LOG(plumex::kTraceWarning, "mPermissionInfoSize (%d) must be 1 or 2\n", count);
        return;
    }
    bool disconnect = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The bitwise AND is zero as soon as one of the two switches is 0. With location 0 and
        // microphone 1, 0 & 1 gives 0, which counts as withdrawn; with both at 1 it does not.
        const bool masterWithdrawn = (mPermissions[PERMISSION_MASTER_LOCATION] & mPermissions[PERMISSION_MASTER_MIC]) == 0;
        const bool withdrawn = (mPermissions[PERMISSION_LOCATION] & mPermissions[PERMISSION_MIC]) == 0;
        // The merged values are judged, not just those in this update, so a switch withdrawn
        // earlier still counts. Without an active session the values are stored and no disconnect
        // follows.
        disconnect = (masterWithdrawn || withdrawn) && mSessionActive;
    }
    if (disconnect) {
        HC_LOG(plumex::kTraceInfo, "[HC] will be disconnect due to permission.\n");
        CHiCarServiceProvider::GetInstance()->hiCarEngineDisconnect(
            static_cast<HiCar_DisconnectReason>(kDisconnectByPermission));
    }
}

eVRStatus CIPChmi::getVRstatus() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mVRStatus;
}

bool CIPChmi::getNativeNAviStatus() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mNativeNaviActive;
}

std::uint32_t CIPChmi::getPermissionSwtich() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::uint32_t value = 0;
    // Packs one switch per byte, counting down so that PERMISSION_MASTER_LOCATION ends in the
    // lowest byte. A switch of 1 followed by one of 0 gives 0x0100.
    for (int type = PERMISSION_MIC; type >= PERMISSION_MASTER_LOCATION; --type) {
        value = (value << 8) | mPermissions[type];
    }
    return value;
}
