#pragma once

// The CarLife session core: runs one session at a time with the engine and its modules.

#include "common/VynTechnologyPackets.h"
#include "platform/mediasdk/carlife/CinemoCarLife.h"
#include "selkra/src/core/CCarLifeSession.h"
#include "selkra/src/core/CCinemoCarLife.h"
#include "selkra/src/core/CCinemoCarLifeBT.h"
#include "selkra/src/core/CCinemoCarLifeInput.h"
#include "selkra/src/core/CCinemoCarLifeNavi.h"
#include "selkra/src/core/CCinemoCarLifeSensor.h"
#include "selkra/src/core/CarLifeCallbackTarget.h"
#include "selkra/src/core/CarLifeEngineOwner.h"
#include "selkra/src/core/CarLifeSessionControl.h"
#include "selkra/src/utils/ConditionalVariable.h"
#include "selkra/src/utils/Lock.h"
#include "selkra/src/utils/Thread.h"
#include "selkra/src/utils/Timer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CarLifeBRAXBtPhone;

// The engine's event codes that the session loop acts on.
enum CinemoEngineEvent : uint32_t {
    CINEMO_EC_ERROR = 15,
    CINEMO_EC_END_20 = 20,
    CINEMO_EC_VIDEO_STATUS = 24,
    CINEMO_EC_END_26 = 26,
    CINEMO_EC_PICTURE_POSITION = 49,
    CINEMO_EC_WINDOW_CHAR = 4098,
    CINEMO_EC_END_4110 = 4110,
};

// The one CarLife session of the service, run on the thread "CarLifeCore": it waits for the
// daemon's request, sets the engine up, reads the engine's events until the session is over,
// tears the engine down and reports the end to the daemon.
class CCarLifeCore : public Thread,
                     public CarLifeSessionControl,
                     public CarLifeEngineOwner,
                     public CarLifeCallbackTarget {
public:
    static constexpr int kNoSurface = 59;
    static CCarLifeCore* getInstance();

    bool init();
    void run() override;
    // Stops the core; what it kept for the process (the screen record, the cover-art number,
    // the last media item) is forgotten, so that a later init starts as a new process does.
    void finalize();

    // CarLifeSessionControl
    void reqConnect(const stSessionInfo_t* info) override;
    void stopCarLifeSession() override { stopSession(); }
    int getConnState() const override;
    int getDeviceType() const override;
    // Scaled from the window to the phone's video size; dropped outside a ready session.
    void sendTouchEvent(int x, int y, int action) override;
    void sendMultiTouchEvent(int x1, int y1, int x2, int y2, int action) override;
    Lock& sessionLock() override { return mSessionLock; }
    void setSurfaceID(int id) override { mSurfaceId = id; }
    void setScreenInfo(const char* resolution) override;
    void startVideo(bool show) override;
    void changeToMusicTab() override;
    void changeToPhoneTab() override;
    void setAudioPlayback(bool mute) override;
    void checkKeyEvent(int key) override;
    void reqStopNavigation() override;
    void reqStopSpeech() override;
    bool reqEventPttKey(bool pressed) override;
    void setLocationPermission(bool allowed) override;
    void setMicPermission(bool allowed) override;
    bool isNaviActivated() const override;
    bool isSpeechActive() const override { return mSpeechActive.load(); }

    // True when a running session was ended.
    bool stopSession();

    // CarLifeEngineOwner
    std::string getMntPath() const override;
    int getMicState() const override { return mMicState.load(); }
    const CinemoCarLifeCallbacks* engineCallbacks() const override;
    // The callbacks take their context as a CarLifeCallbackTarget.
    void* engineCallbackContext() override { return static_cast<CarLifeCallbackTarget*>(this); }

    void notifyConnection();
    // True when woken (also by a wake-up that came while nobody waited), false on time-out.
    bool waitForConnection(unsigned int ms);
    // Forgets a wake-up that came while nobody waited.
    void dropPendingWake();

    // CarLifeCallbackTarget: the session, its modules, the begin and end of a session.
    CCarLifeSession* session() override { return currentSession().get(); }
    std::unique_lock<std::recursive_mutex> lockModules() override
    {
        return std::unique_lock<std::recursive_mutex>(mModuleMutex);
    }
    CCinemoCarLifeBT* bluetooth() override { return mBluetooth.get(); }
    CCinemoCarLifeInput* input() override { return mInput.get(); }
    void onBeginCarLifeSession() override;
    void onEndCarLifeSession() override;
    void notifyConnectionResult();
    void OnDeviceInfo(const char* os, const char* btAddress) override;

    // The handlers of the phone's media, navigation, screen, voice, microphone, phone and sensor
    // reports, on the engine's threads.
    void onVideoInitDone(uint32_t width, uint32_t height, uint32_t framerate) override;
    void onCarLifeFocusEvent(int32_t state) override;
    void onTelephoneState(int32_t state) override;
    void onGotoDesktop() override;
    void onMediaPlayStatus(bool playing) override;
    void onTTSPlayStatus(bool playing) override;
    void onSpeechPlayStatus(bool playing) override;
    void onStartMic() override;
    void onStopMic() override;
    void onStartVRSession() override;
    void onStopVRSession() override;
    void setMicState(int32_t state) override;
    void onNavStatus(int32_t state) override;
    void onPhoneState(int32_t state) override;
    void onHandleDTMFCode(char code) override;
    void onBTIdentifyResult(int32_t status) override;
    void onBTOOBInfo(const char* address, int32_t status) override;
    void onMediaInfo(const CinemoCarLifeMediaInfo& info) override;
    void onMediaProgress(int32_t position) override;
    void onNavNextTurnInfo(const CinemoCarLifeNextTurnInfo* info) override;
    void onSubscribeSensor(const CinemoCarLifeSensorSubscription& subscription) override;
    void onSensorStartStop(bool start) override;

    int getSurfaceID() const { return mSurfaceId.load(); }
    bool isSessionReady() const { return mSessionReady.load(); }
    bool getLocationPermission() const { return mLocationPermission.load(); }
    // The CarLife window on the head unit's screen, from the first screen record.
    int getWindowWidth() const { return mWindowWidth.load(); }
    int getWindowHeight() const { return mWindowHeight.load(); }

    // The number of the cover-art file after `current`: 1 to 9999999, then 0 again.
    static uint32_t nextCoverArtNumber(uint32_t current);

    // Ask the phone to start or stop its voice recognition; false outside a ready session.
    bool startVRSession();
    bool stopVRSession();

    // The picture's place in its window from event 49 (the picture's rectangle, then the
    // window's), kept in the input module to convert touches.
    static void placePicture(const CinemoEvent& event, CCinemoCarLifeInput& input);

    static void SetLogCallback(void* context, const CinemoLogItem& item);
    static int CinemoLogFormat(char* buffer, int size, const CinemoLogItem& item);
    static void timeOutCallback(int);

    static Timer& m_objTimer;  // never destroyed: the session loop runs on during exit
    static timer_t m_tTimerForCarLifeAppInstallationCheck;

private:
    CCarLifeCore() = default;

    bool initCinemoCarLife();
    void listenCinemoEvent();
    void shutdownCinemoCarLife();
    void forgetProcessState();
    void waitForDisconnect();
    void notifyDisconnected();
    // A request that came while the previous session was torn down starts now; under
    // mRequestMutex.
    void startPendingRequest();
    void beginRequest(const stSessionInfo_t& info);
    // Makes the Bluetooth, input, navigation and sensor modules and gives each its engine interface.
    bool initModules();
    void shutdownModules();
    // Stops sensor subscribing, a running voice session and the microphone.
    void terminateAllSession();
    void startSensorSubscribe();
    void stopSensorSubscribe();
    // The commands to the phone go through the engine wrapper of the running session; none
    // outside one.
    void sendModuleStatus(CINEMO_CARLIFE_MODULE_ID id, int status);
    void setVideoEncoderStatus(bool start);
    void sendGoToForeground();
    void sendLaunchCommand(CINEMO_CARLIFE_LAUNCH_MODE mode);
    // A CarLife key to the phone through the input module of the running session.
    void sendKey(int key);
    // From the window to the phone's video, in 32-bit unsigned arithmetic; a window side of 0
    // gives 0.
    struct TouchScale {
        uint32_t videoWidth, videoHeight, windowWidth, windowHeight;
        uint32_t x(int value) const
        {
            return windowWidth == 0 ? 0 : static_cast<uint32_t>(value) * videoWidth / windowWidth;
        }
        uint32_t y(int value) const
        {
            return windowHeight == 0 ? 0 : static_cast<uint32_t>(value) * videoHeight / windowHeight;
        }
    };
    // Passes a touch to the input module with the scale of now, inside a ready session only.
    void sendScaledTouch(const std::function<void(CCinemoCarLifeInput&, const TouchScale&)>& send);
    void writeCoverArt(const CinemoCarLifeMediaInfo& info, char* address, std::size_t size);

    std::recursive_mutex mModuleMutex;  // guards the three modules' lifetime
    std::unique_ptr<CCinemoCarLifeBT> mBluetooth;
    std::unique_ptr<CCinemoCarLifeInput> mInput;
    std::unique_ptr<CCinemoCarLifeNavi> mNavi;
    std::unique_ptr<CCinemoCarLifeSensor> mSensor;
    // The session's record, made at init and dropped at finalize while the IPC, engine and
    // audio-client threads read it: it is read and replaced whole, through currentSession().
    std::shared_ptr<CCarLifeSession> currentSession() const { return std::atomic_load(&mSession); }
    std::shared_ptr<CCarLifeSession> mSession;
    // Guards the session against its end: held by the engine's end-of-session callback and by the
    // IPC thread while it handles a VYN message that acts on the session.
    Lock mSessionLock;
    // Guards mWakePending, with mConnectionSignal: a session request, a stop and the finalize set
    // it and signal; the core's run thread waits for it with a bound.
    Lock mConnectionLock;
    ConditionalVariable mConnectionSignal;
    bool mWakePending = false;  // under mConnectionLock
    std::atomic<bool> mSessionReady{false};
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mVideoInitialised{false};
    std::atomic<bool> mVideoWanted{true};
    std::atomic<bool> mReadyToConnectSent{false};
    std::atomic<bool> mLocationPermission{false};
    std::atomic<bool> mSpeechActive{false};
    std::atomic<bool> mStopRequested{false};
    std::atomic<int> mSurfaceId{kNoSurface};
    // The window before any screen record.
    static constexpr int kDefaultWindowWidth = 1355;
    static constexpr int kDefaultWindowHeight = 666;
    std::atomic<int> mWindowWidth{kDefaultWindowWidth};
    std::atomic<int> mWindowHeight{kDefaultWindowHeight};
    std::atomic<int> mMicState{0};
    std::atomic<int> mPendingNaviState{-1};
    // The first screen record of the projection service, kept until the finalize.
    std::atomic<bool> mHasResolution{false};
    vyn::stResolution mResolution{};
    // The last media item, written only by the media-info callback (the tear-down empties the
    // source and the size between sessions, when no callback comes).
    char mLastMediaSource[256] = {};
    char mLastMediaTitle[256] = {};
    uint32_t mLastCoverArtSize = 0;
    uint32_t mCoverArtCounter = 0;
    // The phone-service client: taken at the first session begin and kept for the process.
    std::atomic<CarLifeBRAXBtPhone*> mBraxBtPhone{nullptr};

    CinemoAutoPtr<ICinemoConfig> mConfig;
    CinemoAutoPtr<ICinemoLogger> mLogger;
    std::mutex mQueueMutex;  // the queue between the loop's tear-down and an ending callback
    CinemoAutoPtr<ICinemoEventQueue> mEventQueue;
    std::unique_ptr<CCinemoCarLife> mCarLife;

    std::mutex mRequestMutex;  // a request against the end of the previous session
    bool mRequestPending = false;  // a request made during a tear-down
    stSessionInfo_t mPendingRequest{};
};
