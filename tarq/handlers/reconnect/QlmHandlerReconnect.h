#pragma once
// The handler of "PolicyMgr" through which all reconnect work passes.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "common/Technology.h"
#include "common/VoskResult.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/runtime/event/EvtDoneType.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/event/ReconnectSuspension.h"
#include "tarq/util/QlmReconnectInfo.h"

// The handler of "PolicyMgr" through which all reconnect work passes: it admits each reconnect
// action (forwards it to "ReconnectMgr", retries it a second later, parks it in the policy
// thread's suspended queue or drops it), continues or ends the reconnection at each end of a
// pass, hands the answer of a connect request to the waiting reconnector, and suspends and
// resumes the reconnection with its 60-second guard and the answer to the user interface.
// The wake-up slots towards the reconnect side are ReconnectorWakeUps.
// One instance, owned by the procedure; every operation runs on "PolicyMgr" inside the
// known-device-list lock, except the guard's expiry, which runs on the timer's signal thread.
class QlmHandlerReconnect : public QlmHandler {
public:
    explicit QlmHandlerReconnect(QlmEventHandler* _eventHandler);
    ~QlmHandlerReconnect() override;

    EVT_DONE_TYPE_e handleActionToReconnector(QlmReconnectInfo& _info);
    void handleReconnectDone(const QlmReconnectInfo& _info);
    void handleRequestDoneToReconnector(const VOSK_RESULT_e& _result, uint32_t _sequence);
    // Whether the telephony and audio slots of the known list are all taken.
    bool checkMaxDeviceSlotIsFull();
    EVT_DONE_TYPE_e handleReconnectSuspend(const ReconnectSuspension& _suspension);
    // True while the suspended queue holds events.
    bool checkSuspendedReconnectItem();

    // Expiry of the suspend guard; runs on the timer's signal thread.
    static void timeOutCallback(int _signum);

    static constexpr int kSuspendGuardMs = 60000;
    static constexpr int kSuspendGuardSignal = 42;
    // The suspend request of the user interface (APP_REQUEST_e 7).
    static constexpr int kSuspendRequest = 7;

    static DltContext TARQ_HANDLER_RECONNECT;

private:
    // 701 for a single-device action, else 700.
    static int reconnectMessageOf(const QlmReconnectInfo& _info);
    bool sendEventToReconnectManager_l(const QlmReconnectInfo& _info);
    bool checkNeedToAbandon_l(const QlmReconnectInfo& _info);
    EVT_DONE_TYPE_e handleReconnectBySppInReconnectMode(QlmReconnectInfo& _info);
    EVT_DONE_TYPE_e checkAndRearrangeOnSuspended_l(const QlmReconnectInfo& _info);
    EVT_DONE_TYPE_e checkAndRearrangeOnReconnectMode_l(const QlmReconnectInfo& _info);
    // Walks a snapshot of the queue; the caller serialises against moves.
    bool findNotSuspendedReconnectEvent_l(QlmEventQueue& _eventQueue, RECONNECT_TYPE_e _recType,
                                          const QlmReconnectInfo* _pTarget);
    // Posts a suspend of the running reconnection to this thread; forced also ends it for good.
    EVT_DONE_TYPE_e suspendRunningReconnection_l(bool _forceFinish);
    void reconnectFromAppDone_l(VOSK_RESULT_e _result, std::string _deviceId, TECHNOLOGY_e _technology);
    void handleReconnectFail_l(std::string _deviceId, TECHNOLOGY_e _technology);
    void checkAndSendMediaNotice_l();
    void resetLinklossRetryDeviceList_l(std::string _deviceId);
    bool onReconnectDoneOneByTurnOnInUI_l();
    void setFromTurnOnInBT_l(bool _state);
    bool getFromTurnOnInBT_l();
    void setCallbackOnSuspendTimeout_l();
    void finishReconnect_l();
    void runFinalSteps_l(const QlmReconnectInfo& _info, bool _released);

    // Suspension.
    void checkReconnectSuspendDone_l(bool _hmiRequest, bool _suspended);
    bool sendReconnectSuspendDone_l(VOSK_RESULT_e _result);
    void enqueueToSuspendedQueue_l(const QlmReconnectInfo& _info);
    // Moves events from src to the back of dest in their order; only reconnect actions when
    // _isReconnectEventOnly. Answers the number moved.
    size_t moveQueueAndNotify_l(QlmEventQueue& _src, QlmEventQueue& _dest, bool _isReconnectEventOnly);
    void discardSuspendedQueue_l();
    void suspendAllReconnectEvent_l();
    void setTimerOnReconnectSuspend_l();
    void incSuspendTryCount_l();
    void decSuspendTryCount_l();
    static void resetSuspendTryCount_l();
    static bool checkSuspendIsOngoing_l();
    void setSuspendReleasedAlreadyBeforeSuspended_l(bool _mode);
    bool getSuspendReleasedAlreadyBeforeSuspended_l();

    QlmEventHandler* mEventHandler;
    QlmUtilEvent mUtilEvent;
    bool mFromTurnOnInBT = false;
    bool mSuspendReleasedAlreadyBeforeSuspended = false;

    static std::function<bool(VOSK_RESULT_e)> mCbOnReconnectSuspendTimeout;
    // Suspends that told a running reconnection to stop and whose end has not been seen.
    static unsigned char mSuspendTryCount;
    // The awaited suspend was asked by the user interface, which is owed an answer.
    static bool mSuspendAnswerOwed;
    // Guards the two above and the answer slot: the guard's expiry runs on another thread.
    static std::mutex mMutexForSuspendState;
};
