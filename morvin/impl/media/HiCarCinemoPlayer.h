#pragma once

// The media SDK chain that plays the phone's video and media audio.

#include "morvin/impl/media/HiCarAudioPlayer.h"
#include "morvin/impl/media/HiCarVideoPlayer.h"
#include "morvin/impl/media/Projection.h"
#include "platform/mediasdk/cinemo/CinemoObjects.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace morvin {

// Builds, runs and tears down the media SDK chain that plays the phone's video and media audio:
// configuration, event queue, playlist, player with its options and video output, projection
// object, the two players, and the event thread that reacts to the player's events.
class HiCarCinemoPlayer {
public:
    enum EngineState : std::int32_t { kNeverStarted = -1, kStarting = 0, kRunning = 1, kStopping = 2, kStopped = 3 };

    HiCarCinemoPlayer();
    // Ends the event thread before what it uses goes.
    ~HiCarCinemoPlayer();
    HiCarCinemoPlayer(const HiCarCinemoPlayer&) = delete;
    HiCarCinemoPlayer& operator=(const HiCarCinemoPlayer&) = delete;

    int EngineInit();
    int EngineDeinit();
    int WriteFormat();
    HiCarVideoPlayer& getVideoPlayer() { return mVideoPlayer; }
    HiCarAudioPlayer& getAudioPlayer() { return mAudioPlayer; }
    EngineState engineState() const { return mEngineState; }
    bool projectionAlive() const { return mStProjection.alive == 1; }

    int PlayerSetEnv(bool unused);
    int CreateConfig();
    int CreateEventQueue();
    int SetPlaylist();
    int CreateProjction();
    int GetVersion();
    int InitializePlugins(const char* directory);
    int SetPlaybackInterface();
    int SetOptions();
    int SetFirstTrack();
    int CreatEventThread();

    // Diagnosis of the media SDK, outside the start sequence. `SetlogLevel` sends the SDK's log
    // of that level to the target (level 7: nothing changes), the callback target through
    // SetLogCallback; 0 or the SDK's status.
    int SetlogLevel(std::int32_t target, std::int32_t level, const char* text);
    // True when the log-level file begins with "VERBOSE".
    bool checkDebugLevel();
    // Loads the options of the SDK's default option folder under its plug-in folder.
    int loadOption();
    // Points the SDK's own dumps to the dump folder; 0 or the SDK's status.
    int SetCinemoDumpLogPath();
    // The SDK's log items, one trace line each: errors for levels 4 and 5, details otherwise.
    static void SetLogCallback(void* context, const CinemoLogItem& item);
    // "[CinemoLog] <V|L><level> T<thread> <instance or module> <text>" into `buffer`.
    static void CinemoLogFormat(char* buffer, std::size_t size, const CinemoLogItem& item);
    static constexpr std::size_t kLogLineSize = 1024;

    // The SDK's playback events on its threads; the context is the event queue.
    static void PlaybackEvents(void* context, const CinemoEvent& event);

private:
    void EventThread(ICinemoEventQueue* queue);
    // Ends a finished event thread, or one that the tear-down cancelled.
    void joinEventThread();

    CinemoAutoPtr<ICinemoConfig> mPconfig;
    CinemoAutoPtr<ICinemoOption> mPoption;
    CinemoAutoPtr<ICinemoPlayer> mPlayer;
    CinemoAutoPtr<ICinemoPlaylist> mPPlaylist;
    CinemoAutoPtr<ICinemoLogger> mPLogger;
    CinemoAutoPtr<ICinemoEventQueue> mPqueue;
    // Before the players: the video player's frame thread reads it until the player has gone.
    projection mStProjection;
    HiCarVideoPlayer mVideoPlayer;
    HiCarAudioPlayer mAudioPlayer;
    std::atomic<EngineState> mEngineState{kNeverStarted};
    std::atomic<bool> mStopEventThread{true};
    // Guards starting and joining mEventThread: taken by the engine's init and deinit callers.
    std::mutex mThreadMutex;
    std::thread mEventThread;
};

} // namespace morvin
