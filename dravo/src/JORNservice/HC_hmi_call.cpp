// The phone's calls and media between the engine and the projection service: call records,
// the phone instance, the now-playing record with its album-art file and the playback state;
// the user interface's call transactions become call keys for the engine.
#include "dravo/src/JORNservice/HC_hmi.h"

#include "common/VynPackets.h"
#include "common/WireRecord.h"
#include "dravo/src/DravoLog.h"
#include "dravo/src/HiCarService/HC_service_provider.h"
#include "dravo/src/JORNservice/HC_power.h"

#include <uuid/uuid.h>

#include <algorithm>
#include <cstring>

namespace {

// Projection call states and options.
constexpr std::int32_t kCallDisconnected = 0;
constexpr std::int32_t kCallRinging = 2;
constexpr std::int32_t kCallActive = 4;
constexpr std::int32_t kOptionHangup = 1;
constexpr std::int32_t kOptionAccept = 2;
constexpr std::int32_t kOptionReject = 3;

// Operations of a call transaction.
constexpr std::int32_t kOperationAccept = 1;
constexpr std::int32_t kOperationHangUp = 4;
// Projection key codes of the call keys, and the HiCar end-call key.
constexpr std::uint8_t kKeyStartCall = 14;
constexpr std::uint8_t kKeyEndCall = 15;
constexpr std::uint16_t kHiCarKeyEndCall = 6;

// HiCar media statuses.
constexpr std::int32_t kMediaStopped = 1;
constexpr std::int32_t kMediaPaused = 2;
constexpr std::int32_t kMediaPlaying = 3;
constexpr std::int32_t kMediaBuffering = 6;
// Album art is written only when the phone sent more than a header's worth of bytes.
constexpr std::int32_t kAlbumArtMinimum = 8;

const char* const kCoverUrl = "http://[::1]:49252/cdn/images/";

// Copies the text into a field, zero-terminated and cut to the field.
template <std::size_t N>
void copyText(char (&field)[N], const std::string& text)
{
    const std::size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

// The projection playback state of a HiCar media status.
std::int32_t convertPlabacksts(std::int32_t status)
{
    switch (status) {
    case kMediaStopped:
        return 1;
    case kMediaPaused:
        return 3;
    case kMediaPlaying:
        return 2;
    case kMediaBuffering:
        return 4;
    default:
        return 0;
    }
}

// The record without the icon bytes, which belong to the engine; their lengths are kept.
HiCar_MediaData withoutIcons(HiCar_MediaData data)
{
    data.appIcon = nullptr;
    data.albumArtIcon = nullptr;
    return data;
}

} // namespace

void CIPChmi::callInfoNotification(HiCar_CallState state)
{
    HiCar_CallState old = HICAR_CALL_IDLE;
    bool switchProjection = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        old = mCallState;
        mCallState = state;
        if (state != HICAR_CALL_IDLE && mScreenOwner == SCREEN_OWNER_NATIVE && !mCallProjection) {
            mCallProjection = true;
            switchProjection = true;
        }
        if (state == HICAR_CALL_IDLE) {
            mCallProjection = false;
            mPhoneInstanceSent = false;
        }
    }
    HC_LOG(plumex::kTraceInfo, "[HMI] state:%d<-%d ( 0:idle, 1:ring, 2:offhook, 3:vr_call 4: voip call\n",
           static_cast<int>(state), static_cast<int>(old));
    CIPCPower* power = CIPCPower::GetInstance();
    if (state == HICAR_CALL_IDLE) {
        sendCallInfo(HICAR_CALL_IDLE);
        power->sendCallState(CIPCPower::kCallTypePhone, false);
        audioConnectionHandling(HC_AUDIO_CONNECTION_RING, false);
        if (old != HICAR_CALL_RINGING) {
            audioConnectionHandling(HC_AUDIO_CONNECTION_CALL, false);
        }
        return;
    }
    if (switchProjection) {
        CHiCarServiceProvider::GetInstance()->hiCarEngineChangeProjectionState(true);
    }
    sendCallInfo(state);
    if (state == HICAR_CALL_RINGING) {
        power->sendCallState(CIPCPower::kCallTypePhone, true);
    } else if (state == HICAR_CALL_OFFHOOK || state == HICAR_CALL_VIRTUAL_MODEM || state == HICAR_CALL_VOIP) {
        if (old == HICAR_CALL_RINGING) {
            // The ring was answered; the power manager knows of the call since it rang.
            audioConnectionHandling(HC_AUDIO_CONNECTION_RING, false);
        } else if (power->getPowerState() != MMI_ON_TEL) {
            power->sendCallState(CIPCPower::kCallTypePhone, true);
        }
    }
}

void CIPChmi::sendCallInfo(HiCar_CallState state)
{
    vyn::stCalls record{};
    HiCar_CallData data;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        copyText(record.id, mCallId);
        data = mCallData;
    }
    switch (state) {
    case HICAR_CALL_RINGING:
        record.callState = kCallRinging;
        record.callOptions[0] = kOptionAccept;
        record.callOptions[1] = kOptionReject;
        break;
    case HICAR_CALL_IDLE:
        record.callState = kCallDisconnected;
        break;
    case HICAR_CALL_VIRTUAL_MODEM:
    case HICAR_CALL_VOIP:
        record.callState = kCallActive;
        record.callOptions[0] = kOptionHangup;
        break;
    default:
        // Off-hook follows a ringing call whose record the projection service has.
        return;
    }
    if (!data.contactName.empty()) {
        copyText(record.contactName, data.contactName);
    }
    if (!data.remoteNumber.empty()) {
        copyText(record.activePhoneNumber, data.remoteNumber);
    }
    sendRecord(qlm::E_CALLS, &record, sizeof(record));
}

void CIPChmi::callMetaInfoNotification(const HiCar_CallData& data)
{
    HC_LOG(plumex::kTraceInfo,
           "call name:%s, number:%s, id:%s, direction:%d(1:out|2:in), "
           "sts:%d(0:ac|1:ho|2:di|3:al|4:in|5:wa|6:dis-ed|7:dis-ing) marketType:%s \n",
           data.contactName.c_str(), data.remoteNumber.c_str(), data.callId.c_str(), data.direction, data.status,
           data.numberMarktype.c_str());
    std::lock_guard<std::mutex> lock(mMutex);
    // Only a change of the call's status brings new call data.
    if (data.status != mCallData.status) {
        mCallData = data;
    }
}

void CIPChmi::phoneCallTransaction(const char* payload)
{
    auto transition = wire::recordAt<vyn::stCallStateRransitions>(payload);
    transition.callUUID[sizeof(transition.callUUID) - 1] = '\0';
    transition.phoneNumber[sizeof(transition.phoneNumber) - 1] = '\0';
    HC_LOG(plumex::kTraceInfo, "[HMI] operation:%d (0:dial|1:accept|2:toggledheld|3:repondhold|4:hangup|5:merge)\n",
           transition.operation);
    HC_LOG(plumex::kTraceInfo, "[HMI] endAction:%d (0:End/Decline|1:end all)\n", transition.endAction);
    HC_LOG(plumex::kTraceInfo, "[HMI] errorReason:%d, calluuid:%s, phonenumber:%s \n", transition.errorReason,
           transition.callUUID, transition.phoneNumber);
    std::uint8_t key = 0;
    if (transition.operation == kOperationAccept) {
        key = kKeyStartCall;
    } else if (transition.operation == kOperationHangUp && getCallStatus() != HICAR_CALL_IDLE) {
        key = kKeyEndCall;
    }
    if (key == 0) {
        return;
    }
    for (std::int32_t keyState : {0, 1}) {
        vyn::stKeyEvent event{};
        event.keycode = key;
        event.keyState = keyState;
        button_event(reinterpret_cast<const char*>(&event));
    }
}

void CIPChmi::hangup_call()
{
    const HiCar_CallState state = getCallStatus();
    HC_LOG(plumex::kTraceInfo, "[HC] callstate:%d (0: idle|1:ring|2:offhook|3:virmodem|4:voip call)",
           static_cast<int>(state));
    if (state == HICAR_CALL_IDLE) {
        return;
    }
    for (std::int32_t action : {0, 1}) {
        HiCar_KeyEventDetails key;
        key.action = action;
        key.keyCode = kHiCarKeyEndCall;
        CHiCarServiceProvider::GetInstance()->hiCarEngineHardKey(key);
    }
}

void CIPChmi::phoneMuteStatus(const char* payload)
{
    const auto record = wire::recordAt<vyn::stPhoneInstances>(payload);
    HC_LOG(plumex::kTraceInfo, "[HMI] muteStatus:%d (1:mute|0:unmute)\n", record.micMuteStateOnOff);
}

void CIPChmi::setPhoneInstanceInfo()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mPhoneInstanceSent) {
            return;
        }
        mPhoneInstanceSent = true;
    }
    vyn::stPhoneInstances record{};
    record.signalStrength = 6;
    record.registrationStatus = 0;
    record.micMuteStateOnOff = 0;
    copyText(record.operator_, "UNKNOWN");
    sendCallInstance(record);
}

void CIPChmi::sendCallInstance(const vyn::stPhoneInstances& record)
{
    HC_LOG(plumex::kTraceInfo, "[HMI] sendCallInstance\n");
    sendRecord(qlm::E_PHONE_INSTANCES, &record, sizeof(record));
}

HiCar_CallState CIPChmi::getCallStatus() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCallState;
}

void CIPChmi::generateUUID()
{
    uuid_t uuid;
    uuid_generate_random(uuid);
    char text[37] = {};
    uuid_unparse_lower(uuid, text);
    std::lock_guard<std::mutex> lock(mMutex);
    mCallId = text;
    HC_LOG(plumex::kTraceInfo, "uuid:%s / %s)\n", text, mCallId.c_str());
}

void CIPChmi::playbackMetaInfoNotification(const HiCar_MediaData& data)
{
    if (data.name.empty()) {
        return;
    }
    HiCar_MediaData old;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        old = mMediaData;
        mMediaData = withoutIcons(data);
    }
    if (data.status != old.status) {
        HC_LOG(plumex::kTraceInfo, "play sts %d -> %d hicar_playsts(0:none|1:stop|2:paused|3:play|6:buffering) \n",
               old.status, data.status);
        HCBraxClientAudioManager* audio = HCBraxClientAudioManager::GetInstance();
        if (old.status == kMediaPaused && data.status == kMediaPlaying && audio != nullptr &&
            audio->getCHConnectedStatus(HC_AUDIO_CONNECTION_MEDIA) != 0) {
            // Playing again after a pause: the user's mute ends.
            audioConnectionHandling(HC_AUDIO_CONNECTION_USER_MUTE, false);
        }
    }
    if (data.name != old.name || data.albumArtIconLength != old.albumArtIconLength) {
        nowPlaybakMetaInfo(data);
    }
    nowPlaybakStatus(data.elapsedTime, data.status, 0);
}

void CIPChmi::nowPlaybakMetaInfo(const HiCar_MediaData& data)
{
    vyn::stPlaybackMetaInfo record{};
    if (data.albumArtIconLength > kAlbumArtMinimum) {
        const std::string name =
            mAlbumArt.makeAlbumArtImageFile(reinterpret_cast<const char*>(data.albumArtIcon), data.albumArtIconLength);
        // A file that could not be written is announced without a cover, never by a missing name.
        if (!name.empty()) {
            copyText(record.cover, kCoverUrl + name);
            HC_LOG(plumex::kTraceInfo, "coverart:%s\n", record.cover);
        }
    }
    copyText(record.album, data.albumName);
    copyText(record.artist, data.artist);
    copyText(record.title, data.name);
    record.duration = data.totalTime * 1000;
    HC_LOG(plumex::kTraceInfo, "title:%s,album:%s,artist:%s,coverart:%s,duration:%dms)\n", record.title, record.album,
           record.artist, record.cover, record.duration);
    sendRecord(qlm::E_PLAYBACK_META_INFO, &record, sizeof(record));
}

void CIPChmi::nowPlaybakStatus(int elapsedSeconds, int status, int mode)
{
    vyn::stPlaybackState record{};
    record.position = elapsedSeconds * 1000;
    record.state = convertPlabacksts(status);
    record.mode = mode;
    HC_LOG(plumex::kTraceInfo, "music playsts:%d (0:invalid|1:stop|2:paly|3:pause|4:seek), position:%dms\n",
           record.state, record.position);
    sendRecord(qlm::E_PLAYBACK_STATE, &record, sizeof(record));
}

bool CIPChmi::isPlayingMusic() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mMediaData.status == kMediaPlaying;
}
