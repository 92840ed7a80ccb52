#pragma once

// The HiCar service's client of the head unit's audio management.

#include "dravo/src/BRAXservice/HC_brax_client.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The audio-management connections of the HiCar service.
enum eHICAR_AUIDO_CONNECTION_ID : std::int32_t {
    HC_AUDIO_CONNECTION_MEDIA = 0,
    HC_AUDIO_CONNECTION_CALL = 1,
    HC_AUDIO_CONNECTION_RING = 2,
    HC_AUDIO_CONNECTION_OTHER_TRANSIENT = 3,
    HC_AUDIO_CONNECTION_MUSIC_TRANSIENT = 4,
    HC_AUDIO_CONNECTION_NAVI_ANNOUNCEMENT = 5,
    HC_AUDIO_CONNECTION_SPEECH_MIC = 6,
    HC_AUDIO_CONNECTION_PHONE_MIC = 7,
    HC_AUDIO_CONNECTION_USER_MUTE = 8,
    HC_AUDIO_CONNECTION_HANG_UP = 9,
};

// One audio connection of the audio-management service as the client last heard of it.
struct stAudiostaus {
    std::string connectionUuid;
    std::string sourceUuid;  // the audio source the connection carries; empty where there is none
    std::string status;      // "stopped" until the audio management reports another
    std::string initState;
    std::int32_t id;
};

// The client of the head unit's audio management ("/audiomanagement"): it follows the status
// of the HiCar service's ten connections and the audio status of five sources, opens and closes
// connections for the projection-service endpoint, answers the audio management's fade requests
// with a play status and turns connection changes into music pause and resume, the head unit's
// audio focus, the user mute and the hang-up of a call.
//
// The connection table is guarded by its own mutex: the library's callback thread writes it, the
// endpoint's threads read it.
class HCBraxClientAudioManager : public HCBraxClientFrame {
public:
    // The process's client, made on a thread of its own from the first call on; null until it
    // is made, and after a failed making, which the next call starts again.
    static HCBraxClientAudioManager* GetInstance();
    // Finds the service and makes a client of it; null after a logged failure.
    static HCBraxClientAudioManager* create();

    // Subscribes, from a connection thread of its own, to the service at host and port.
    HCBraxClientAudioManager(const std::string& host, unsigned short port);
    ~HCBraxClientAudioManager() override;

    // The uuid of a connection the projection-service endpoint opens and closes (ids 0 to 8);
    // empty for any other id.
    static std::string connectionUuid(eHICAR_AUIDO_CONNECTION_ID id);

    // 0 stopped, 1 started, 2 any other status or an id without a connection.
    unsigned getCHConnectedStatus(eHICAR_AUIDO_CONNECTION_ID id) const;
    void postConnectChannel(const std::string& connectionUuid, const std::string& status);
    void postSourcePlayStatus(const std::string& sourceUuid, const std::string& playStatus);
    // Answers a fade request of the media source that came before the HiCar session existed.
    void NeedResponseSourcePlaying();
    void setUserMuted(bool muted) { mUserMuted = muted; }
    bool getUserMuted() const { return mUserMuted; }
    // True once the sources are subscribed and the connection thread has ended.
    bool isReady() const { return mReady; }

    void onData_connection(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    void onData_source(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);

private:
    void Thread();
    bool AudioConnectionInit();
    bool AudioSourceInit();
    // Stores the status in the connection's record; the record's id and source, or false when
    // no record has this connection uuid.
    bool storeStatus(const std::string& connectionUuid, const std::string& status, std::int32_t& id,
                     std::string& sourceUuid);


    // Guards mConnections: the library's callback thread stores the statuses, the endpoints'
    // threads read them; a leaf.
    mutable std::mutex mTableMutex;
    std::vector<stAudiostaus> mConnections;
    std::atomic<bool> mReady{false};
    std::atomic<bool> mUserMuted{false};
    std::atomic<bool> mNeedtoResume{false};
    std::atomic<bool> mSourceResponsePending{false};
};
