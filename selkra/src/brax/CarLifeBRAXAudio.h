#pragma once

// The CarLife service's client of the head unit's audio management: it follows the six CarLife
// audio connections and two sources through subscriptions, asks the audio manager to start and
// stop connections when the phone starts or stops a stream, and answers the audio manager's
// fade handshake on the sources, pausing or resuming the phone's music through the core manager.

#include "platform/brax/client/WsClientMessage.h"

#include <Poco/JSON/Object.h>
#include <Poco/SharedPtr.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <map>
#include <memory>
#include <pthread.h>
#include <string>
#include <vector>
#include <utility>

namespace kelp {
class BraxClient;
class WsSubscribeClient;
} // namespace kelp

// The index of a connection.
enum eAudioType : int {
    AUDIO_TYPE_MEDIA = 0,
    AUDIO_TYPE_ANN = 1,
    AUDIO_TYPE_SPEECH = 2,
    AUDIO_TYPE_LOWERING = 3,
    AUDIO_TYPE_INPUT = 4,
    AUDIO_TYPE_MUTE = 5,
    AUDIO_TYPE_NONE = 6,
};

enum eAUDIO_CONNECTION_STATE : int {
    AUDIO_CONNECTION_STOPPED = 0,
    AUDIO_CONNECTION_STARTED = 1,
    AUDIO_CONNECTION_PAUSED = 2,
    AUDIO_CONNECTION_NONE = 3,
};

enum eAUDIO_PLAYSTS : int {
    AUDIO_PLAYSTS_INIT = 0,
    AUDIO_PLAYSTS_IDLE = 1,
    AUDIO_PLAYSTS_PLAYING = 2,
    AUDIO_PLAYSTS_READYTOFADE = 3,
    AUDIO_PLAYSTS_MUTED = 4,
    AUDIO_PLAYSTS_FADEDIN = 5,
};

struct stAudioInfo {
    eAUDIO_CONNECTION_STATE connStatus;
    eAUDIO_PLAYSTS playStatus;
};

class CarLifeBRAXAudio {
public:
    // The process's client of the audio management at SELKRA_AUDIO_HOST, SELKRA_AUDIO_PORT,
    // made on the first call (the service's start-up, on its main thread).
    static CarLifeBRAXAudio* getInstance();

    // Never fails: without a reachable service every query answers "stopped" and every request
    // is dropped with a log line. The subscriptions are placed on the thread "braxAudioThread".
    CarLifeBRAXAudio(const std::string& host, unsigned short port);
    // Waits until the subscription thread is done with the object, then unsubscribes.
    ~CarLifeBRAXAudio();
    CarLifeBRAXAudio(const CarLifeBRAXAudio&) = delete;
    CarLifeBRAXAudio& operator=(const CarLifeBRAXAudio&) = delete;

    // Queries of the last reported states; none blocks.
    eAUDIO_CONNECTION_STATE getAudioConnectionStatus(eAudioType type) const;
    bool getMediaStatus() const;
    bool getLoweringStatus() const;
    bool getMicStatus() const;
    bool getUserMute() const;
    eAudioType getAudioConnectionType(const std::string& id) const;
    void getAudioConnectionInfo(const std::string& id, eAudioType* type, stAudioInfo* info) const;
    bool checkAudioLSMStart() const;
    // Whether a mute of the main source is to pause the phone's music.
    bool isSetMuted() const;

    // Stream control, called by the session core.
    void StartMedia(bool on);
    void StartSpeech(bool on);
    void StartOpenMicrophone(bool on);
    void Audio_AltPlaying(bool on);
    void StartTTS(bool on);
    void initReqSencConnToAudioMgnt();
    void deinitReqSencConnToAudioMgnt();

    // Subscription handlers, on the library's threads.
    void onData_connection(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    void onData_MainSource(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    void onData_AnnSource(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    void onSuccess_connection(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    void onSuccess_source(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    void onFail_connection(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    void onFail_source(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);

    // True when the subscription thread has placed every subscription it could.
    bool subscriptionsPlaced() const { return mSubscriptionsPlaced.load(); }

private:
    using Handler = void (CarLifeBRAXAudio::*)(kelp::WsSubscribeClient&, const kelp::WsClientMessage&);

    void initAudio();
    void CreateThread();
    static void* DataThread(void* self);
    bool AudioConnectionInit();
    bool AudioSourceInit();
    // Runs the subscriptions; a library failure ends them, is logged and answers false.
    bool placeSubscriptions(const std::function<void()>& subscriptions);
    void subscribe(const std::string& uri, Handler onData, Handler onSuccess, Handler onFail);
    // False when the subscription client had no such subscription to end.
    bool unsubscribe(const std::string& uri);
    // A handler's message that ends a subscription: the unsubscribe answer or an error.
    void noteSubscriptionEnd(const kelp::WsClientMessage& message);

    void setAudioConnectionStatus(const std::string& id, eAUDIO_CONNECTION_STATE status);
    void setAudioPlayStatus(const std::string& id, const std::string& statusText);
    void uuid2str(const std::string& id, std::string& out) const;
    // The connection request for one of the six connections.
    void SendReqConnction(eAudioType type, const std::string& status);
    // The play status for one of CarLife's sources; a received text never becomes a path of ours.
    void SendPlayStatus(const std::string& sourceId, const std::string& status);
    bool PostRequest(const std::string& path, const Poco::JSON::Object& body);
    // The "audioStatus" of a data message on the subscription of `source`; false when the
    // message is not data or lacks "id" or "audioStatus". An "id" other than `source` is logged.
    bool readSourceReport(const kelp::WsClientMessage& message, const std::string& source,
                          std::string& audioStatus) const;

    struct AtomicAudioInfo {
        std::atomic<int> connStatus{AUDIO_CONNECTION_STOPPED};
        std::atomic<int> playStatus{AUDIO_PLAYSTS_INIT};
    };

    pthread_t mAudioThread{};
    // Guards mThreadStarted, with mThreadDone: set by the thread that creates "braxAudioThread",
    // which signals once its subscriptions are placed; the destructor waits for that.
    std::mutex mThreadMutex;
    std::condition_variable mThreadDone;
    bool mThreadStarted = false;  // under mThreadMutex
    // The ends of subscriptions that the destructor waits for: until then messages of the
    // subscriptions it ended still come to this object.
    std::mutex mEndMutex;
    std::condition_variable mEnds;
    int mEndsAwaited = 0;                 // under mEndMutex
    std::vector<std::string> mSubscribed;  // under mEndMutex: the URIs as subscribed
    std::unique_ptr<kelp::BraxClient> mBraxClient;
    Poco::SharedPtr<kelp::WsSubscribeClient> mWsClient;
    std::map<std::string, std::pair<std::string, eAudioType>> mConnectionMap;
    std::map<std::string, eAUDIO_PLAYSTS> mPlayStatusMap;
    AtomicAudioInfo mAudioInfo[AUDIO_TYPE_NONE];
    std::atomic<bool> mIsUerMute{false};
    std::atomic<bool> mSubscriptionsPlaced{false};

    static std::atomic<int> s_postIdentifier;
};
