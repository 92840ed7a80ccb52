#pragma once

#include <pthread.h>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "common/ClientType.h"
#include "tarq/runtime/event/EvtDoneType.h"
#include "tarq/runtime/event/QlmEvent.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/runtime/monitor/EventLoopControl.h"
#include "tarq/util/QlmReconnectInfo.h"
#include "tarq/util/QlmUtil.h"

// Owner of the "ReconnectMgr" thread. Built on that thread, it registers the thread's event
// handler, publishes its operations to the other threads through QlmUtil's slots, reports
// itself prepared, and runs the thread's event loop.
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
    void setReliabilityOnClient(CLIENT_TYPE_e _client, bool _mode);
    void setReconnectEnableSignal(bool _mode);
    bool getReconnectEnableSignal();
    void setReconnectStartSignal(bool _mode);
    bool getReconnectStartSignal();
    void setReconnectObject(const QlmReconnectInfo& _info);
    bool getReconnectObject(QlmReconnectInfo& _info);
    void setReconnectInfo(RECONNECT_INFO_e _type, unsigned int _value);
    unsigned int getReconnectInfo(RECONNECT_INFO_e _type);

    // The prepared flag keeps the loop running; false also stops the event handler.
    static void setPreparedState(bool _state);
    static bool getPreparedState(std::string _caller);

    static DltContext QLM_RECONNECT_MANAGER;

private:
    void handler_l();
    EVT_DONE_TYPE_e worker(QlmEvent* _pEvent);
    void handleMsgGrpGeneral_l(QlmEvent* _pEvent);
    void registerFunctionsForExternalUse_l();
    // QlmUtil's slots keep what they were given for the whole process (a slot setter refuses
    // an empty function), while this object goes when its thread's loop ends. So the slots
    // reach the object only through here: the operation runs on the published instance, or,
    // once it is gone, only an error line is written and the slot answers false or 0.
    static void callPublished(const char* _operation, const std::function<void(QlmReconnectManager&)>& _call);
    // A stored readiness (of a client or of the USB scan) and the condition that its wait
    // sleeps on; null members for a client type without a readiness flag.
    struct ClientReadiness {
        bool* flag;
        const char* name;
        pthread_cond_t* cond;
    };
    ClientReadiness getClientReadiness(CLIENT_TYPE_e _client);
    // Stores a readiness under mMutexForReliableInfo (a repeated value is only warned) and
    // wakes the wait on its condition.
    void storeReadiness(const char* _method, const ClientReadiness& _readiness, bool _mode);
    // Every condition of the pre-condition waits, for their set-up and tear-down.
    std::array<pthread_cond_t*, 11> waitConditions();
    static std::string tag(const char* _method);

    QlmUtil mUtil;
    QlmUtilEvent mUtilEvent;
    QlmReconnectInfo mReconnectInfo;
    std::mutex mMutexForReliableInfo;
    std::mutex mMutexForEnableSignal;
    std::mutex mMutexForStartSignal;
    std::mutex mMutexForReconnectInfo;

    // Conditions of the waits for the reconnect pre-conditions (all on mMutexForWait, all on
    // the monotonic clock): the USB scan and each core and application client.
    pthread_condattr_t mCondAttr;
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

    // The prepared flag and the thread's event handler.
    static EventLoopControl mEventLoop;
    // The instance that QlmUtil's slots reach; null before it registers and after it is gone.
    static QlmReconnectManager* smPublished;
    static std::shared_mutex mMutexForPublished;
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
