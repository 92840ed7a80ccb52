#pragma once

// The one object through which the framework and the plug-in reach the receiver's shared state.

#include "libpavane/Sources/Core/CarPlayHUProperty.h"
#include "libpavane/Sources/Core/CarPlayListeners.h"
#include "libpavane/Sources/Core/CarPlayModes.h"
#include "libpavane/Sources/Core/CarPlayStreamTypes.h"
#include "libpavane/Sources/Core/LogUtils.h"
#include "libpavane/Sources/Core/MediaFrameworkPlugin.h"
#include "platform/airplay/AirPlayReceiver.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class CarPlayControlClientImp;

// The one object through which the framework and the media plug-in reach the shared state of
// the CarPlay receiver: plug-in controls, configuration, listeners, the AirPlay handles, the
// wireless controllers, the current and initial modes, the screen-setup watchdog and the gate
// that holds commands back at the start of a session. Every accessor is safe from any thread.
//
// Locks, in the order they may nest: a controller object's own lock, then the controller lock;
// the session lock, then the modes lock. The state lock guards the remaining fields and is
// never held while anything else is called.
class CarPlayContextManager {
public:
    // Creates the manager on the first call: loads the media plug-in, routes the framework's
    // logging into the trace service and asks the plug-in for its controls.
    static std::shared_ptr<CarPlayContextManager> getInstance();
    ~CarPlayContextManager();
    CarPlayContextManager(const CarPlayContextManager&) = delete;
    CarPlayContextManager& operator=(const CarPlayContextManager&) = delete;

    // ---- AirPlay handles (stored without a reference; readers hand out retained ones) ----
    void setAirPlayServer(AirPlayReceiverServerRef server);
    AirPlayReceiverServerRef getAirPlayServer();
    // Also arms (with a session) or releases (without) the command gate.
    void setAirPlaySession(AirPlayReceiverSessionRef session);
    AirPlayReceiverSessionRef getAirPlaySession();
    AirPlayReceiverSessionRef getAirPlaySessionNoRetain();
    // Releases a retained session on the session's own queue.
    void releaseAirPlaySessionNullSafe(AirPlayReceiverSessionRef session);
    void setCarPlayControlClient(CarPlayControlClientRef client);
    CarPlayControlClientRef getCarPlayControlClient();

    // ---- Controllers, keyed by Bluetooth MAC address ----
    bool addUpdateController(std::shared_ptr<CarPlayControlClientImp> controller);
    std::shared_ptr<CarPlayControlClientImp> findController(const std::string& btId);
    std::shared_ptr<CarPlayControlClientImp> removeController(const std::string& btId, const CarPlayController* handle);
    void clearControlClientMap();
    void setInConnectController(std::shared_ptr<CarPlayControlClientImp> controller);
    std::shared_ptr<CarPlayControlClientImp> getInConnectController();
    OSStatus releaseInConnectController();
    void setInSessionController(std::shared_ptr<CarPlayControlClientImp> controller);
    std::shared_ptr<CarPlayControlClientImp> getInSessionController();
    OSStatus releaseInSessionController();
    int isInSessionCtrlClientWireless();

    // ---- Modes ----
    AirPlayModeState getModeState();
    // The phone's mode update: drives the screen-setup watchdog and counts towards the gate.
    void setModeState(const AirPlayModeState& state);
    void resetModeState();
    // Copies; the borrow-ID pointers refer to texts that the manager keeps for its lifetime.
    AirPlayModeChanges getInitialModesRaw();
    AirPlayModeChanges getBorrowModesRaw();
    void setInitialModesRaw(const AirPlayModeChanges& modes);
    void setBorrowModesRaw(const AirPlayModeChanges& modes);
    OSStatus updateScreenInitialModes(const CarPlayResourceChanges& changes);
    OSStatus updateMainAudioInitialModes(const CarPlayResourceChanges& changes);
    OSStatus updateAppStateInitialModes(const CarPlayModeChanges& changes);
    std::string getScreenBorrowId();
    void setScreenBorrowId(const std::string& id);
    std::string getAudioBorrowId();
    void setAudioBorrowId(const std::string& id);
    uint32_t getScreenBorrowCount();
    void setScreenBorrowCount(uint32_t count);
    uint32_t getMainAudioBorrowCount();
    void setMainAudioBorrowCount(uint32_t count);

    // ---- Screen-setup watchdog: 2 seconds for the screen stream once the phone took the screen ----
    OSStatus startScreenSetupTimer();
    void cancelScreenSetupTimer();
    static void screenSetupTimeoutCallback(void* context);

    // ---- Command gate ----
    void setModesChangedCount(bool sessionPresent);
    // Holds a command until the phone's first two mode updates of the session, for at most
    // 1 second per call and not beyond 3 seconds after the session appeared.
    void waitReadyToSend();

    // ---- Plain accessors ----
    MediaFrameworkPlugin& getMediaFrameworkPlugin() { return *mMediaFrameworkPlugin; }
    // Never empty: an empty control is replaced by the base control.
    std::shared_ptr<PlatformAudioControl> getAudioControl();
    void setAudioControl(std::shared_ptr<PlatformAudioControl> control);
    std::shared_ptr<PlatformScreenControl> getScreenControl();
    void setScreenControl(std::shared_ptr<PlatformScreenControl> control);
    std::shared_ptr<ILogUtils> getLogUtils();
    void setLogUtils(std::shared_ptr<ILogUtils> utils);
    std::shared_ptr<CarPlayHUProperty> getHUProperty();
    void setHUProperty(std::shared_ptr<CarPlayHUProperty> property);
    std::shared_ptr<ICarPlayCommandListener> getCommandListener();
    void setCommandListener(std::shared_ptr<ICarPlayCommandListener> listener);
    std::shared_ptr<ICarPlaySessionListener> getSessionListener();
    void setSessionListener(std::shared_ptr<ICarPlaySessionListener> listener);
    std::shared_ptr<ICarPlayAudioStreamListener> getAudioStreamListener();
    void setAudioStreamListener(std::shared_ptr<ICarPlayAudioStreamListener> listener);
    std::shared_ptr<ICarPlayScreenStreamListener> getScreenStreamListener();
    void setScreenStreamListener(std::shared_ptr<ICarPlayScreenStreamListener> listener);
    std::string getClientModel();
    void setClientModel(const std::string& model);
    bool isWirelessSession() const { return mWirelessSession.load(); }
    void setWirelessSession(bool wireless) { mWirelessSession.store(wireless); }
    bool isAudioMicMuted() const { return mAudioMicMuted.load(); }
    void setAudioMicMute(bool muted) { mAudioMicMuted.store(muted); }
    bool isSaveCapturedFrameBufferOnce() const { return mSaveCapturedFrameBufferOnce.load(); }
    void setSaveCapturedFrameBufferOnce(bool once) { mSaveCapturedFrameBufferOnce.store(once); }
    // Asks for the next captured frame buffer to be saved once.
    void requestCapturedFrameBufferSave()
    {
        std::lock_guard<std::mutex> lock(mBufferFrameMutex);
        mSaveCapturedFrameBufferOnce.store(true);
    }
    CarPlayStreamType getPendingRespStreamType() const { return mPendingRespStreamType.load(); }
    // Whether the host posted the held stream's device as ready (or not allowed); the waiting
    // side re-checks it, so that neither a spurious wake-up nor an early post is lost.
    bool isPendingRespAnswered() const { return mPendingRespReady.load(); }

    // The setup response a started stream holds back until the host answers, with its lock
    // held for the accessor's life: the stream-start handshake holds and waits, the host's
    // ready and not-allowed posts answer.
    class PendingResponse {
    public:
        explicit PendingResponse(CarPlayContextManager& manager)
            : mManager(manager), mLock(manager.mPendingRespMutex)
        {
        }
        CarPlayStreamType streamType() const { return mManager.mPendingRespStreamType.load(); }
        bool answered() const { return mManager.mPendingRespReady.load(); }
        // Holds `type` back, not yet answered; kCarPlayStreamType_Invalid holds none.
        void hold(CarPlayStreamType type)
        {
            mManager.mPendingRespStreamType.store(type);
            mManager.mPendingRespReady.store(false);
        }
        // Marks the held stream answered and wakes its waiter.
        void answer()
        {
            mManager.mPendingRespReady.store(true);
            mManager.mPendingRespCond.notify_one();
        }
        // For the waiter: the condition the answer is signalled on, and the held lock.
        std::condition_variable& condition() { return mManager.mPendingRespCond; }
        std::unique_lock<std::mutex>& lock() { return mLock; }

    private:
        CarPlayContextManager& mManager;
        std::unique_lock<std::mutex> mLock;
    };
    PendingResponse pendingResponse() { return PendingResponse(*this); }
    bool isReleaseScreenStopPending() const { return mReleaseScreenStopPending.load(); }
    void setReleaseScreenStopPending(bool pending) { mReleaseScreenStopPending.store(pending); }
    bool isPendingScreenStop() const { return mPendingScreenStop.load(); }
    void setPendingScreenStop(bool pending) { mPendingScreenStop.store(pending); }

private:
    CarPlayContextManager();

    // One resource's share of the initial-mode fold (screen or main audio).
    struct ResourceSlots {
        AirPlayResourceChange AirPlayModeChanges::*resource;
        int32_t AirPlayModeState::*entity;
        uint32_t CarPlayContextManager::*borrowCount;
        const std::string* CarPlayContextManager::*borrowId;
        const char* operation;
        const char* emptyIdFormat;
    };
    OSStatus updateResourceInitialModes(const CarPlayResourceChanges& changes, const ResourceSlots& slots);
    // A lasting copy of `text` (the state lock is held).
    const std::string* keepText(const std::string& text);

    static std::shared_ptr<CarPlayContextManager> sInstance;
    static std::once_flag sOnceFlag;

    // Destroyed last, after everything the plug-in made.
    std::unique_ptr<MediaFrameworkPlugin> mMediaFrameworkPlugin;

    // State lock: controls, log utilities, configuration, listeners, modes, client model. Taken
    // by the host's thread that configures and by the receiver's server and session callbacks
    // that read; a leaf: listeners are copied out and called without it.
    std::mutex mStateMutex;
    std::shared_ptr<PlatformAudioControl> mAudioControl;
    std::shared_ptr<PlatformScreenControl> mScreenControl;
    std::shared_ptr<ILogUtils> mLogUtils;
    AirPlayModeChanges mInitialModesRaw{};
    AirPlayModeChanges mBorrowModesRaw{};
    // Every borrow-ID text the manager was given, kept so that pointers to it never dangle.
    std::set<std::string> mBorrowIdTexts;
    const std::string* mScreenBorrowId;
    const std::string* mAudioBorrowId;
    uint32_t mScreenBorrowCount = 0;
    uint32_t mMainAudioBorrowCount = 0;
    AirPlayModeState mModeState{};
    int32_t mPrevScreenEntity = 0;
    std::shared_ptr<CarPlayHUProperty> mHUProperty;
    std::string mClientModel;
    std::shared_ptr<ICarPlayCommandListener> mCommandListener;
    std::shared_ptr<ICarPlaySessionListener> mSessionListener;
    std::shared_ptr<ICarPlayAudioStreamListener> mAudioStreamListener;
    std::shared_ptr<ICarPlayScreenStreamListener> mScreenStreamListener;

    // Guards the controller map and the connecting and in-session controllers: taken by the
    // receiver's browse and session callbacks and by the host's thread; a leaf.
    std::mutex mControllerMutex;
    std::map<std::string, std::shared_ptr<CarPlayControlClientImp>> mControllers;
    std::shared_ptr<CarPlayControlClientImp> mInConnectController;
    std::shared_ptr<CarPlayControlClientImp> mInSessionController;

    // Guards mAirPlayServer: set by the thread that starts and stops the receiver, read
    // (retained) by any thread that needs the server; a leaf.
    std::mutex mServerMutex;
    AirPlayReceiverServerRef mAirPlayServer = nullptr;
    // Guards mAirPlaySession and mScreenSetupTimer: the session callbacks set and clear them,
    // the host's commands and the timer read them (retained); a leaf.
    std::mutex mSessionMutex;
    AirPlayReceiverSessionRef mAirPlaySession = nullptr;
    DispatchTimerRef mScreenSetupTimer = nullptr;
    // Guards mCarPlayControlClient: set as the receiver starts and stops, read (retained) by
    // the host's commands; a leaf.
    std::mutex mControlClientMutex;
    CarPlayControlClientRef mCarPlayControlClient = nullptr;

    // Guards the pending setup response below (through PendingResponse): the stream-start
    // callback holds and waits on mPendingRespCond, the host's thread answers; the host's
    // listener is called without it.
    std::mutex mPendingRespMutex;
    std::condition_variable mPendingRespCond;
    std::atomic<CarPlayStreamType> mPendingRespStreamType{kCarPlayStreamType_Invalid};
    std::atomic<bool> mPendingRespReady{false};
    std::atomic<bool> mReleaseScreenStopPending{false};
    std::atomic<bool> mPendingScreenStop{false};
    std::atomic<bool> mSaveCapturedFrameBufferOnce{false};
    // Serialises the host's requests to save the next captured frame buffer; a leaf.
    std::mutex mBufferFrameMutex;
    std::atomic<bool> mAudioMicMuted{false};
    std::atomic<bool> mWirelessSession{false};

    // Command gate: guards the fields below. The host's commands wait on mModesCond under it,
    // the session's modes-changed callback counts and wakes them; a leaf.
    std::mutex mModesMutex;
    std::condition_variable mModesCond;
    bool mWaitingModesChanged = false;
    uint32_t mModesChangedCount = 0;
    uint64_t mSessionStartMs = 0;
};
