#pragma once

#include <memory>
#include <string>

#include "tarq/runtime/event/EvtDoneType.h"
#include "tarq/runtime/event/QlmEvent.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/runtime/monitor/EventLoopControl.h"
#include "tarq/util/QlmUtil.h"

class QlmCommunicatorStubImpl;

// Owner of the "PolicyMgr" thread. Built on that thread, it registers the thread's event
// handler, starts the "ReconnectMgr" thread and, once the reconnect manager is prepared,
// reports itself prepared; run() is then the thread's event loop. Every event that reaches
// the thread is handed on by its message group.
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

    static DltContext VOSK_PM;

private:
    void handler_l();
    EVT_DONE_TYPE_e worker(QlmEvent* _pEvent);
    void handleMsgGrpGeneral_l(QlmEvent* _pEvent);
    bool prepareReconnectManager_l();
    static void qlm_thread_reconnect_manager_main_l();
    static std::string tag(const char* _method);

    QlmUtil mUtil;
    QlmUtilEvent mUtilEvent;

    static std::shared_ptr<QlmCommunicatorStubImpl> mStub;
    // The prepared flag and the thread's event handler.
    static EventLoopControl mEventLoop;
};
