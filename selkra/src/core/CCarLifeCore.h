#pragma once

#include "platform/mediasdk/carlife/CinemoCarLife.h"
#include "selkra/src/core/CCarLifeSession.h"
#include "selkra/src/core/CCinemoCarLife.h"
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
class CCarLifeCore : public Thread, public CarLifeSessionControl, public CarLifeEngineOwner {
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
    void* engineCallbackContext() override { return this; }

    void notifyConnection();
    // True when woken (also by a wake-up that came while nobody waited), false on time-out.
    bool waitForConnection(unsigned int ms);

    void onBeginCarLifeSession();
    void onEndCarLifeSession();
    void notifyConnectionResult();
    void OnDeviceInfo(const char* os, const char* btAddress);

    void setSurfaceID(int id) { mSurfaceId = id; }
    int getSurfaceID() const { return mSurfaceId.load(); }
    bool isSessionReady() const { return mSessionReady.load(); }
    CCarLifeSession* session() { return mSession.get(); }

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
    // A request that came while the previous session was torn down starts now.
    void startPendingRequest();
    void beginRequest(const stSessionInfo_t& info);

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

    CinemoAutoPtr<ICinemoConfig> mConfig;
    CinemoAutoPtr<ICinemoLogger> mLogger;
    std::mutex mQueueMutex;  // the queue between the loop's tear-down and an ending callback
    CinemoAutoPtr<ICinemoEventQueue> mEventQueue;
    std::unique_ptr<CCinemoCarLife> mCarLife;

    std::mutex mRequestMutex;
    bool mRequestPending = false;  // a request made during a tear-down
    stSessionInfo_t mPendingRequest{};
    std::string mPhoneBtAddress;  // under mRequestMutex
};
