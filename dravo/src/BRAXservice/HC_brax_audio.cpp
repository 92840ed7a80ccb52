// The HiCar service's client of the head unit's audio management.
#include "dravo/src/BRAXservice/HC_brax_audio.h"

#include "dravo/src/DravoLog.h"
#include "dravo/src/JORNservice/HC_hmi.h"

#include <Poco/JSON/Array.h>

#include <algorithm>
#include <chrono>
#include <iterator>

namespace {

// Mirrors the status of a fixed set of audio connections and turns changes into calls on CIPChmi
// and posts to the audio management. The constructor fills the table from kConnectionRows, then
// starts Thread(), which probes two service paths and subscribes their entries one after another.
// From then on onData_connection() stores a status and acts on it, while onData_source() answers
// fade states with a play status. Posts leave through the frame's request queue, so a handler does
// not wait for the service. mTableMutex guards the table; the flags are atomics.
const BraxClientTags kAudioTags{"[audio]",     "[HC][audio]",  "[audio]",     "[HC][audio]",
                                "[HC][audio]", "mWSsubscribe", "[HC][audio]", "[audio]"};

// Plain texts, not strings: the library's callback threads may still read them while the
// process ends.
constexpr const char* kServiceName = "/audiomanagement";
constexpr const char* kConnectionPath = "/audiomanagement/connections/";
constexpr const char* kSourcePath = "/audiomanagement/sources/";

constexpr const char* kMediaSource = "07944a49-863c-52db-8c01-0995e3b50096";
// In the order of their subscription.
constexpr const char* kSources[] = {kMediaSource, "07944a49-863c-52db-8c01-0995e3b50097",
                                    "07944a49-863c-52db-8c01-0995e3b50005", "07944a49-863c-52db-8c01-0995e3b50002",
                                    "07944a49-863c-52db-8c01-0995e3b50003"};

// A row's position must equal its id, because connectionUuid() uses the id as the index; a new row
// in the middle would shift the uuids after it. Several rows may name the same source, as MEDIA,
// RING and OTHER_TRANSIENT do.
struct ConnectionRow {
    eHICAR_AUIDO_CONNECTION_ID id;
    const char* connectionUuid;
    const char* sourceUuid;
};
// In the order of their subscription.
const ConnectionRow kConnectionRows[] = {
    {HC_AUDIO_CONNECTION_MEDIA, "646fda12-f747-5a7c-afc1-d917b9710105", "07944a49-863c-52db-8c01-0995e3b50096"},
    {HC_AUDIO_CONNECTION_CALL, "646fda12-f747-5a7c-afc1-d917b9710106", "07944a49-863c-52db-8c01-0995e3b50005"},
    {HC_AUDIO_CONNECTION_RING, "646fda12-f747-5a7c-afc1-d917b9710107", "07944a49-863c-52db-8c01-0995e3b50096"},
    {HC_AUDIO_CONNECTION_OTHER_TRANSIENT, "646fda12-f747-5a7c-afc1-d917b9710108", "07944a49-863c-52db-8c01-0995e3b50096"},
    {HC_AUDIO_CONNECTION_MUSIC_TRANSIENT, "646fda12-f747-5a7c-afc1-d917b9710109", "07944a49-863c-52db-8c01-0995e3b50097"},
    {HC_AUDIO_CONNECTION_NAVI_ANNOUNCEMENT, "646fda12-f747-5a7c-afc1-d917b971010a", ""},
    {HC_AUDIO_CONNECTION_SPEECH_MIC, "646fda12-f747-5a7c-afc1-d917b971010b", "07944a49-863c-52db-8c01-0995e3b50002"},
    {HC_AUDIO_CONNECTION_PHONE_MIC, "646fda12-f747-5a7c-afc1-d917b971010c", "07944a49-863c-52db-8c01-0995e3b50003"},
    {HC_AUDIO_CONNECTION_USER_MUTE, "646fda12-f747-5a7c-afc1-d917b9710002", ""},
    {HC_AUDIO_CONNECTION_HANG_UP, "646fda12-f747-5a7c-afc1-d917b971006f", ""},
};

// Ten attempts with a pause of 100 ms before each give the service about one second to come up,
// plus the time that the GETs and subscriptions take.
constexpr int kConnectAttempts = 10;
constexpr std::chrono::milliseconds kAttemptPause{100};

bool isSubscribedSource(const std::string& uuid)
{
    return std::find(std::begin(kSources), std::end(kSources), uuid) != std::end(kSources);
}

} // namespace

HCBraxClientAudioManager* HCBraxClientAudioManager::GetInstance()
{
    // Initialised once even when threads call together, as the language guarantees for a local
    // static; the holder is not deleted, so it stays usable while the process ends.
    static auto* const instance = new BraxClientInstance<HCBraxClientAudioManager>(&create);
    return instance->get();
}

HCBraxClientAudioManager* HCBraxClientAudioManager::create()
{
    return HCBraxClientFrame::create<HCBraxClientAudioManager>(kServiceName, kAudioTags);
}

HCBraxClientAudioManager::HCBraxClientAudioManager(const std::string& host, unsigned short port)
    : HCBraxClientFrame(kAudioTags, host, port)
{
    // No lock is needed yet: the thread that leads to the first callback starts below. Afterwards
    // the vector keeps its size and just the status of its records changes.
    for (const ConnectionRow& row : kConnectionRows) {
        mConnections.push_back({row.connectionUuid, row.sourceUuid, "stopped", "init", row.id});
    }
    HC_LOG(plumex::kTraceInfo, "[HC][audio] createed !!\n");
    CreateThread("HC_BraxAudio", [this] { Thread(); });
}

HCBraxClientAudioManager::~HCBraxClientAudioManager()
{
    stop();
}

std::string HCBraxClientAudioManager::connectionUuid(eHICAR_AUIDO_CONNECTION_ID id)
{
    // The hang-up connection is the audio management's to open; the endpoint never posts it.
    if (id < HC_AUDIO_CONNECTION_MEDIA || id > HC_AUDIO_CONNECTION_USER_MUTE) {
        return "";
    }
    // The check above limits the index to 0 to 8; id 5, for example, yields the sixth row,
    // NAVI_ANNOUNCEMENT.
    return kConnectionRows[id].connectionUuid;
}

void HCBraxClientAudioManager::Thread()
{
    // Kept across attempts so that a late source path does not subscribe the connections again: if
    // the connections answer at the third attempt and the sources at the fifth, the last two
    // attempts ask for the source path alone.
    bool connectionsSubscribed = false;
    for (int attempt = 0; attempt < kConnectAttempts && !mReady; ++attempt) {
        // The pause comes before the first probe too; a false result means that the client is
        // ending.
        if (!pause(kAttemptPause)) {
            break;
        }
        if (!connectionsSubscribed && checkConnectPath(kConnectionPath) == 0 && AudioConnectionInit()) {
            HC_LOG(plumex::kTraceInfo, "[audio] DataThread - connection finish \n");
            connectionsSubscribed = true;
        }
        if (checkConnectPath(kSourcePath) == 0 && AudioSourceInit()) {
            mReady = true;
            HC_LOG(plumex::kTraceInfo, "[audio] DataThread - source finish \n");
        }
    }
    HC_LOG(plumex::kTraceInfo, "[audio] DataThread end\n");
}

bool HCBraxClientAudioManager::AudioConnectionInit()
{
    for (const ConnectionRow& row : kConnectionRows) {
        if (stopping()) {
            break;
        }
        const std::string path = std::string(kConnectionPath) + row.connectionUuid + "?$fields=status";
        const bool sent = subscribe(path, this, &HCBraxClientAudioManager::onData_connection);
        HC_LOG(plumex::kTraceInfo, "[HC][audio] subscribe path:%s \n", path.c_str());
        // A subscription that was not sent gets no answer, so waiting would just use up the time
        // limit. A timeout or a refusal does not stop the round; the next row is still subscribed.
        if (sent) {
            waitForAnswer();
        }
    }
    return true;
}

bool HCBraxClientAudioManager::AudioSourceInit()
{
    for (const char* source : kSources) {
        // Checked before each send, since waitForAnswer() also returns when the client is ending.
        if (stopping()) {
            break;
        }
        const std::string path = std::string(kSourcePath) + source + "?$fields=audioStatus";
        HC_LOG(plumex::kTraceInfo, "[audio] audioSrcPath: %s\n", path.c_str());
        const bool sent = subscribe(path, this, &HCBraxClientAudioManager::onData_source);
        HC_LOG(plumex::kTraceInfo, "[HC][audio] subscribe path:%s \n", path.c_str());
        if (sent) {
            waitForAnswer();
        }
    }
    return true;
}

unsigned HCBraxClientAudioManager::getCHConnectedStatus(eHICAR_AUIDO_CONNECTION_ID id) const
{
    unsigned result = 2;
    {
        std::lock_guard<std::mutex> lock(mTableMutex);
        for (const stAudiostaus& record : mConnections) {
            if (record.id == id) {
                // The words must match exactly: "stopped" gives 0, "started" gives 1, and "paused"
                // or an unknown word gives 2. Before the first report a record still holds
                // "stopped", so the answer is 0.
                result = record.status == "stopped" ? 0 : record.status == "started" ? 1 : 2;
                break;
            }
        }
    }
    HC_LOG(plumex::kTraceDebug, "[audio] : ret:%d (stop:0,start:1,pause:2)\n", result);
    return result;
}

// Copies the id and source out under the lock, so that the caller can act on them and call into
// the hmi without holding the table. When no record matches, both outputs keep what the caller put
// in.
bool HCBraxClientAudioManager::storeStatus(const std::string& connectionUuid, const std::string& status,
                                           std::int32_t& id, std::string& sourceUuid)
{
    std::lock_guard<std::mutex> lock(mTableMutex);
    for (stAudiostaus& record : mConnections) {
        if (record.connectionUuid == connectionUuid) {
            record.status = status;
            id = record.id;
            sourceUuid = record.sourceUuid;
            return true;
        }
    }
    return false;
}

void HCBraxClientAudioManager::onData_connection(kelp::WsSubscribeClient& /*client*/,
                                                 const kelp::WsClientMessage& message)
{
    if (message.getType() != kelp::WsClientMessage::TYPE_DATA) {
        return;
    }
    const Poco::JSON::Object::Ptr data = dataObject(message);
    if (data.isNull() || !data->has("id") || !data->has("name") || !data->has("status")) {
        return;
    }
    const std::string uuid = text(data, "id");
    const std::string name = text(data, "name");
    const std::string status = text(data, "status");
    HC_LOG(plumex::kTraceInfo, "[audio] name:%s, connStatus:%s ,uuid:%s \n", name.c_str(), status.c_str(),
           uuid.c_str());
    CIPChmi* hmi = CIPChmi::GetInstance();
    // The hmi hears of a connection even when its uuid is not in the table; the return below ends
    // just the handling by id.
    hmi->notifytoAudioConnectionStatus(uuid, status);

    std::int32_t id = -1;
    std::string source;
    if (!storeStatus(uuid, status, id, source)) {
        return;
    }
    switch (id) {
    case HC_AUDIO_CONNECTION_MEDIA:
        if (status == "stopped") {
            const bool playing = hmi->isPlayingMusic();
            HC_LOG(plumex::kTraceInfo, "isPlayingMusic : %d", playing);
            if (playing) {
                hmi->HiCarMusicReqPlayBack(false);
            }
            // The head unit's own audio takes the focus back.
            hmi->HUaudioFocus(true);
        } else if (status == "paused") {
            hmi->HiCarMusicReqPlayBack(false);
            const bool playing = hmi->isPlayingMusic();
            HC_LOG(plumex::kTraceInfo, "mute:%d isPlayingMusic : %d", mUserMuted.load(), playing);
            // This pause is marked for a later resume when music is reported as playing and the VR
            // status is idle.
            if (playing && hmi->getVRstatus() == VR_STATUS_IDLE) {
                mNeedtoResume = true;
            }
        } else {
            HC_LOG(plumex::kTraceInfo, "mNeedtoResume : %d", mNeedtoResume.load());
            // Reads and clears the mark in one step, so one mark leads to one resume and a
            // repeated "started" does not start the music again.
            if (mNeedtoResume.exchange(false)) {
                hmi->HiCarMusicReqPlayBack(true);
            }
        }
        break;
    case HC_AUDIO_CONNECTION_USER_MUTE:
        mUserMuted = status == "started";
        hmi->setUserMuteState(status == "started");
        break;
    case HC_AUDIO_CONNECTION_NAVI_ANNOUNCEMENT:
        break;
    case HC_AUDIO_CONNECTION_HANG_UP:
        hmi->hangup_call();
        break;
    default:
        // Calls, rings, transients and the two microphones come here. When RING reports "started",
        // its row names the media source, so "playing" is posted for that one. MEDIA does not post
        // here; its answer follows from the source's own fade status in onData_source().
        if (isSubscribedSource(source) && status == "started") {
            postSourcePlayStatus(source, "playing");
        }
        break;
    }
}

void HCBraxClientAudioManager::onData_source(kelp::WsSubscribeClient& /*client*/, const kelp::WsClientMessage& message)
{
    if (message.getType() != kelp::WsClientMessage::TYPE_DATA) {
        HC_LOG(plumex::kTraceInfo, "[audio] type:%s \n", message.getType().c_str());
        return;
    }
    const Poco::JSON::Object::Ptr body = message.getBody();
    if (!body.isNull() && body->isArray(kelp::WsClientMessage::FIELD_DATA)) {
        HC_LOG(plumex::kTraceInfo, "[audio] is array type \n");
        return;
    }
    const Poco::JSON::Object::Ptr data = dataObject(message);
    if (data.isNull() || !data->has("id") || !data->has("name") || !data->has("audioStatus")) {
        return;
    }
    const std::string uuid = text(data, "id");
    const std::string audioStatus = text(data, "audioStatus");
    HC_LOG(plumex::kTraceInfo, "[audio] uuid:%s audioStatus:%s\n", uuid.c_str(), audioStatus.c_str());
    if (!CIPChmi::GetInstance()->getHCsessionStatus()) {
        HC_LOG(plumex::kTraceInfo, "[audio] hicar is not started session\n");
        // Without a session no play status is posted. A media fade request is kept as a flag for
        // NeedResponseSourcePlaying(); other statuses and sources are dropped, and repeated
        // requests count as one.
        if (uuid == kMediaSource && audioStatus == "readyToFade") {
            mSourceResponsePending = true;
        }
        return;
    }
    if (!isSubscribedSource(uuid)) {
        return;
    }
    // A muted source is reported idle and one that is ready to fade is reported playing; other
    // statuses post nothing.
    if (audioStatus == "muted") {
        postSourcePlayStatus(uuid, "idle");
    } else if (audioStatus == "readyToFade") {
        postSourcePlayStatus(uuid, "playing");
    } else if (audioStatus == "fadedIn") {
        HC_LOG(plumex::kTraceInfo, "[audio] audio processing finish \n");
    }
}

void HCBraxClientAudioManager::postConnectChannel(const std::string& connectionUuid, const std::string& status)
{
    Poco::JSON::Object object;
    object.set("postIdentifier", "0");
    object.set("status", status);
    const std::string path = kConnectionPath + connectionUuid;
    // This just queues the request, so the log line below tells that it was handed over, not that
    // the service accepted it.
    PostMessage(path, object);
    HC_LOG(plumex::kTraceInfo, "[audio] %s [%s] \n", status.c_str(), path.c_str());
}

void HCBraxClientAudioManager::postSourcePlayStatus(const std::string& sourceUuid, const std::string& playStatus)
{
    Poco::JSON::Object object;
    object.set("playStatus", playStatus);
    PostMessage(kSourcePath + sourceUuid, object);
    HC_LOG(plumex::kTraceInfo, "[audio] playstatus:%s - %s\n", playStatus.c_str(), sourceUuid.c_str());
}

void HCBraxClientAudioManager::NeedResponseSourcePlaying()
{
    // The exchange lets one caller take the pending request, so a second call, even from another
    // thread, posts nothing until a new request has been kept.
    if (mSourceResponsePending.exchange(false)) {
        postSourcePlayStatus(kMediaSource, "playing");
    }
}
