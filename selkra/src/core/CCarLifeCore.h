#pragma once

#include "platform/mediasdk/carlife/CinemoCarLife.h"
#include "selkra/src/core/CCarLifeSession.h"
#include "selkra/src/core/CCinemoCarLife.h"
#include "selkra/src/core/CCinemoCarLifeBT.h"
#include "selkra/src/core/CCinemoCarLifeInput.h"
#include "selkra/src/core/CCinemoCarLifeNavi.h"
#include "selkra/src/core/CarLifeCallbackTarget.h"
#include "selkra/src/core/CarLifeEngineOwner.h"
#include "selkra/src/core/CarLifeSessionControl.h"
#include "selkra/src/utils/ConditionalVariable.h"
#include "selkra/src/utils/Lock.h"
#include "selkra/src/utils/Thread.h"
#include "selkra/src/utils/Timer.h"

#include <atomic>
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
    void finalize();

    // CarLifeSessionControl
    void reqConnect(const stSessionInfo_t* info) override;
    void stopCarLifeSession() override { stopSession(); }
    int getConnState() const override;
    int getDeviceType() const override;
    void sendTouchEvent(int x, int y, int action) override;
    void sendMultiTouchEvent(int x1, int y1, int x2, int y2, int action) override;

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

    // CarLifeCallbackTarget: the session, its modules, the begin and end of a session.
    CCarLifeSession* session() override { return mSession.get(); }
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
    // reports; they only log until the service's media, screen and voice handling is built.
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

    void setSurfaceID(int id) { mSurfaceId = id; }
    int getSurfaceID() const { return mSurfaceId.load(); }
    bool isSessionReady() const { return mSessionReady.load(); }

    // The picture's place in its window from event 49 (the picture's rectangle, then the
    // window's), kept in the input module to convert touches.
    static void placePicture(const CinemoEvent& event, CCinemoCarLifeInput& input);

    static void SetLogCallback(void* context, const CinemoLogItem& item);
    static int CinemoLogFormat(char* buffer, int size, const CinemoLogItem& item);
    static void timeOutCallback(int);

    static Timer m_objTimer;
    static timer_t m_tTimerForCarLifeAppInstallationCheck;

private:
    CCarLifeCore() = default;

    bool initCinemoCarLife();
    void listenCinemoEvent();
    void shutdownCinemoCarLife();
    void waitForDisconnect();
    void notifyDisconnected();
    // A request that came while the previous session was torn down starts now; under
    // mRequestMutex.
    void startPendingRequest();
    void beginRequest(const stSessionInfo_t& info);
    // Makes the Bluetooth, input and navigation modules and gives each its engine interface.
    bool initModules();
    void shutdownModules();

    std::recursive_mutex mModuleMutex;  // guards the three modules' lifetime
    std::unique_ptr<CCinemoCarLifeBT> mBluetooth;
    std::unique_ptr<CCinemoCarLifeInput> mInput;
    std::unique_ptr<CCinemoCarLifeNavi> mNavi;
    std::unique_ptr<CCarLifeSession> mSession;
    Lock mSessionLock;
    Lock mConnectionLock;
    ConditionalVariable mConnectionSignal;
    bool mWakePending = false;  // under mConnectionLock
    std::atomic<bool> mSessionReady{false};
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mVideoInitialised{false};
    std::atomic<bool> mSpeechActive{false};
    std::atomic<bool> mStopRequested{false};
    std::atomic<int> mSurfaceId{kNoSurface};
    std::atomic<int> mWindowWidth{1355};
    std::atomic<int> mWindowHeight{666};
    std::atomic<int> mMicState{0};
    std::atomic<int> mPendingNaviState{-1};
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
