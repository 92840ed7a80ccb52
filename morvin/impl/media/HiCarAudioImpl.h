#pragma once

// The phone's audio-focus requests: each is adjusted to the car's call and voice situation,
// queued with an id for the HiCar service (which asks the car's audio management) and, once
// answered, applied. It also passes the car's microphone, channel and prompt notices to the
// audio handler engine, and gives the audio handler its focus callbacks.

#include "morvin/impl/media/AudioTypes.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace morvin {

struct AudioRequestStruct {
    std::string requestId;  // decimal
    std::int32_t streamType = 0;
    std::int32_t focusType = 0;  // 1 gain, 2 transient, 3 may duck, 4 transient exclusive
};

class HiCarAudioImpl {
public:
    static constexpr std::size_t kMaxRequests = 1024;
    static constexpr std::int32_t kMaxRequestId = 1025;
    static constexpr unsigned kMediaFocusDelayMicros = 300000;
    static constexpr unsigned kMicStateDelayMicros = 100000;

    static HiCarAudioImpl m_instance;

    void audioImplInit();

    // The focus callbacks of the audio handler engine.
    static int requestAudioFocusCallback(int streamType, int focusType, bool adjust);
    static int abandonAudioFocusCallback();
    static int getAudioFocusCallback();
    static int getStreamTypeCallback();
    static int getCurrAudioSourceCallback();
    static int getCallState();
    // The run state's voice state (0 idle, 1 the phone's voice assistant speaks).
    static int getVoiceState();
    static void setMicState(int state);
    static void setNaviState(int state);
    static int getMuteState();

    static std::int32_t getRequestId();
    void setAudioFocus(int focus) { mAudioFocus = focus; }
    void setStreamType(int type) { mStreamType = type; }
    int getAudioFocus() const { return mAudioFocus; }
    int getStreamType() const { return mStreamType; }
    std::size_t getRequestTotalSize();
    bool reqIsEmpty();
    AudioRequestStruct popReqData();
    void pushReqData(const AudioRequestStruct& request);

    void audioFocusResponse(const std::string& requestId, bool granted, int streamId);
    void audioFocusChange(int focus);
    void onMicStateChanged(int channel, bool on);
    void onAudioChannelChanged(int streamId, bool open);
    void onAudioPromptOpen();
    void onAudioPromptClose();
    int onGetChannelStatus();
    void setMuteState();

    // The playback channel of a HiCar stream id; 0 for an unknown one.
    static int channelOfStream(int streamId);

    ~HiCarAudioImpl();

private:
    HiCarAudioImpl() = default;

    // Guards mRequests: the SDK's focus callbacks push, the event loop pops; before mPendingMutex.
    std::mutex mRequestMutex;
    // Guards mPending, the requests sent and not yet answered: the event loop moves requests in,
    // the SDK's focus answer takes them out; after mRequestMutex.
    std::mutex mPendingMutex;
    std::deque<AudioRequestStruct> mRequests;
    std::deque<AudioRequestStruct> mPending;
    std::atomic<int> mAudioFocus{0};
    std::atomic<int> mStreamType{-1};
};

// Set by a request for stream 5 with focus 1, cleared by the next adjusted request.
extern std::atomic<bool> mWeChatFlag;

} // namespace morvin
