#pragma once

// The plug-in's one video player over the media SDK.

#include "libbramble/Sources/Sorrel2022/ClockTimedMutex.h"
#include "libbramble/Sources/Sorrel2022/DebugUtils.h"
#include "platform/airplay/Status.h"
#include "platform/mediasdk/cinemo/CinemoAudio.h"
#include "platform/mediasdk/cinemo/CinemoLog.h"
#include "platform/mediasdk/cinemo/CinemoVideo.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// Its work: the SDK configured once (`init`), a playlist with a projection source played into a
// window of the display (`screenSetup`), the phone's H.264 access units written into the source
// while the player plays, and the SDK's error events answered by rebuilding the set-up.
//
// States: uninitialised -> init -> initialised -> screenSetup -> set up -> play -> playing,
// then ready once the SDK's cue event came; stop goes back to set up, exit to uninitialised.
// mInitMutex serialises every SDK call that changes the set-up; the stream threads take it
// only for a bounded time (the timeout), through the AirPlay clock seam. Every hold of it is a
// scoped guard, which adopts a timed or tried attempt that succeeded.
class CinemoMediaEngineUtils {
public:
    static std::shared_ptr<CinemoMediaEngineUtils> getInstance();
    ~CinemoMediaEngineUtils();
    CinemoMediaEngineUtils(const CinemoMediaEngineUtils&) = delete;
    CinemoMediaEngineUtils& operator=(const CinemoMediaEngineUtils&) = delete;

    // 0, also when the player is initialised already; -6718 when the SDK could not be set up.
    OSStatus init();
    OSStatus screenSetup();
    OSStatus setVideoParams();
    OSStatus play();
    OSStatus waitForReady();
    OSStatus writeVideoFormat(uint32_t width, uint32_t height);
    OSStatus writeVideo(const uint8_t* data, size_t size, uint64_t displayTicks);
    void stop();
    void exit();
    void playbackErrorRecovery();
    void setCoordinate(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void setDynamicSurfaceID(uint32_t surfaceID);
    uint32_t getSurfaceID() const { return mSurfaceID.load(); }
    void handleScreenTriggerEvent(uint32_t type);
    void logVideoFrameEvent(size_t size);

    // The SDK's callbacks; the context is the player.
    static void handlePlaybackEvents(void* context, const CinemoEvent& event);
    static void writeCinemoLog(void* context, const CinemoLogItem& item);

    // A display time in up-ticks (nanoseconds) in the SDK's units of 1/70,560,000 second.
    static uint64_t toCinemoTimestamp(uint64_t displayTicks);
    // The trace level of an SDK log item's level; -1 for a level that is dropped.
    static int traceLevelOfCinemo(int32_t level);

    // The SDK's plug-in folder, and the one tried when the SDK refuses it:
    // BRAMBLE_CINEMO_PLUGIN_DIR and BRAMBLE_CINEMO_FALLBACK_PLUGIN_DIR.
    static std::string pluginDirectory();
    static std::string fallbackPluginDirectory();

    bool isInitialized() const { return mIsInitialized.load(); }
    bool isScreenSetup() const { return mIsScreenSetup.load(); }
    bool isReady() const { return mIsReady.load(); }
    bool isPlaying() const { return mIsPlaying.load(); }

    static constexpr uint32_t kDefaultSurfaceID = 59;
    static constexpr uint64_t kTimeoutMs = 3000;

private:
    CinemoMediaEngineUtils();

    OSStatus createLogAppender(const DebugValues& debug);
    // Releases the projection source, player, playlist and window, with their log lines.
    void releasePlayback();
    static void reportPlaybackError(std::shared_ptr<CinemoMediaEngineUtils> player, int32_t status);
    uint64_t deadline() const;

    const std::string mProjectionParameter = "?disable_scaling=1";
    CinemoAutoPtr<ICinemoConfig> mCinemoConfig;
    CinemoAutoPtr<ICinemoProjection> mCinemoProjection;
    CinemoAutoPtr<ICinemoPlaylist> mCinemoPlaylist;
    CinemoAutoPtr<ICinemoPlayer> mCinemoPlayer;
    CinemoAutoPtr<ICinemoWindow> mCinemoWindow;
    CinemoAutoPtr<ICinemoLogAppender> mCinemoLogAppender;
    std::atomic<bool> mIsInitialized{false};
    std::atomic<bool> mIsScreenSetup{false};
    std::atomic<bool> mIsReady{false};
    std::atomic<bool> mIsPlaying{false};
    // Guards the player's objects while they are made, played and released: the host's screen
    // threads take it with a deadline; taken after mReadyMutex is let go.
    ClockTimedMutex mInitMutex;
    // Guards mIsReady for mReadyCondition: the player's event callback sets it, play and
    // waitForReady wait on it; a leaf.
    std::mutex mReadyMutex;
    std::condition_variable mReadyCondition;
    std::atomic<int32_t> mLeft{0};
    std::atomic<int32_t> mTop{0};
    std::atomic<int32_t> mRight{0};
    std::atomic<int32_t> mBottom{0};
    std::shared_ptr<DebugUtils> mDebugUtils;
    std::atomic<uint32_t> mSurfaceID{kDefaultSurfaceID};
};
