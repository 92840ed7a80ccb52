#pragma once
// The daemon's communicator.

#include <gio/gio.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <list>
#include <vector>

#include "common/ClientRequests.h"
#include "common/DeviceRecord.h"
#include "common/Technology.h"
#include "tarq/communicator/QlmClientInfo.h"
#include "tarq/runtime/event/EvtDoneType.h"
#include "tarq/runtime/event/QlmEvent.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/runtime/monitor/EventLoopControl.h"
#include "tarq/procedure/QlmRequestTypes.h"
#include "tarq/util/QlmUtil.h"
#include "tarq/util/VoskMedium.h"

class QlmCommunicatorStubImpl;
class QlmSyncher;

// The daemon's communicator: the event loop of the main thread (THREAD_COMMUNICATOR) and the
// "gMainLoop" thread, whose GLib main loop owns the daemon's bus name on the system bus.
// Systemd learns that the daemon is ready once the name is owned.
//
// On the main thread it keeps the registry of clients, routes every outgoing message to the
// clients it concerns through the stub, and runs the confirmation of list notices with the
// syncher. The registry is touched on the main thread only.
class QlmCommunicator {
public:
    explicit QlmCommunicator(std::shared_ptr<QlmCommunicatorStubImpl> _stub);
    virtual ~QlmCommunicator();

    QlmCommunicator(const QlmCommunicator&) = delete;
    QlmCommunicator& operator=(const QlmCommunicator&) = delete;

    // Starts the "gMainLoop" thread, or stops a running one so that it restarts; sets the
    // prepared flag in every case.
    bool registerDBusService_l();
    // The main thread's event loop; returns when the prepared flag is false or an exception
    // ended it.
    void handleEvent_l();

    static void setPreparedState(bool _state);
    static bool getPreparedState(std::string _caller);

    // The bus name that the daemon owns (TARQ_DBUS_NAME, default "com.zorv.qlm_communicator").
    static const std::string& getBusName();

    // Opens the process's system-bus connection on a short-lived thread of its own, so that its
    // set-up runs beside the rest of start-up; the name request of the "gMainLoop" thread then
    // takes up the same connection (QlmCommunicatorBusConnection.cpp). Called once at start-up,
    // by the main thread once it blocks SIGTERM (the threads it starts inherit the mask).
    static void connectBusAhead();

    // Lets the stub go. The stub outlives its communicator, so that a device-id query still
    // running can finish, and stays until a successor communicator takes over with a stub of its
    // own; the daemon keeps it until the process ends (it ends without static destructors). An
    // owner that ends its use of the communicator for good (a test that made it) calls this once
    // the communicator is deleted and its "gMainLoop" thread has ended, so that the stub and the
    // IPC frame threads it may run end before what they use: at static destruction they would
    // run on objects already gone. The stub waits here for a query still under way.
    static void releaseStub();

    // Hands an operation mode (OPMODE_NORMAL, OPMODE_RECONNECT) to "PolicyMgr".
    void sendEventOpModeToPolicyManager_l(OP_MODE_e _mode);

    static DltContext COMM;

private:
    EVT_DONE_TYPE_e worker(QlmEvent* _pEvent);
    void handleMsgGrpGeneral_l(QlmEvent* _pEvent);

    // ---- Client registry (QlmCommunicatorRegistry.cpp) ----
    bool processMessageRegisterMe_l(QlmEvent* _pEvent);
    // True when the client may take the single record (a core or the Bluetooth client).
    bool takeSingleRecord_l(QlmClientInfo& _record, const std::shared_ptr<ClientId>& _clientId,
                            const std::string& _name, CLIENT_TYPE_e _type);
    // Appends an application or media client unless the same (sender, name) is registered.
    bool appendClient_l(std::vector<QlmClientInfo>& _list, const std::shared_ptr<ClientId>& _clientId,
                        const std::string& _name, CLIENT_TYPE_e _type);
    bool isSenderOnBus_l(const std::string& _senderId);
    void processMessageClientVanished_l(QlmEvent* _pEvent);
    void notifyPolicyManagerOfAppRegistered_l();
    void notifyPolicyManagerOfMediaClientRegistered_l();
    bool checkCoreWithTechnology_l(QlmClientInfo& _core, TECHNOLOGY_e eTechnology, CLIENT_TYPE_e eClientType);
    // The single core record of a client kind (201 to 205); null for another kind.
    QlmClientInfo* coreOfType_l(int _clientType);

    // ---- Outgoing routing (QlmCommunicatorRouting.cpp) ----
    void handleMsgGrpApp_l(QlmEvent* _pEvent);
    void handleMsgGrpCore_l(QlmEvent* _pEvent);
    void handleMsgGrpBT_l(QlmEvent* _pEvent);
    void handleMsgGrpVorsk_l(QlmEvent* _pEvent);
    void handleMsgGrpMedia_l(QlmEvent* _pEvent);
    void handleMsgGrpMedium_l(QlmEvent* _pEvent);
    bool processMessageRequestDoneToApp_l(QlmEvent* _pEvent);
    bool processMessageTechActiveInfo_l(QlmEvent* _pEvent);
    bool processMessageTechActiveInfoOne_l(QlmEvent* _pEvent);
    bool processMessageCheckFuncOpModeDoneToApp_l(QlmEvent* _pEvent);
    bool processMessageActionToCore_l(QlmEvent* _pEvent);
    bool processMessageActionToCoreWireless_l(QlmEvent* _pEvent);
    bool processMessageNoticeToCore_l(QlmEvent* _pEvent);
    bool processMessageCheckCapability_l(QlmEvent* _pEvent);
    bool processMessageRequestDoneToCore_l(QlmEvent* _pEvent);
    bool processMessageNoticeLinkLossToCore_l(QlmEvent* _pEvent);
    bool processMessageActionToBT_l(QlmEvent* _pEvent, bool _forQVT);
    bool processMessageNoticeToBT_l(QlmEvent* _pEvent);
    bool processMessageActionToVorsk_l(QlmEvent* _pEvent);
    bool processMessageMediaToClient_l(QlmEvent* _pEvent);
    bool processMessageSessionStateNoticeToMedia_l(QlmEvent* _pEvent);
    bool processMessageActionToMedia_l(QlmEvent* _pEvent);
    void processMessageMediumCheck_l(QlmEvent* _pEvent, QlmClientInfo& _client, VOSK_MEDIUM_e _medium);
    // The core of a client kind for messages 206 and 207; false (logged) when it cannot be used.
    bool coreOfRequest_l(int _clientType, QlmClientInfo& _core);
    // Asks the policy manager for one reconnection of the device when its core is missing.
    void requestReconnectOnce_l(const std::string& _deviceId, int _technology);

    // ---- List notices and confirmation (QlmCommunicatorNotice.cpp) ----
    bool processMessageNoticeToApp_l(QlmEvent* _pEvent);
    // A notice to the application clients as the policy manager posted it.
    struct AppNotice {
        int notice = 0;
        std::string info1;
        std::string info2;
        std::shared_ptr<std::list<DEVICE>> devices;
        int technology = TECH_MAX;
        bool onlyNew = false;
    };
    void sendNoticeToApps_l(AppNotice& _notice);
    // A list notice that comes while the clients have not all answered the one before waits
    // here, the newest of each kind in place of an older one, instead of the list's writer.
    void holdListNotice_l(AppNotice&& _notice);
    // Sends the list notices held, one round at a time, once no round runs.
    void sendHeldListNotices_l();
    bool sendKnownToNewClients_l(VOSK_NOTICE_e _notice, std::list<DEVICE>* _deviceList, const std::string& _info1);
    // Tells an application client the syncher erased that it is no longer registered
    // (UNREGISTERED_CLIENT), so that it registers again.
    void tellUnregistered_l(const QlmClientInfo& _client);
    bool processMessageInformFromApp_l(QlmEvent* _pEvent);
    bool gMainLoopStart_l();
    void setGMainLoopStartNotiFunc_l();
    void notifyGMainLoopStart_l();
    static bool run_l(QlmCommunicator* _instance);
    static void exitLoop_l(const std::string& _caller);
    // The system-bus connection for the name request, with its reference: the one opened
    // ahead, or GIO's shared one, whose set-up is waited for (or done) on the calling thread;
    // nullptr when none could be set up.
    static GDBusConnection* connectionForName_l();
    // Asks for the bus name on `_connection` (its reference is taken over), or, without one,
    // through GIO's own connection set-up, which reports the failure; the owner id.
    static guint ownBusName_l(QlmCommunicator* _instance, GDBusConnection* _connection);
    // The connection opened ahead, with its reference, or nullptr when it is not ready; the
    // connecting thread no longer keeps it.
    static GDBusConnection* takeBusAhead_l();
    // Gives up the bus-name request of a D-Bus thread whose loop has ended.
    static void giveUpBusName_l(guint _ownerId);
    static void setGMainLoopStarted_l(bool _state);
    static bool getGMainLoopStarted_l();
    static void onDBusAcquired_l(GDBusConnection* _connection, const gchar* _name, gpointer _userData);
    static void onDbusNameAcquired_l(GDBusConnection* _connection, const gchar* _name, gpointer _userData);
    static void onDBusNameLost_l(GDBusConnection* _connection, const gchar* _name, gpointer _userData);
    static void notifyReady_l();
    static std::string tag(const char* _method);

    // The registry: application and media clients in registration order, one record per core
    // kind and for the Bluetooth client; the WLAN and USB records are never registered.
    std::vector<QlmClientInfo> mAppList;
    // Application clients the syncher erased (three list notices unconfirmed, as through a bus
    // stall), until they register again or leave the bus: a request one of them sent before it
    // heard so is still answered to it.
    std::vector<QlmClientInfo> mErasedAppList;
    std::vector<QlmClientInfo> mMediaClientList;
    QlmClientInfo mCoreCarPlay;
    QlmClientInfo mCoreAndroidAuto;
    QlmClientInfo mCoreMirrorLink;
    QlmClientInfo mCoreCarLife;
    QlmClientInfo mCoreHiCar;
    QlmClientInfo mBTClient;
    QlmClientInfo mWLANClient;
    QlmClientInfo mUSBClient;

    QlmUtilEvent mUtilEvent;
    QlmSyncher* mQlmSyncher = nullptr;
    // List notices held behind the running confirmation round, in the order they came.
    std::deque<AppNotice> mHeldListNotices;
    // The running D-Bus thread under the key "GDBUS_THREAD"; used on the main thread only.
    std::unordered_map<std::string, uint64_t> mThreadMap;
    // A D-Bus thread was stopped for re-registration and has not been followed by its successor
    // yet; used on the main thread only.
    bool mGMainLoopRestarting = false;

    // Guards the "gMainLoop" thread's start and stop (mainLoop, mGMainLoopStarting,
    // mGMainLoopStopRequested): taken by the communicator's thread that starts and stops the D-Bus
    // thread and by the D-Bus thread as its loop begins.
    static std::mutex mGMainLoopMutex;
    // The prepared flag and the main thread's event handler.
    static EventLoopControl mEventLoop;
    static GMainLoop* mainLoop;
    static std::shared_ptr<QlmCommunicatorStubImpl> mStub;
    static std::atomic<guint> mOwnerDBusId;
    static bool mGMainLoopStarted;
    // A "gMainLoop" thread has been started but has not begun its loop yet, and whether it was
    // asked to stop meanwhile; then it ends without running a loop.
    static bool mGMainLoopStarting;
    static bool mGMainLoopStopRequested;
    static std::function<void()> mGMainLoopStartNotiFunc;
    // Guards mGMainLoopStartNotiFunc: set and cleared by the communicator's thread, called under it
    // by the D-Bus thread once its loop runs.
    static std::mutex mMutexForNotiFunc;
    static QlmUtil mUtil;
    static std::atomic<bool> mDBusServiceNameAcquired;
    // Systemd is told "READY=1" once, when the name is first owned.
    static std::atomic<bool> mReadyNotified;
};
