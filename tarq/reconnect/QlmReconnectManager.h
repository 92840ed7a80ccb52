#pragma once
// Owner of the "ReconnectMgr" thread.

#include <pthread.h>

#include <array>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "common/ClientType.h"
#include "common/Technology.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/reconnect/ReconnectAttempt.h"
#include "tarq/runtime/event/EvtDoneType.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/event/QlmEvent.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/runtime/monitor/EventLoopControl.h"
#include "tarq/util/QlmReconnectInfo.h"
#include "tarq/util/QlmUtil.h"
#include "tarq/util/device/QlmUtilDevice.h"

class QlmHandlerSwitch;
class QlmReconnector;

// One entry of the link-loss list: a device whose Bluetooth link was lost, and the number of
// link-loss passes that have included it.
struct BT_LINKLOSS_DEV {
    std::string mDeviceId;
    int mTryCount = 0;
};

// Built on its thread, it registers the thread's event handler, publishes its operations to
// the other threads through QlmUtil's slots, reports itself prepared, and runs the thread's
// event loop. Each reconnect action (700 or 701) runs to its end on this thread, as one pass
// over the known devices, one link-loss pass, one wireless retry or one single-device attempt,
// and ends with exactly one end report (702) to "PolicyMgr". A pass blocks this thread, never
// "PolicyMgr": the known-list mutex is taken per lookup only, never across a connect request or
// a wait, since "PolicyMgr" answers under it.
class QlmReconnectManager {
public:
    QlmReconnectManager();
    virtual ~QlmReconnectManager();

    QlmReconnectManager(const QlmReconnectManager&) = delete;
    QlmReconnectManager& operator=(const QlmReconnectManager&) = delete;

    // The thread's event loop; answers false once the loop has ended.
    bool run();

    // Operations published to the other threads (thread-safe).
    void setReliabilityOnUSB(bool _mode);
    bool getReliabilityOnUSB();
    void setReliabilityOnClient(CLIENT_TYPE_e _client, bool _mode);
    bool getReliabilityOnClient(CLIENT_TYPE_e _type);
    void setReconnectEnableSignal(bool _mode);
    bool getReconnectEnableSignal();
    void setReconnectStartSignal(bool _mode);
    bool getReconnectStartSignal();
    void setReconnectObject(const QlmReconnectInfo& _info);
    bool getReconnectObject(QlmReconnectInfo& _info);
    void setReconnectInfo(RECONNECT_INFO_e _type, unsigned int _value);
    unsigned int getReconnectInfo(RECONNECT_INFO_e _type);
    // Ends the rest between two wireless retries, from any thread.
    void wakeupLinkLossTryRest();
    // Ends the client wait in progress, from any thread.
    void wakeupWaitForClient_l();

    // The prepared flag keeps the loop running; false also stops the event handler and ends
    // the pass's waits.
    static void setPreparedState(bool _state);
    static bool getPreparedState(std::string _caller);

    static DltContext QLM_RECONNECT_MANAGER;

    // Passes of one reconnection, and tries of one link-loss device.
    static constexpr uint32_t RECONNECT_TRY_CNT = 3;
    // Bounds of the waits, in seconds.
    static constexpr int kClientWaitSec = 180;
    static constexpr int kScanWaitSec = 60;
    static constexpr int kWirelessRetryRestSec = 8;
    // Wireless retries of one action.
    static constexpr int kWirelessRetriesOnDisconnect = 10;
    static constexpr int kWirelessRetriesOnConnectFailed = 1;

private:
    // ---- Thread, dispatch and end report ----
    void handler_l();
    EVT_DONE_TYPE_e worker(QlmEvent* _pEvent);
    void handleMsgGrpGeneral_l(QlmEvent* _pEvent);
    EVT_DONE_TYPE_e handleMsgGrpReconnect_l(QlmEvent* _pEvent);
    EVT_DONE_TYPE_e executeActionForReconnector_l(QlmEvent* _pEvent);
    EVT_DONE_TYPE_e executeActionForReconnectorOnce_l(QlmEvent* _pEvent);
    // Copies the action's record into _info and into the manager's record; false for an
    // event that carries none.
    bool takeActionRecord_l(QlmEvent* _pEvent, QlmReconnectInfo& _info);
    unsigned int runSingleDeviceAttempt_l(const QlmReconnectInfo& _info, bool& _alreadyConnected);
    bool checkTryAgainCondition_l(RECONNECT_ACTION_e _action);
    bool checkTryAgainConditionOnStart_l(RECONNECT_ACTION_e _action);
    void removeActionFromList_l(RECONNECT_ACTION_e _action);
    // How an item ends: whether the reconnection stops with it (its stop condition met) or goes
    // on, and whether it reconnected.
    enum class ReconnectEnd : bool { GoesOn, Stops };
    enum class ReconnectResult : bool { Failed, Succeeded };
    void sendReconnectDone_l(QlmReconnectInfo& _info, ReconnectEnd _end, ReconnectResult _result);
    void sendReconnectDone_l(ReconnectEnd _end, ReconnectResult _result);
    void setReconnectInfo_l(QlmReconnectInfo& _info, RECONNECT_INFO_e _type, unsigned int _value);
    bool checkReconnectEnable_l();
    bool checkReconnectSuspend_l();
    void registerFunctionsForExternalUse_l();
    // QlmUtil's slots keep what they were given for the whole process (a slot setter refuses
    // an empty function), while this object goes when its thread's loop ends. So the slots
    // reach the object only through here: the operation runs on the published instance, or,
    // once it is gone, only an error line is written and the slot answers false or 0.
    static void callPublished(const char* _operation, const std::function<void(QlmReconnectManager&)>& _call);
    // Wakes every wait of the published manager, its medium controllers and its reconnector.
    static void endWaitsInProgress();

    // ---- Pass over the known devices ----
    void reconnectLoop_l();
    bool prepare_l();
    bool initializeReconnList_l();
    void incReconnectTryCount_l();
    bool setReconnector_l(QlmReconnector* _reconnector);
    unsigned int startReconnectPontilo_l(std::string _deviceId, TECHNOLOGY_e _attemptedTechnology,
                                         const ProjectionAttempt& _attempt);
    unsigned int startReconnectBT_l(std::string _deviceId, TECHNOLOGY_e _technology, const BluetoothAttempt& _attempt);
    bool checkPontiloReconnectionCondition_l(std::string _deviceId, TECHNOLOGY_e& _technology);
    bool isTechnologyAvailable_l(std::string _deviceId, TECHNOLOGY_e _technology);
    bool checkNeedToReconnectBtAfterTryPontilo_l(std::string _deviceId, TECHNOLOGY_e _attemptedTechnology,
                                                 bool _resultOfPontilo);
    bool checkDeviceConnected_l(std::string _deviceId);
    bool checkReconnectStopCondition1st_l();
    bool checkReconnectStopCondition2nd_l(unsigned int _pos);
    bool isMaxTelephonyAndA2DPConnected_l();
    bool isPreviousConnectionDone_l();
    // One lookup on the known list under QlmUtil::mMutexForKnownDeviceList.
    template <typename Lookup>
    auto withKnownList(Lookup&& _lookup) -> decltype(_lookup(std::declval<QlmKnownDeviceList&>()))
    {
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        return _lookup(*mKnownDeviceList);
    }
    bool isDeviceKnown(const std::string& _deviceId);
    // Whether the known phone has a Bluetooth address: a phone known over USB or Wi-Fi only
    // (a wireless CarLife phone, say) has no Bluetooth side to reconnect.
    bool hasBluetoothAddress(const std::string& _deviceId);
    bool isTechInState(const std::string& _deviceId, TECHNOLOGY_e _technology, uint8_t _bits);

    // ---- Link-loss and wireless-retry loops ----
    void reconnectLoopOnBtLinkloss_l();
    bool prepareOnBtLinkloss_l();
    bool initializeBTLinkLossList_l();
    bool checkNewLinkLoss_l();
    void incReconnectTryCountOnBtLinkLoss_l();
    bool checkReconnectTryCountAndEmptyOnBtLinkLoss_l();
    void resetDisconnectReason_l();
    bool startReconnectBtLinkloss_l(std::string _deviceId);
    void reconnectLoopOnWirelessRetry_l(const QlmReconnectInfo& _info);
    bool prepareOnWirelessRetry_l(const QlmReconnectInfo& _info);

    // ---- Readiness waits ----
    // A stored readiness (of a client or of the USB scan) and the condition that its wait
    // sleeps on; null members for a client type without a readiness flag.
    struct ClientReadiness {
        bool* flag;
        const char* name;
        pthread_cond_t* cond;
    };
    ClientReadiness getClientReadiness(CLIENT_TYPE_e _client);
    // The delivered mark of a condition's wait, guarded by mMutexForWait.
    bool& markOf(const pthread_cond_t* _cond);
    // Clears the mark; called before the state whose change is awaited is read.
    void armWait_l(pthread_cond_t* _cond);
    // True when woken before the bound, also by a wake-up that came after armWait_l.
    bool waitOn_l(pthread_cond_t* _cond, int _seconds);
    // Stores a readiness under mMutexForReliableInfo (a repeated value is only warned) and
    // wakes the wait on its condition.
    // _repeatExpected: the same value again is the usual case (a second client of the type that
    // registers), written at debug; otherwise it is warned.
    void storeReadiness(const char* _method, const ClientReadiness& _readiness, bool _mode, bool _repeatExpected);
    bool readReadiness(CLIENT_TYPE_e _client);
    bool checkReliabilityOnUSB_l();
    bool waitForScanFinishedFromDetector_l();
    bool checkReliabilityOnClient_l(TECHNOLOGY_e _technology);
    // False for the user's one-device attempt, which is answered at once rather than after
    // the client wait (logged); true for every other attempt.
    bool mayWaitForClient_l(CLIENT_TYPE_e _type);
    bool waitForRegisterFinishedFromClient_l(CLIENT_TYPE_e _type);
    void setCondOnWaitForClient_l(pthread_cond_t* _cond);
    // Every condition of the manager's waits, for their set-up and tear-down.
    std::array<pthread_cond_t*, 12> waitConditions();
    static std::string tag(const char* _method);

    QlmKnownDeviceList* mKnownDeviceList = nullptr;
    std::unique_ptr<QlmReconnector> mReconnector;
    QlmHandlerSwitch* mHdlrSwitch = nullptr;
    int mMaxReconnectTryCount = kWirelessRetriesOnDisconnect;
    QlmUtil mUtil;
    QlmUtilEvent mUtilEvent;
    QlmUtilDevice mUtilDevice;
    QLM_MSG_REC_e mCurrentMsg = REC_MSG_RECONNECT_MAX;
    QlmReconnectInfo mReconnectInfo;
    std::list<std::string> mDevicesReconnList;
    std::list<BT_LINKLOSS_DEV> mBTLinkLossList;
    std::list<RECONNECT_ACTION_e> mActionList;
    // Guards the client and USB readiness flags: set by the communicator's and policy manager's
    // threads, read by the reconnect manager's thread; taken before mMutexForWait.
    std::mutex mMutexForReliableInfo;
    // Guards mReconnectEnableSignal: set and read through QlmUtil's slots by the threads that
    // change or ask it.
    std::mutex mMutexForEnableSignal;
    // Guards mReconnectStartSignal: set and read through QlmUtil's slots by the threads that
    // change or ask it.
    std::mutex mMutexForStartSignal;
    // Guards mReconnectInfo and the reconnect counters: taken by the policy manager's thread
    // through QlmUtil's slots and by the reconnect manager's thread.
    std::mutex mMutexForReconnectInfo;

    // Conditions of the manager's waits (all on mMutexForWait, all on the monotonic clock):
    // the USB scan, each core and application client, and the rest between wireless retries.
    pthread_condattr_t mCondAttr;
    // Guards the manager's waits, with the conditions below: the reconnect manager's thread waits
    // under it, the threads that report readiness wake it; taken after mMutexForReliableInfo.
    pthread_mutex_t mMutexForWait;
    pthread_cond_t mCondOnScanFinished;
    pthread_cond_t mCondOnCPCore;
    pthread_cond_t mCondOnAACore;
    pthread_cond_t mCondOnMLCore;
    pthread_cond_t mCondOnCLCore;
    pthread_cond_t mCondOnHCCore;
    pthread_cond_t mCondOnCPApp;
    pthread_cond_t mCondOnAAApp;
    pthread_cond_t mCondOnMLApp;
    pthread_cond_t mCondOnCLApp;
    pthread_cond_t mCondOnHCApp;
    pthread_cond_t mCondOnWirelessRetryRest;
    // One delivered mark per condition, in the order of waitConditions().
    std::array<bool, 12> mDeliveredMarks{};

    // The prepared flag and the thread's event handler.
    static EventLoopControl mEventLoop;
    // The instance that QlmUtil's slots reach; null before it registers and after it is gone.
    static QlmReconnectManager* smPublished;
    // Guards smPublished: exclusive as the manager registers and goes, shared for the threads that
    // reach it through QlmUtil's slots.
    static std::shared_mutex mMutexForPublished;
    // The condition of the client wait in progress; guarded by mMutexForWait.
    static pthread_cond_t* mpCondOnWaitForClient;
    static bool mReconnectEnableSignal;
    static bool mReconnectStartSignal;
    static bool mReliableInfoOnUSB;
    static bool mReliableInfoOnCP;
    static bool mReliableInfoOnAA;
    static bool mReliableInfoOnML;
    static bool mReliableInfoOnCL;
    static bool mReliableInfoOnHC;
    static bool mReliableInfoOnAppCP;
    static bool mReliableInfoOnAppAA;
    static bool mReliableInfoOnAppML;
    static bool mReliableInfoOnAppCL;
    static bool mReliableInfoOnAppHC;
};

// The reconnect manager while its thread runs; null before and after.
extern std::atomic<QlmReconnectManager*> gReconnectManager;
