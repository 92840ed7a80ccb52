// The daemon's communicator.
#include "tarq/communicator/QlmCommunicator.h"

#include <system_error>
#include <thread>

#include "common/NamedThread.h"
#include "common/Settings.h"
#include "platform/plumex/plumex.h"
#include "tarq/communicator/QlmCommunicatorStubImpl.h"
#include "tarq/communicator/QlmSyncher.h"
#include "common/SystemdNotify.h"
#include "tarq/runtime/event/EventGeneral.h"
#include "tarq/runtime/event/EventMisc.h"
#include "tarq/runtime/monitor/QlmThreadMonitor.h"
#include "tarq/util/device/QlmConfigUsbPort.h"

DltContext QlmCommunicator::COMM;
std::mutex QlmCommunicator::mGMainLoopMutex;
EventLoopControl QlmCommunicator::mEventLoop({&COMM, "[COMM]", "QlmCommunicator",
                                              "getPreparedState() is false! QlmCommunicator exit!", DLT_LOG_INFO});
GMainLoop* QlmCommunicator::mainLoop = nullptr;
std::shared_ptr<QlmCommunicatorStubImpl> QlmCommunicator::mStub;
std::atomic<guint> QlmCommunicator::mOwnerDBusId{0};
bool QlmCommunicator::mGMainLoopStarted = false;
bool QlmCommunicator::mGMainLoopStarting = false;
bool QlmCommunicator::mGMainLoopStopRequested = false;
std::function<void()> QlmCommunicator::mGMainLoopStartNotiFunc;
std::mutex QlmCommunicator::mMutexForNotiFunc;
QlmUtil QlmCommunicator::mUtil;
std::atomic<bool> QlmCommunicator::mDBusServiceNameAcquired{false};
std::atomic<bool> QlmCommunicator::mReadyNotified{false};

namespace {

using vosk::kErr;
using vosk::kWarn;
constexpr const char* kThreadKey = "GDBUS_THREAD";
// Trace values of the daemon's start and ready lines.
constexpr int kReadyTraceLevel = 128;
constexpr int kReadyTraceChannel = 3584;
constexpr int kReadyTraceSubchannel = 1792;

// Quits the loop from inside its own iteration: a quit that came before the thread entered
// g_main_loop_run would be lost, while a source waits until the loop runs.
void quitLoopFromItsContext(GMainLoop* _loop)
{
    GSource* source = g_idle_source_new();
    g_source_set_callback(
        source,
        [](gpointer _data) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(_data));
            return G_SOURCE_REMOVE;
        },
        g_main_loop_ref(_loop), reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
    g_source_attach(source, g_main_loop_get_context(_loop));
    g_source_unref(source);
}

} // namespace

std::string QlmCommunicator::tag(const char* _method)
{
    return std::string("[COMM][") + _method + "] ";
}

const std::string& QlmCommunicator::getBusName()
{
    // Read once and kept until the process is gone: the D-Bus thread may still use it while
    // the process ends.
    static const std::string* const name =
        new std::string(zorv::setting("TARQ_DBUS_NAME", "com.zorv.qlm_communicator"));
    return *name;
}

QlmCommunicator::QlmCommunicator(std::shared_ptr<QlmCommunicatorStubImpl> _stub)
{
    vosk::VoskLogWrapper::instance(true)->registerContext(COMM, "COMM", "vosk_communicator");
    // The context that QlmConfig's port helpers write to.
    vosk::VoskLogWrapper::instance(true)->registerContext(QlmConfig::QLM_CONFIG, "CONF", "tarq_config");
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "constructor");

    mQlmSyncher = QlmSyncher::getInstance();
    if (mQlmSyncher == nullptr) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "(mQlmSyncher == nullptr) is true!");
        return;
    }
    QlmEventHandler* handler = mEventLoop.getEventHandler([this](QlmEvent* _pEvent) { return worker(_pEvent); });
    if (!mUtilEvent.setEnvForEventTransfer(THREAD_COMMUNICATOR, handler)) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "setEnvForEventTransfer() failed ! ");
        return;
    }
    mStub = std::move(_stub);
    mQlmSyncher->setErasedClientCallback([this](const QlmClientInfo& _client) { tellUnregistered_l(_client); });
    setGMainLoopStartNotiFunc_l();

    zq_log_print(__FILE__, "QlmCommunicator", __LINE__, kReadyTraceLevel, kReadyTraceChannel, kReadyTraceSubchannel,
                 "TARQ ready\n");
    vosk::VoskLogWrapper::instance(true)->placeMarker("[Startup] TARQ ready");
    // Systemd hears "READY=1" only once the bus name is owned (onDbusNameAcquired_l), so that
    // its dependents start against a daemon that answers on the bus.
    QlmThreadMonitor::getInstance()->notifyThreadId(THREAD_COMMUNICATOR, static_cast<int>(mUtil.getThreadId()));
}

QlmCommunicator::~QlmCommunicator()
{
    TARQ_LOG(COMM, DLT_LOG_INFO, "destructor");
    {
        // The D-Bus thread must not reach this object once its loop has been stopped.
        std::lock_guard<std::mutex> lock(mMutexForNotiFunc);
        mGMainLoopStartNotiFunc = nullptr;
    }
    exitLoop_l("~QlmCommunicator");
    if (!mEventLoop.withdrawEventHandler(mUtilEvent, THREAD_COMMUNICATOR)) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "clearEnvForEventTransfer() failed!");
    }
    const guint ownerId = mOwnerDBusId.exchange(0);
    TARQ_LOG(COMM, DLT_LOG_INFO, "g_bus_unown_name - mOwnerDBusId:", ownerId);
    if (ownerId != 0) {
        g_bus_unown_name(ownerId);
    }
    vosk::VoskLogWrapper::instance(true)->unregisterContext(COMM);
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QlmConfig::QLM_CONFIG);
}

void QlmCommunicator::releaseStub()
{
    TARQ_LOG(COMM, DLT_LOG_INFO, "");
    mStub.reset();
}

void QlmCommunicator::handleEvent_l()
{
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "");
    mEventLoop.runLoop(__func__);
}

EVT_DONE_TYPE_e QlmCommunicator::worker(QlmEvent* _pEvent)
{
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "");
    if (_pEvent == nullptr) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "pEvent == nullptr");
        return EVT_DONE_INVALID;
    }
    const int group = _pEvent->getMessageGroup();
    switch (group) {
    case MSG_GRP_GENERAL:
        handleMsgGrpGeneral_l(_pEvent);
        break;
    case MSG_GRP_APP:
        handleMsgGrpApp_l(_pEvent);
        break;
    case MSG_GRP_CORE:
        handleMsgGrpCore_l(_pEvent);
        break;
    case MSG_GRP_BT:
        handleMsgGrpBT_l(_pEvent);
        break;
    case MSG_GRP_USB_SERVICE:
        handleMsgGrpVorsk_l(_pEvent);
        break;
    case MSG_GRP_MEDIA:
        handleMsgGrpMedia_l(_pEvent);
        break;
    case MSG_GRP_MEDIUM:
        handleMsgGrpMedium_l(_pEvent);
        break;
    default:
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "Unexpected message group. msgGrp:", group);
        break;
    }
    // A message whose addressee is missing is dropped, never retried.
    return EVT_DONE_OK;
}

void QlmCommunicator::handleMsgGrpGeneral_l(QlmEvent* _pEvent)
{
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "");
    const int message = _pEvent->getMessage();
    switch (message) {
    case 0:
        processMessageRegisterMe_l(_pEvent);
        break;
    case 1:
        QlmThreadMonitor::getInstance()->sendAliveThread(THREAD_COMMUNICATOR);
        break;
    case 2:
        if (!registerDBusService_l()) {
            TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "registerDBusService_l() failed!");
        }
        break;
    case 3:
        if (!gMainLoopStart_l()) {
            TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "gMainLoopStart_l() failed!");
        }
        break;
    case 4:
        processMessageClientVanished_l(_pEvent);
        break;
    default:
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "Unexpected message. message:", message);
        break;
    }
}

bool QlmCommunicator::registerDBusService_l()
{
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "");
    bool result = false;
    try {
        const auto it = mThreadMap.find(kThreadKey);
        if (mGMainLoopRestarting) {
            // A request that came while the stopped thread's successor is on its way: a second
            // thread would only contend with it for the name.
            TARQ_LOG(COMM, DLT_LOG_INFO, "GDBUS_THREAD thread is being restarted already");
            result = true;
        } else if (it != mThreadMap.end()) {
            TARQ_LOG(COMM, DLT_LOG_INFO, "it->second : ", static_cast<unsigned long>(it->second));
            // The stopped thread asks for its successor as its last act.
            exitLoop_l("registerDBusService_l");
            mThreadMap.erase(it);
            mGMainLoopRestarting = true;
            TARQ_LOG(COMM, DLT_LOG_INFO, "GDBUS_THREAD thread is removed for recovery");
            result = true;
        } else {
            result = gMainLoopStart_l();
        }
    } catch (const std::system_error& ex) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "std::system_error execption occur! ",
                 std::string(ex.what()));
        result = false;
    }
    setPreparedState(true);
    return result;
}

bool QlmCommunicator::gMainLoopStart_l()
{
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "");
    mGMainLoopRestarting = false;
    try {
        std::lock_guard<std::mutex> lock(mGMainLoopMutex);
        std::thread gdbusThread = zorv::startNamedThread("gMainLoop", [this] { run_l(this); });
        mGMainLoopStarting = true;
        mGMainLoopStopRequested = false;
        const auto handle = static_cast<uint64_t>(gdbusThread.native_handle());
        mThreadMap[kThreadKey] = handle;
        TARQ_LOG(COMM, DLT_LOG_DEBUG, "gdbusThread.native_handle : ", static_cast<unsigned long>(handle));
        gdbusThread.detach();
    } catch (const std::system_error& ex) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "std::system_error execption occur! ",
                 std::string(ex.what()));
        return false;
    }
    return true;
}

bool QlmCommunicator::run_l(QlmCommunicator* _instance)
{
    if (_instance == nullptr) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "instance is nullptr! Return!");
        return false;
    }
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "Start mainLoop thread TID:", mUtil.getThreadId());
    // Before the loop's lock: a stop asked for meanwhile must not wait for the bus's handshake.
    GDBusConnection* connection = connectionForName_l();
    GMainLoop* loop = nullptr;
    guint ownerId = 0;
    {
        std::lock_guard<std::mutex> lock(mGMainLoopMutex);
        mGMainLoopStarting = false;
        if (!mGMainLoopStopRequested) {
            loop = g_main_loop_new(nullptr, FALSE);
        }
        mGMainLoopStopRequested = false;
        if (loop != nullptr) {
            mainLoop = loop;
            ownerId = ownBusName_l(_instance, connection);
            connection = nullptr;
            mOwnerDBusId = ownerId;
            setGMainLoopStarted_l(true);
            // Our own reference keeps the loop alive while it runs; exitLoop_l drops the other.
            g_main_loop_ref(loop);
        }
    }
    if (connection != nullptr) {
        g_object_unref(connection);
    }
    // A thread asked to stop before its loop began ends here as if its loop had been quit.
    if (loop != nullptr) {
        g_main_loop_run(loop);
        g_main_loop_unref(loop);
    }
    // A stop that was asked for (the communicator no longer prepared, or already gone) quits
    // the loop on purpose; only a loop that ends by itself is a fault.
    const bool stopping = !getPreparedState(__func__);
    if (stopping) {
        TARQ_LOG(COMM, DLT_LOG_INFO, "g_main_loop_run() exited!");
    } else {
        TARQ_LOG(COMM, DLT_LOG_WARN, kWarn, "g_main_loop_run() exited!");
    }
    giveUpBusName_l(ownerId);

    std::lock_guard<std::mutex> lock(mMutexForNotiFunc);
    if (!mGMainLoopStartNotiFunc) {
        if (stopping) {
            TARQ_LOG(COMM, DLT_LOG_INFO, "mGMainLoopStartNotiFunc is nullptr!");
        } else {
            TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "mGMainLoopStartNotiFunc is nullptr!");
        }
        return false;
    }
    mGMainLoopStartNotiFunc();
    return true;
}

void QlmCommunicator::giveUpBusName_l(guint _ownerId)
{
    // A request left open would hold the name against its successor's request on the same
    // connection, which the bus then answers as "already owner": GIO reports that as lost.
    // Only this thread's own request is given up, and only if no one (the name-lost handling,
    // the destructor) has done so already.
    guint expected = _ownerId;
    if (_ownerId == 0 || !mOwnerDBusId.compare_exchange_strong(expected, 0)) {
        return;
    }
    TARQ_LOG(COMM, DLT_LOG_INFO, "g_bus_unown_name - mOwnerDBusId:", _ownerId);
    g_bus_unown_name(_ownerId);
    mDBusServiceNameAcquired = false;
    mUtil.setDBusServiceRegistered(false);
}

void QlmCommunicator::exitLoop_l(const std::string& _caller)
{
    std::lock_guard<std::mutex> lock(mGMainLoopMutex);
    TARQ_LOG(COMM, DLT_LOG_INFO, "[S]_caller:", _caller);
    if (getGMainLoopStarted_l()) {
        quitLoopFromItsContext(mainLoop);
        g_main_loop_unref(mainLoop);
        mainLoop = nullptr;
        setGMainLoopStarted_l(false);
    } else if (mGMainLoopStarting) {
        mGMainLoopStopRequested = true;
    } else {
        TARQ_LOG(COMM, DLT_LOG_INFO, "mGMainLoopStarted is false already!");
    }
    TARQ_LOG(COMM, DLT_LOG_INFO, "[E]");
}

void QlmCommunicator::setGMainLoopStarted_l(bool _state)
{
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "_state:", _state);
    if (mGMainLoopStarted == _state) {
        TARQ_LOG(COMM, DLT_LOG_WARN, kWarn, "Duplicated setting!");
        return;
    }
    mGMainLoopStarted = _state;
}

bool QlmCommunicator::getGMainLoopStarted_l()
{
    TARQ_LOG(COMM, DLT_LOG_INFO, "mGMainLoopStarted:", mGMainLoopStarted);
    return mGMainLoopStarted;
}

void QlmCommunicator::setGMainLoopStartNotiFunc_l()
{
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "");
    std::lock_guard<std::mutex> lock(mMutexForNotiFunc);
    mGMainLoopStartNotiFunc = [this]() { notifyGMainLoopStart_l(); };
}

void QlmCommunicator::sendEventOpModeToPolicyManager_l(OP_MODE_e _mode)
{
    TARQ_LOG(COMM, DLT_LOG_INFO, "_mode:", static_cast<unsigned>(_mode));
    mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventOpModeToPolicyManager>(static_cast<int>(_mode)), false);
}

void QlmCommunicator::notifyGMainLoopStart_l()
{
    TARQ_LOG(COMM, DLT_LOG_INFO, "");
    mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR, std::make_unique<EventGMainLoopStart>(), false);
}

GDBusConnection* QlmCommunicator::connectionForName_l()
{
    GDBusConnection* early = takeBusAhead_l();
    if (early != nullptr) {
        return early;
    }
    // Not ready yet. GIO keeps one connection per bus type in a process: a set-up still under
    // way on "BusConnect" is finished there, and this call returns as it ends, woken by that
    // thread itself; one that has not begun (or a connection since closed) is set up here.
    // g_bus_own_name would do the same on a worker thread of its own and then hand the
    // connection to this thread through its loop: two more threads to wake, each waiting for
    // a turn on a busy processor.
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (connection == nullptr) {
        TARQ_LOG(COMM, DLT_LOG_WARN, kWarn, "g_bus_get_sync() failed: ",
                 error != nullptr ? error->message : "unknown error");
        g_clear_error(&error);
    }
    return connection;
}

guint QlmCommunicator::ownBusName_l(QlmCommunicator* _instance, GDBusConnection* _connection)
{
    const std::string name = getBusName();
    if (_connection == nullptr) {
        return g_bus_own_name(G_BUS_TYPE_SYSTEM, name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE, onDBusAcquired_l,
                              onDbusNameAcquired_l, onDBusNameLost_l, _instance, nullptr);
    }
    // On a connection that is set up, the name is asked for at once. The interface is exported
    // first, as the bus-acquired callback does, so that a client that sees the name finds the
    // methods.
    onDBusAcquired_l(_connection, name.c_str(), _instance);
    const guint ownerId = g_bus_own_name_on_connection(_connection, name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                                       onDbusNameAcquired_l, onDBusNameLost_l, _instance, nullptr);
    // The request holds the connection now.
    g_object_unref(_connection);
    return ownerId;
}

void QlmCommunicator::onDBusAcquired_l(GDBusConnection* _connection, const gchar* _name, gpointer _userData)
{
    TARQ_LOG(COMM, DLT_LOG_INFO, "Acquire DBus success. TID:", mUtil.getThreadId(),
             ". Try to prepare DBus.");
    // A closed bus connection must not end the daemon: the name is reported lost and the
    // thread monitor's re-registration brings it back on a new connection.
    g_dbus_connection_set_exit_on_close(_connection, FALSE);
    if (_userData == nullptr) {
        TARQ_LOG(COMM, DLT_LOG_WARN, kWarn, "instance is nullptr!");
        return;
    }
    mStub->prepareDbus(_connection, _name);
}

void QlmCommunicator::onDbusNameAcquired_l(GDBusConnection* _connection, const gchar* _name, gpointer _userData)
{
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "");
    if (_name == nullptr || _userData == nullptr || _connection == nullptr) {
        TARQ_LOG(COMM, DLT_LOG_INFO, "connection, name, user_data  nullptr:");
    }
    if (mDBusServiceNameAcquired) {
        TARQ_LOG(COMM, DLT_LOG_WARN, kWarn, "mDBusServiceNameAcquired is already registered");
    }
    mDBusServiceNameAcquired = true;
    mUtil.setDBusServiceRegistered(true);
    notifyReady_l();
}

void QlmCommunicator::onDBusNameLost_l(GDBusConnection* _connection, const gchar* _name, gpointer _userData)
{
    const guint ownerId = mOwnerDBusId.exchange(0);
    TARQ_LOG_START(COMM, DLT_LOG_INFO, "[COMM] ", "DBus name lost. TID:", mUtil.getThreadId(),
                   ". Try to unown name - mOwnerDBusId: ", ownerId);
    if (_name == nullptr || _userData == nullptr || _connection == nullptr) {
        TARQ_LOG(COMM, DLT_LOG_INFO, "connection, name, user_data  nullptr:");
    }
    // Give the request up so that the daemon does not queue for the name; the thread monitor
    // drives a new request through a restart of this thread.
    if (ownerId != 0) {
        g_bus_unown_name(ownerId);
    }
    mDBusServiceNameAcquired = false;
    mUtil.setDBusServiceRegistered(false);
}

void QlmCommunicator::notifyReady_l()
{
    if (mReadyNotified.exchange(true)) {
        return;
    }
    const int result = zorv::notifySystemd("READY=1");
    TARQ_LOG(COMM, DLT_LOG_INFO, "[ENTRY] sd_notify result : ", result);
}

void QlmCommunicator::setPreparedState(bool _state)
{
    mEventLoop.setPreparedState(_state);
}

bool QlmCommunicator::getPreparedState(std::string _caller)
{
    return mEventLoop.getPreparedState(_caller);
}
