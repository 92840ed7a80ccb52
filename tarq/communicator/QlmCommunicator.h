#pragma once

#include <gio/gio.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "tarq/runtime/event/EvtDoneType.h"
#include "tarq/runtime/event/QlmEvent.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/runtime/monitor/EventLoopControl.h"
#include "tarq/util/QlmUtil.h"

class QlmCommunicatorStubImpl;
class QlmSyncher;

// The daemon's communicator: the event loop of the main thread (THREAD_COMMUNICATOR) and the
// "gMainLoop" thread, whose GLib main loop owns the daemon's bus name on the system bus.
// Systemd learns that the daemon is ready once the name is owned.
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

    static DltContext COMM;

private:
    EVT_DONE_TYPE_e worker(QlmEvent* _pEvent);
    void handleMsgGrpGeneral_l(QlmEvent* _pEvent);
    bool gMainLoopStart_l();
    void setGMainLoopStartNotiFunc_l();
    void notifyGMainLoopStart_l();
    static bool run_l(QlmCommunicator* _instance);
    static void exitLoop_l(const std::string& _caller);
    // Gives up the bus-name request of a D-Bus thread whose loop has ended.
    static void giveUpBusName_l(guint _ownerId);
    static void setGMainLoopStarted_l(bool _state);
    static bool getGMainLoopStarted_l();
    static void onDBusAcquired_l(GDBusConnection* _connection, const gchar* _name, gpointer _userData);
    static void onDbusNameAcquired_l(GDBusConnection* _connection, const gchar* _name, gpointer _userData);
    static void onDBusNameLost_l(GDBusConnection* _connection, const gchar* _name, gpointer _userData);
    static void notifyReady_l();
    static std::string tag(const char* _method);

    QlmUtilEvent mUtilEvent;
    QlmSyncher* mQlmSyncher = nullptr;
    // The running D-Bus thread under the key "GDBUS_THREAD"; used on the main thread only.
    std::unordered_map<std::string, uint64_t> mThreadMap;
    // A D-Bus thread was stopped for re-registration and has not been followed by its successor
    // yet; used on the main thread only.
    bool mGMainLoopRestarting = false;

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
    static std::mutex mMutexForNotiFunc;
    static QlmUtil mUtil;
    static std::atomic<bool> mDBusServiceNameAcquired;
    // Systemd is told "READY=1" once, when the name is first owned.
    static std::atomic<bool> mReadyNotified;
};
