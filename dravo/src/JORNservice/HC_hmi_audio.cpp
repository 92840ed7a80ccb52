// The phone's audio focus and the head unit's audio-management connections: the phone's focus
// requests are answered at once and open or close the matching connection; the connections'
// statuses become the engine's audio channels and microphone states.
#include "dravo/src/JORNservice/HC_hmi.h"

#include "common/VynPackets.h"
#include "dravo/src/DravoLog.h"
#include "dravo/src/HiCarService/HC_service_provider.h"
#include "dravo/src/JORNservice/HC_power.h"

#include <atomic>

namespace {

// The engine's audio streams.
constexpr int kStreamMedia = 261;
// These numbers are used twice: requestAudioFocus names one in its answer to the phone, and
// notifytoAudioConnectionStatus uses the same one when the matching connection opens or closes.
constexpr int kStreamCall = 262;
constexpr int kStreamRing = 263;
constexpr int kStreamOtherTransient = 264;
constexpr int kStreamMusicTransient = 265;

// The phone's stream types and focus kinds.
constexpr int kStreamTypeCall = 0;
constexpr int kStreamTypeRing = 2;
constexpr int kStreamTypeMusic = 3;
// Handled like a call when it asks for transient focus, except that no phone instance record is
// sent.
constexpr int kStreamTypeBluetooth = 6;
// A released focus is kept as the negative of its kind, so 1 becomes -1. Code that reads mAudioReq
// can then tell what was held last and whether it still is.
constexpr int kFocusGain = 1;
constexpr int kFocusTransient = 2;
constexpr int kFocusMayDuck = 3;

// The same value mLastAudioSource starts with, so the head unit counts as the last source until
// something changes it.
constexpr int kAudioSourceNative = 1;

// The last microphone channel switched on (267 or 268); 0 until the first. It keeps its value
// after the microphone went off.
std::atomic<int> gLastMicChannel{0};

HiCar_AUDIO_STREAM_ID stream(int id)
{
    return static_cast<HiCar_AUDIO_STREAM_ID>(id);
}

} // namespace

// Asks the audio management to start or stop a connection, and posts only when the reported status
// calls for it: a start needs 0 and a stop needs 1. A paused connection (2) is neither started nor
// stopped here. Callers can therefore ask for a state without checking the present one.
void CIPChmi::audioConnectionHandling(eHICAR_AUIDO_CONNECTION_ID id, bool start)
{
    // An id without a connection uuid is skipped silently, before the audio-management client is
    // looked up.
    const std::string uuid = HCBraxClientAudioManager::connectionUuid(id);
    if (uuid.empty()) {
        return;
    }
    const char* status = start ? "started" : "stopped";
    HCBraxClientAudioManager* audio = HCBraxClientAudioManager::GetInstance();
    if (audio == nullptr) {
        HC_LOG(plumex::kTraceWarning, " [HC] audio instance is null !!\n");
        return;
    }
    const unsigned current = audio->getCHConnectedStatus(id);
    HC_LOG(plumex::kTraceInfo, "[HC] con_uuid:%s, status:%s <- %d (0:stop 1:start 2:pause) \n", uuid.c_str(), status,
           current);
    if (!start && current == 1) {
        audio->postConnectChannel(uuid, "stopped");
    } else if (start && current == 0) {
        audio->postConnectChannel(uuid, "started");
        // Starting the media connection also makes HiCar the engine's audio source. This happens
        // as soon as the start is posted, without waiting for the status report.
        if (id == HC_AUDIO_CONNECTION_MEDIA) {
            HUaudioFocus(false);
        }
    }
}

// The return path of audioConnectionHandling: the reported uuid is matched against the known
// connections and the result goes to the engine as a stream or a microphone state. Any status
// other than "started", a pause included, counts as closed.
void CIPChmi::notifytoAudioConnectionStatus(const std::string& connectionUuid, const std::string& status)
{
    const bool open = status == "started";
    struct Row {
        eHICAR_AUIDO_CONNECTION_ID connection;
        int stream;  // 0: a microphone, not a stream
    };
    // The navigation announcement connection has no row, so its status reports do not reach the
    // engine. Its may-duck partner, the music transient connection, does have one.
    static const Row kRows[] = {
        {HC_AUDIO_CONNECTION_MEDIA, kStreamMedia},
        {HC_AUDIO_CONNECTION_CALL, kStreamCall},
        {HC_AUDIO_CONNECTION_RING, kStreamRing},
        {HC_AUDIO_CONNECTION_OTHER_TRANSIENT, kStreamOtherTransient},
        {HC_AUDIO_CONNECTION_MUSIC_TRANSIENT, kStreamMusicTransient},
        {HC_AUDIO_CONNECTION_SPEECH_MIC, 0},
        {HC_AUDIO_CONNECTION_PHONE_MIC, 0},
    };
    for (const Row& row : kRows) {
        // The uuid is looked up again for each row, and the first match ends the search. An
        // unknown uuid falls out of the loop without effect.
        if (HCBraxClientAudioManager::connectionUuid(row.connection) != connectionUuid) {
            continue;
        }
        if (row.stream != 0) {
            notifyCloseAudioChannel(stream(row.stream), open);
        } else {
            responseMICStatus(row.connection == HC_AUDIO_CONNECTION_PHONE_MIC, open);
        }
        return;
    }
}

// Stream ids 0 and 266 are filtered out before the engine is called; the rows above do not produce
// either for a stream.
void CIPChmi::notifyCloseAudioChannel(HiCar_AUDIO_STREAM_ID streamId, bool open)
{
    constexpr int kNoStream = 0;
    constexpr int kStreamUnused = 266;
    if (streamId == kNoStream || streamId == kStreamUnused) {
        return;
    }
    HC_LOG(plumex::kTraceInfo, "[HC] streamid:%d isopen:%d", static_cast<int>(streamId), open);
    CHiCarServiceProvider::GetInstance()->hiCarEngineAudioChannelChanged(streamId, open);
}

// The second half of the microphone path: micStateNotification asks for the connection, and once
// its status is reported the engine learns here whether the channel is open.
void CIPChmi::responseMICStatus(bool phone, bool open)
{
    const HiCar_MicChannel channel = phone ? HICAR_MIC_PHONE : HICAR_MIC_SPEECH;
    HC_LOG(plumex::kTraceInfo, "[HC] channel:%d(267:speech, 268:phone), isopen:%d", static_cast<int>(channel), open);
    CHiCarServiceProvider::GetInstance()->hiCarEngineChangeMicState(channel, open);
}

// Keeps the new request, closes what the previous focus had opened, then opens the connection for
// the new one and grants it without waiting for the audio management. The grant goes out even when
// the audio-management client is null, since audioConnectionHandling then only logs a warning.
void CIPChmi::requestAudioFocus(const std::string& requestId, HiCar_AudioStreamType type, HiCar_AudioFocus focus)
{
    stMDreqAudioFocus old;
    {
        // Old and new are exchanged under one lock because the clean-up below depends on the
        // previous focus. The lock ends before any connection or engine call.
        std::lock_guard<std::mutex> lock(mMutex);
        old = mAudioReq;
        mAudioReq = {requestId, static_cast<std::int32_t>(type), static_cast<std::int32_t>(focus)};
    }
    HC_LOG(plumex::kTraceInfo,
           "[HC] focus:%d<-%d( 1:G|2:GT|3:GTMD|4:GTE) Type:%d<-%d(0:C|1:S|2:R|3:M|4:A|5:N|6:BT|9:TTS) reqid:%s<-%s\n",
           static_cast<int>(focus), old.focus, static_cast<int>(type), old.streamType, requestId.c_str(),
           old.requestId.c_str());
    // Moving from may-duck (3) to another kind ends the announcement. A focus that was already
    // released is kept as -3 and does not match, because requestAudioFocusRelease has closed both
    // connections by then.
    if (old.focus == kFocusMayDuck && focus != kFocusMayDuck) {
        audioConnectionHandling(HC_AUDIO_CONNECTION_NAVI_ANNOUNCEMENT, false);
        audioConnectionHandling(HC_AUDIO_CONNECTION_MUSIC_TRANSIENT, false);
    }
    switch (static_cast<int>(focus)) {
    case kFocusGain:
        // A gain that follows a transient focus ends the short sounds first. The call connection
        // is not touched in this step.
        if (old.focus == kFocusTransient) {
            audioConnectionHandling(HC_AUDIO_CONNECTION_OTHER_TRANSIENT, false);
            audioConnectionHandling(HC_AUDIO_CONNECTION_MUSIC_TRANSIENT, false);
            HCBraxClientAudioManager* audio = HCBraxClientAudioManager::GetInstance();
            if (audio != nullptr && audio->getCHConnectedStatus(HC_AUDIO_CONNECTION_RING) != 0) {
                audioConnectionHandling(HC_AUDIO_CONNECTION_RING, false);
            }
        }
        // Gain does not open the media connection itself. It sends request 1 to the projection
        // service, and mediaAudioStartRequest opens the connection when 2 comes back. The phone
        // gets its answer right away.
        sendMediaAudioStartRequest(MEDIA_AUDIO_REQUESTED);
        responseAudioFocus(requestId, true, stream(kStreamMedia));
        break;
    case kFocusTransient:
        if (type == kStreamTypeCall || type == kStreamTypeBluetooth) {
            // Sent for the phone's own call but not for the Bluetooth type, which otherwise takes
            // the same path.
            if (type == kStreamTypeCall) {
                setPhoneInstanceInfo();
            }
            HCBraxClientAudioManager* audio = HCBraxClientAudioManager::GetInstance();
            if (audio == nullptr) {
                HC_LOG(plumex::kTraceWarning, "[HC] audio install is null");
            } else if (audio->getCHConnectedStatus(HC_AUDIO_CONNECTION_RING) == 1) {
                audioConnectionHandling(HC_AUDIO_CONNECTION_RING, false);
            }
            audioConnectionHandling(HC_AUDIO_CONNECTION_CALL, true);
            responseAudioFocus(requestId, true, stream(kStreamCall));
        } else if (type == kStreamTypeRing) {
            // The record goes out at the ring already, before the call itself asks for focus.
            setPhoneInstanceInfo();
            audioConnectionHandling(HC_AUDIO_CONNECTION_RING, true);
            responseAudioFocus(requestId, true, stream(kStreamRing));
        } else if (type == kStreamTypeMusic) {
            audioConnectionHandling(HC_AUDIO_CONNECTION_MUSIC_TRANSIENT, true);
            responseAudioFocus(requestId, true, stream(kStreamMusicTransient));
        } else {
            // Every remaining stream type, for example an alarm (4 in the log's legend), shares
            // this one connection.
            audioConnectionHandling(HC_AUDIO_CONNECTION_OTHER_TRANSIENT, true);
            responseAudioFocus(requestId, true, stream(kStreamOtherTransient));
        }
        break;
    case kFocusMayDuck:
        audioConnectionHandling(HC_AUDIO_CONNECTION_MUSIC_TRANSIENT, true);
        audioConnectionHandling(HC_AUDIO_CONNECTION_NAVI_ANNOUNCEMENT, true);
        // Posted twice: the audio management has not reported the first one yet.
        audioConnectionHandling(HC_AUDIO_CONNECTION_MUSIC_TRANSIENT, true);
        responseAudioFocus(requestId, true, stream(kStreamMusicTransient));
        break;
    // The negative may-duck kind arrives as a request that ends the announcement. It gets no
    // answer. When the previous focus was 3, the clean-up above has already asked for both
    // connections to stop.
    case -kFocusMayDuck:
        audioConnectionHandling(HC_AUDIO_CONNECTION_NAVI_ANNOUNCEMENT, false);
        break;
    default:
        // Transient exclusive and unknown kinds get no answer.
        break;
    }
}

// The answer uses the id and stream it was given; the kept request is read only for the log, and
// may by then belong to a newer request.
void CIPChmi::responseAudioFocus(const std::string& requestId, bool granted, HiCar_AUDIO_STREAM_ID streamId)
{
    const stMDreqAudioFocus kept = getAudioReq();
    HC_LOG(plumex::kTraceInfo,
           "[HC] reqid:%s focus:%d( 1:gain|2:transient|3:may_duck|4:trasient_exclusive) "
           "streamID:%d(m:261|p:262|r:623|s:624|a:625)\n",
           kept.requestId.c_str(), kept.focus, static_cast<int>(streamId));
    CHiCarServiceProvider::GetInstance()->hiCarEngineResponseAudioFocus(requestId, granted, streamId);
}

// Closes the connection that belongs to the kept focus and marks that focus as released. A release
// after focus 2 stores -2, so a second release matches no case and closes nothing.
void CIPChmi::requestAudioFocusRelease()
{
    stMDreqAudioFocus kept;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The copy is made before the sign changes, so the switch below still sees the positive
        // kind. Only kinds 1 to 3 are negated; other values stay as they are. The stream type is
        // kept too, because the microphone's call rule reads it later.
        kept = mAudioReq;
        if (kept.focus == kFocusGain || kept.focus == kFocusTransient || kept.focus == kFocusMayDuck) {
            mAudioReq.focus = -kept.focus;
        }
    }
    HC_LOG(plumex::kTraceInfo, "[HC] in focusType:%d streamType:%d\n", kept.focus, kept.streamType);
    switch (kept.focus) {
    case kFocusGain:
        audioConnectionHandling(HC_AUDIO_CONNECTION_MEDIA, false);
        break;
    case kFocusTransient:
        switch (kept.streamType) {
        case kStreamTypeCall:
            audioConnectionHandling(HC_AUDIO_CONNECTION_CALL, false);
            break;
        case kStreamTypeRing:
            audioConnectionHandling(HC_AUDIO_CONNECTION_RING, false);
            break;
        case kStreamTypeMusic:
            audioConnectionHandling(HC_AUDIO_CONNECTION_MUSIC_TRANSIENT, false);
            break;
        default:
            audioConnectionHandling(HC_AUDIO_CONNECTION_OTHER_TRANSIENT, false);
            break;
        }
        break;
    case kFocusMayDuck:
        audioConnectionHandling(HC_AUDIO_CONNECTION_MUSIC_TRANSIENT, false);
        audioConnectionHandling(HC_AUDIO_CONNECTION_NAVI_ANNOUNCEMENT, false);
        break;
    default:
        break;
    }
}

// The phone and speech channels switch a microphone on; any other value means the microphone in
// use went off without naming it, so gLastMicChannel decides which connection to stop. Before any
// microphone has been on, such a notice does nothing.
void CIPChmi::micStateNotification(HiCar_MicChannel channel)
{
    // While a call of the phone runs, its call connection carries the phone's microphone.
    const auto callRule = [this] {
        HCBraxClientAudioManager* audio = HCBraxClientAudioManager::GetInstance();
        if (audio == nullptr) {
            return;
        }
        const unsigned call = audio->getCHConnectedStatus(HC_AUDIO_CONNECTION_CALL);
        const stMDreqAudioFocus kept = getAudioReq();
        // All three must hold: the last focus request was of the call type, the call is not idle,
        // and the call connection is stopped. Without the last test a connection that is already
        // running would be asked for again.
        if (kept.streamType == kStreamTypeCall && getCallStatus() != HICAR_CALL_IDLE && call == 0) {
            audioConnectionHandling(HC_AUDIO_CONNECTION_CALL, true);
        }
    };
    if (channel == HICAR_MIC_PHONE) {
        // Stored before the connection is requested, so a later switch-off finds the right
        // channel.
        gLastMicChannel = HICAR_MIC_PHONE;
        audioConnectionHandling(HC_AUDIO_CONNECTION_PHONE_MIC, true);
        callRule();
    } else if (channel == HICAR_MIC_SPEECH) {
        gLastMicChannel = HICAR_MIC_SPEECH;
        audioConnectionHandling(HC_AUDIO_CONNECTION_SPEECH_MIC, true);
    } else if (gLastMicChannel == HICAR_MIC_SPEECH) {
        audioConnectionHandling(HC_AUDIO_CONNECTION_SPEECH_MIC, false);
    } else if (gLastMicChannel == HICAR_MIC_PHONE) {
        audioConnectionHandling(HC_AUDIO_CONNECTION_PHONE_MIC, false);
        // HICAR_MIC_NONE ends the call connection along with the phone's microphone. Other values
        // stop only the microphone, and the call rule then starts the call connection if the call
        // goes on without it.
        if (channel == HICAR_MIC_NONE) {
            audioConnectionHandling(HC_AUDIO_CONNECTION_CALL, false);
        } else {
            callRule();
        }
    }
}

// Sets the engine's audio source and the kept last source. False gives HiCar for both, and true
// normally gives the native source for both. In the MMI_ON_TEL state a true leaves the engine's
// source untouched and records HiCar as the last one.
void CIPChmi::HUaudioFocus(bool headUnit)
{
    if (!headUnit) {
        CHiCarServiceProvider::GetInstance()->hiCarEngineAudioSourceChanged(
            static_cast<HiCar_AudioSource>(HICAR_AUDIO_SOURCE_HICAR));
        setLastActiveAudioSource(static_cast<HiCar_AudioSource>(HICAR_AUDIO_SOURCE_HICAR));
    } else if (CIPCPower::GetInstance()->getPowerState() != MMI_ON_TEL) {
        CHiCarServiceProvider::GetInstance()->hiCarEngineAudioSourceChanged(
            static_cast<HiCar_AudioSource>(kAudioSourceNative));
        setLastActiveAudioSource(static_cast<HiCar_AudioSource>(kAudioSourceNative));
    } else {
        // On for telephony only, the phone's call keeps the audio.
        setLastActiveAudioSource(static_cast<HiCar_AudioSource>(HICAR_AUDIO_SOURCE_HICAR));
    }
}

// Only keeps the value; telling the engine is left to the caller, as HUaudioFocus does. The log
// names every source other than 1 as HiCar.
void CIPChmi::setLastActiveAudioSource(HiCar_AudioSource source)
{
    HC_LOG(plumex::kTraceInfo, "last audiosource is %s\n", source == kAudioSourceNative ? "Native" : "HiCar");
    std::lock_guard<std::mutex> lock(mMutex);
    mLastAudioSource = source;
}

HiCar_AudioSource CIPChmi::getLastActiveAudioSource() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLastAudioSource;
}

// Play passes in every case. Pause passes for a kept focus of 1 or -1, but is dropped for a
// transient focus (2) or when no focus was requested yet (0).
void CIPChmi::HiCarMusicReqPlayBack(bool play)
{
    const int focus = getAudioReq().focus;
    // Pausing is the phone's to undo only while it holds, or held, a gain focus.
    if (play || focus == kFocusGain || focus == -kFocusGain) {
        CHiCarServiceProvider::GetInstance()->hiCarEngineAudioPlaybackControl(play);
    }
}

// The second half of a gain request: only value 2 starts the media connection, while 0 and 1 are
// just logged. The route guarantees the one byte read here.
void CIPChmi::mediaAudioStartRequest(const char* payload)
{
    const auto request = static_cast<std::uint8_t>(payload[0]);
    HC_LOG(plumex::kTraceInfo, "[HMI] req: %d\n", request);
    if (request == MEDIA_AUDIO_GRANTED) {
        audioConnectionHandling(HC_AUDIO_CONNECTION_MEDIA, true);
    }
}

// Uses the same id in the other direction. requestAudioFocus sends 1 through it when the phone
// asks for gain.
void CIPChmi::sendMediaAudioStartRequest(eMediaAudioStartRequest request)
{
    const std::uint8_t value = request;
    sendRecord(qlm::E_MEDIAAUDIOSTARTREQUEST, &value, sizeof(value));
    HC_LOG(plumex::kTraceInfo, "E_MEDIAAUDIOSTARTREQUEST \n");
}

void CIPChmi::setUserMuteState(bool mute)
{
    // The audio-management client keeps the user mute; the engine mutes the phone's audio.
    CHiCarServiceProvider::GetInstance()->hiCarEngineChangeSystemMuteState(mute);
}

// Opens or closes the announcement connection alone. The phone's may-duck focus also uses the
// music transient connection, which is not touched here.
void CIPChmi::naviAnnouncementAvailable(bool start)
{
    HC_LOG(plumex::kTraceInfo, "[HC] isStart:%d", start);
    audioConnectionHandling(HC_AUDIO_CONNECTION_NAVI_ANNOUNCEMENT, start);
}

// Returns a copy, including the request id string, so the caller can use it after the lock is
// released while another thread stores a new request.
stMDreqAudioFocus CIPChmi::getAudioReq() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mAudioReq;
}
