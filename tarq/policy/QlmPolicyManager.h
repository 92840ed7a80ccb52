#pragma once
// Owner of the "PolicyMgr" thread.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/VoskRequest.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/runtime/event/EvtDoneType.h"
#include "tarq/runtime/event/QlmEvent.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/runtime/monitor/EventLoopControl.h"
#include "tarq/util/QlmUtil.h"

class QlmCommunicatorStubImpl;
class QlmProcedure;

// Built on its thread, it registers the thread's event handler, creates the procedure,
// starts the "ReconnectMgr" thread and, once the reconnect manager is prepared, reports
// itself prepared; run() is then the thread's event loop. Every event that reaches the
// thread runs alone under the known-device-list lock and is handed on by its message group
// to the procedure, the controller or the thread monitor.
class QlmPolicyManager {
public:
    explicit QlmPolicyManager(std::shared_ptr<QlmCommunicatorStubImpl> _stub);
    virtual ~QlmPolicyManager();

    QlmPolicyManager(const QlmPolicyManager&) = delete;
    QlmPolicyManager& operator=(const QlmPolicyManager&) = delete;

    // The thread's event loop; always answers false once the loop has ended.
    bool run();

    // The prepared flag keeps the loop running; false also stops the event handler.
    static void setPreparedState(bool _state);
    static bool getPreparedState(std::string _caller);

    // The verdict on one event; the thread's event handler calls it for each event.
    EVT_DONE_TYPE_e worker(QlmEvent* _pEvent);
    // The thread's event handler (null before the first policy manager is built); its queues
    // can be looked at while the loop does not run.
    static QlmEventHandler* getEventHandler();

    // Is told of every event the worker has handled, with its verdict, on "PolicyMgr" while
    // the known-device-list lock is held: the scenario harness records the reconnect actions
    // through it. Empty in the daemon.
    using EventTap = std::function<void(QlmEvent&, EVT_DONE_TYPE_e)>;
    static void setEventTap(EventTap _tap);

    // How often one event may be answered "retry" because the request list is busy before it
    // is given up (answered with a failure where someone waits for it).
    static constexpr unsigned kMaxBusyRetries = 30;

    static DltContext VOSK_PM;

    // "[PM][<method>] ", the start of the policy manager's lines.
    static std::string tag(const char* _method);

private:
    void handler_l();
    EVT_DONE_TYPE_e dispatch_l(QlmEvent* _pEvent);
    EVT_DONE_TYPE_e boundBusyRetries_l(QlmEvent* _pEvent, EVT_DONE_TYPE_e _verdict);
    void giveUpBusyEvent_l(QlmEvent* _pEvent);
    void handleMsgGrpGeneral_l(QlmEvent* _pEvent);
    EVT_DONE_TYPE_e handleMsgGrpApp_l(QlmEvent* _pEvent);
    void handleMsgGrpCore_l(QlmEvent* _pEvent);
    void handleMsgGrpBT_l(QlmEvent* _pEvent);
    void handleMsgGrpWiFi_l(QlmEvent* _pEvent);
    void handleMsgGrpQvt_l(QlmEvent* _pEvent);
    EVT_DONE_TYPE_e handleMsgGrpVorsk_l(QlmEvent* _pEvent);
    EVT_DONE_TYPE_e handleMsgGrpReconnect_l(QlmEvent* _pEvent);
    EVT_DONE_TYPE_e handleMsgGrpController_l(QlmEvent* _pEvent);
    EVT_DONE_TYPE_e handleMsgGrpMedia_l(QlmEvent* _pEvent);
    void handleMsgGrpMedium_l(QlmEvent* _pEvent);
    void handleMsgGrpTimer_l(QlmEvent* _pEvent);
    EVT_DONE_TYPE_e handleMsgGrpMisc_l(QlmEvent* _pEvent);
    EVT_DONE_TYPE_e handleControlMode_l(QlmEvent* _pEvent);
    void handleUsbScanNotice_l(DEV_DETECT_e _notice);
    bool prepareReconnectManager_l();
    static void qlm_thread_reconnect_manager_main_l();

    QlmUtil mUtil;
    QlmUtilEvent mUtilEvent;
    QlmHandlerList mHdlrList;
    QlmProcedure* mQlmProcedure = nullptr;
    // Busy retries so far of the events waiting in the retry queue.
    std::map<const QlmEvent*, unsigned> mBusyRetries;

    static std::shared_ptr<QlmCommunicatorStubImpl> mStub;
    // The prepared flag and the thread's event handler.
    static EventLoopControl mEventLoop;
    static std::atomic<QlmEventHandler*> smEventHandler;
    // Guards mEventTap: set by the test harness's thread, called under it by the policy manager's
    // thread after each event.
    static std::mutex mEventTapMutex;
    static EventTap mEventTap;
};
