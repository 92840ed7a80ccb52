#pragma once

// The centre of the HiCar audio paths: it registers the DMSDP callback table with the SDK's audio
// handler library, queues the phone's audio frames and writes them per playback channel (1 music,
// 2 speech, 3 announcement, 4 call, 5 ring tone, 6 a sixth) to the media player, keeps which
// channels are open and configured, carries the microphone data to the phone, switches the two
// captures, plays the local voice prompt and reports the end of a navigation announcement.

#include "morvin/impl/media/AudioTypes.h"
#include "platform/hicarsdk/DmsdpAudio.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace morvin {

class CAudioHandlerEngine {
public:
    // Bounds on what the phone (and a phone that stops pulling) can make the engine hold: beyond
    // them the oldest data goes, with a log line.
    static constexpr std::size_t kMaxQueuedFrames = 500;
    static constexpr std::size_t kMaxMicBytes = 192000;  // 4 s of 24 kHz mono 16-bit
    static constexpr std::size_t kPromptBlockBytes = 8192;
    static constexpr std::int64_t kNaviEndMillis = 1000;

    static CAudioHandlerEngine& getInstance();
    ~CAudioHandlerEngine();
    CAudioHandlerEngine(const CAudioHandlerEngine&) = delete;
    CAudioHandlerEngine& operator=(const CAudioHandlerEngine&) = delete;

    void initAudioHandler();
    void deinitAudioHandler();
    void registerAudioFocus(const AudioFocusListener* listener);
    // The registered focus listener's entries, or nothing before the registration.
    std::optional<AudioFocusListener> focusListener();

    void startPlayback();
    void stopPlayback();
    // Takes over the frame's name and data buffers (allocated with new[]).
    void addAudioData(AudioFrame& frame);
    void OpenAudioChannel(int channel);
    void CloseAudioChannel(int channel);
    bool AudioChannelIsOpen(int channel) const;
    void FlashAudioChannel();
    void enableAudioSpeaker(int streamId);
    void audioFocusChange(int focus);
    void onSetMicState(unsigned short channel, bool on);
    void startPlayPrompt();
    void stopPlayPrompt();
    void releaseAudioSource();

    static int onDataCallback(unsigned char* data, unsigned long length);
    static int onSpeakerDataCallback(unsigned char* data, unsigned long length);
    // Takes at most `wanted` bytes of microphone data from the front; answers how many.
    std::size_t takeMicData(std::uint8_t* destination, std::size_t wanted);
    std::size_t micDataBytes();

    // The bookkeeping the DMSDP callbacks read and change.
    std::uint32_t channelStatus() const { return mCurrAudioChannel; }
    std::uint32_t streamId() const { return mStreamId; }
    std::uint32_t micChannel() const { return mMicChannel; }
    std::int32_t micSessionId() const { return mMicSessionId; }
    void setMicSessionId(std::int32_t session) { mMicSessionId = session; }
    // The phone gave its focus up: no current, previous or open channel remains.
    void clearChannels();
    std::size_t queuedFrames();
    // Frames taken into the playback queue since the engine began, whether played yet or not.
    std::size_t framesAdded();
    bool prebuffering();
    // The playback thread waits on an empty queue: the next frame queued wakes it, or is held
    // while prebuffering.
    bool playbackWaiting();
    bool playbackRunning() const { return mIsPlaying; }

private:
    CAudioHandlerEngine();
    void playbackLoop();
    void naviLoop();
    void promptTask();
    static void freeFrame(AudioFrame& frame);

    AudioHandler mAudioHandler{};
    AudioDataListener mDataListener{};
    // Guards mFocusListener: set by the host's thread, read by the SDK's focus callbacks; a leaf.
    std::mutex mListenerMutex;
    std::optional<AudioFocusListener> mFocusListener;
    std::atomic<std::uint32_t> mStreamId{0};
    std::atomic<std::uint32_t> mStreamIdOld{0};
    std::atomic<std::int32_t> mMicSessionId{0};
    std::atomic<std::uint32_t> mMicChannel{0};
    std::atomic<std::uint32_t> mCurrAudioChannel{0};
    // Guards the frame queue and the flags marked below: the SDK's speaker callback queues,
    // the playback thread takes; taken after mThreadMutex and after mPromptMutex.
    std::mutex mQueueMutex;
    std::condition_variable mQueueCond;
    std::deque<AudioFrame> mAudioFrames;
    std::size_t mFramesAdded = 0;
    bool mPrebuffer = false;         // under mQueueMutex
    bool mPlaybackWaiting = false;   // under mQueueMutex
    // Guards starting and joining the playback and navigation threads: taken by the host's
    // and the event loop's threads that start and stop playback; before mQueueMutex.
    std::mutex mThreadMutex;
    std::thread mPlaybackThread;
    std::atomic<bool> mIsPlaying{false};
    std::atomic<bool> mHoldQueue{false};
    std::thread mNaviThread;
    std::atomic<bool> mIsNaviRunning{false};
    std::atomic<std::uint32_t> mConfiguredChannels{0};
    // Guards mMicDatas: the capture threads append, the SDK's microphone pull takes; a leaf.
    std::mutex mMicMutex;
    std::string mMicDatas;
    // Guards the prompt flag and task: taken by the threads that start and stop a prompt and by
    // the destructor (before mQueueMutex).
    std::mutex mPromptMutex;
    std::future<void> mPromptTask;
};

// The process-wide values beside the engine.
extern std::atomic<bool> isConfigAudio;
// 0 idle, 1 a navigation-broadcast frame came, 2 waiting for the end of the broadcast.
extern std::atomic<int> mNaviBoardFlag;
extern std::atomic<bool> mIsPromptPlaying;
extern std::atomic<std::int32_t> mPromptPos;

} // namespace morvin
