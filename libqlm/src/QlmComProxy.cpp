// Base of the library's facades: everything that concerns the daemon's D-Bus service as such.
#include "QlmComProxy.h"

#include <cerrno>
#include <ctime>
#include <exception>
#include <fstream>
#include <set>

#include <dbus/dbus.h>
#include <gio/gio.h>
#include <sched.h>

#include "QlmAgent.h"
#include "QlmCallBackAgent.h"
#include "QlmLibUtil.h"
#include "libqlm/QlmCommunicatorProxyGenerated.h"
#include "libqlm/src/QlmLibLog.h"
#include "libqlm/src/RegisterBackoff.h"

using qlml::kErr;
using qlml::kWarn;
using qlml::libLog;

namespace {

DltContext QLMLIB;

constexpr const char kTag[] = "[QLML]";

// Guards the shared proxy, its count and every instance's mProxy.
std::mutex gProxyMutex;

// The living instances. Work that GLib dispatches later (name reports, registerMe replies,
// retries) finds its instance here or drops itself, and a destructor waits for such work of
// its instance that is running.
std::recursive_mutex gLiveMutex;
std::set<const QlmComProxy*>& liveInstances()
{
    static auto* const instances = new std::set<const QlmComProxy*>();
    return *instances;
}

void sleepMs(long ms)
{
    timespec pause {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

} // namespace

std::atomic<bool> QlmComProxy::mIsAppearedTARQService(false);
std::atomic<int> QlmComProxy::mSignalNoForAgent(-1);

class QLM_HIDDEN QlmComProxy::ImplQlmComProxy {
public:
    ImplQlmComProxy(const CLIENT_TYPE_e& type, QlmComProxy* owner)
        : mClientType(type), mpOwner(owner), mQlmCallBackAgent(nullptr), mIsLazyInitialized(false),
          mCancellable(g_cancellable_new())
    {
    }
    virtual ~ImplQlmComProxy() { g_object_unref(mCancellable); }

    std::string prefix() const { return kTag; }

    void setName(std::string name)
    {
        libLog(QLMLIB, DLT_LOG_INFO, prefix(), __func__, "_name:", name);
        mClientName = std::move(name);
    }

    bool openProxy();
    void unrefProxy();
    void registerMe();
    void scheduleRegisterRetry();
    bool checkDbusServiceRegistered(bool isSessionBus, std::string serviceName);
    static void registerMeAsyncCallback(GObject* source, GAsyncResult* result, gpointer userData);
    static gboolean onRegisterRetry(gpointer userData);

    std::string mClientName;
    CLIENT_TYPE_e mClientType;
    std::shared_ptr<QlmAgent> mAgent;
    QlmComProxy* mpOwner;
    QlmCallBackAgent* mQlmCallBackAgent;
    bool mIsLazyInitialized;
    // Cancelled when the instance goes, so a reply still on its way never reaches it.
    GCancellable* mCancellable;
    // Back-off of a registerMe that keeps failing; guarded by the owner's handshake mutex.
    qlml::RegisterBackoff mBackoff;
    guint mRetrySource = 0;
    // Whether this instance has registered since the daemon's name last appeared; guarded by the
    // owner's handshake mutex. One appearance may reach an instance twice: by the watch's report
    // and by prepareToCommunicateWithStub, which finds the name seen when the report came first.
    bool mHandshakeDone = false;

    static ComZorvQlm_communicator* mImplProxy;
    static int64_t mProxyRefCnt;
};

ComZorvQlm_communicator* QlmComProxy::ImplQlmComProxy::mImplProxy = nullptr;
int64_t QlmComProxy::ImplQlmComProxy::mProxyRefCnt = 0;

QlmComProxy::ProxyHold::~ProxyHold()
{
    if (mProxy != nullptr) {
        g_object_unref(mProxy);
    }
}

QlmComProxy::QlmComProxy(const CLIENT_TYPE_e& _clientType, const std::string& _clientName, QlmCallBackAgent* _cb)
    : mBusName("com.zorv.qlm_communicator"),
      mObjectPath("/com/zorv/qlm_communicator"),
      mServiceName("com.zorv.qlm_communicator"),
      mProxy(nullptr),
      mConnection(nullptr),
      mError(nullptr),
      mContext(nullptr),
      mLoop(nullptr),
      mImplQlmComProxy(new ImplQlmComProxy(_clientType, this)),
      mLoopStarted(false),
      mLoopQuit(false)
{
    vosk::VoskLogWrapper::instance(true)->registerApp("QLML", "qlm_library");
    vosk::VoskLogWrapper::instance(true)->registerContext(QLMLIB, "QLML", "qlm_library");
    libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__, "constructor _clientType:", static_cast<int>(_clientType),
           ", _clientName:", _clientName);
    mClientName = getAdjustedName_l(_clientName);
    mImplQlmComProxy->setName(mClientName);
    mImplQlmComProxy->mQlmCallBackAgent = _cb;
    {
        std::lock_guard<std::recursive_mutex> lock(gLiveMutex);
        liveInstances().insert(this);
    }
    // A fresh thread has no thread-default context: the loop runs the global default one, on
    // which the name watch, the subscriptions and the replies are dispatched.
    mContext = g_main_context_default();
    mLoop = g_main_loop_new(mContext, FALSE);
    mThread = std::make_unique<std::thread>(&QlmComProxy::runLoop, this);
}

QlmComProxy::~QlmComProxy()
{
    libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__, "destructor");
    leaveLiveInstances();
    g_cancellable_cancel(mImplQlmComProxy->mCancellable);
    bool hadProxy = false;
    {
        std::lock_guard<std::recursive_mutex> handshake(mHandshakeMutex);
        if (mImplQlmComProxy->mRetrySource != 0) {
            g_source_remove(mImplQlmComProxy->mRetrySource);
            mImplQlmComProxy->mRetrySource = 0;
        }
        std::lock_guard<std::mutex> lock(gProxyMutex);
        hadProxy = mProxy != nullptr;
        mProxy = nullptr;
    }
    stopLoop();
    if (hadProxy) {
        mImplQlmComProxy->unrefProxy();
    }
    if (mConnection != nullptr) {
        g_object_unref(mConnection);
        mConnection = nullptr;
    }
    if (mError != nullptr) {
        g_error_free(mError);
        mError = nullptr;
    }
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLMLIB);
    delete mImplQlmComProxy;
    mImplQlmComProxy = nullptr;
}

void QlmComProxy::leaveLiveInstances()
{
    // Waits for dispatched work of this instance that is running now.
    std::lock_guard<std::recursive_mutex> lock(gLiveMutex);
    liveInstances().erase(this);
}

bool QlmComProxy::runIfLive(const QlmComProxy* _instance, const std::function<void()>& _work)
{
    std::lock_guard<std::recursive_mutex> lock(gLiveMutex);
    if (liveInstances().count(_instance) == 0) {
        return false;
    }
    _work();
    return true;
}

void QlmComProxy::runLoop()
{
    libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__, "run Thread");
    {
        std::lock_guard<std::mutex> lock(mLoopMutex);
        if (mLoopQuit) {
            return;
        }
        mLoopStarted = true;
    }
    g_main_loop_run(mLoop);
}

void QlmComProxy::stopLoop()
{
    bool started = false;
    {
        std::lock_guard<std::mutex> lock(mLoopMutex);
        mLoopQuit = true;
        started = mLoopStarted;
    }
    if (started) {
        // A quit before the loop has begun to run would be undone by its start.
        while (!g_main_loop_is_running(mLoop)) {
            sched_yield();
        }
        g_main_loop_quit(mLoop);
    }
    if (mThread && mThread->joinable()) {
        mThread->join();
    }
    g_main_loop_unref(mLoop);
    mLoop = nullptr;
}

bool QlmComProxy::lazyInitialize()
{
    libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__, "Not implemented. Lazy initilize()");
    return true;
}

void QlmComProxy::onRegistered() {}

std::string QlmComProxy::getAdjustedName_l(const std::string& _clientName)
{
    libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__, "_clientName:", _clientName);
    std::string processName;
    try {
        processName = QlmLibUtil::getClientName();
    } catch (const std::exception& ex) {
        libLog(QLMLIB, DLT_LOG_ERROR, kTag, __func__, kErr, "Exception occurred! ex:", std::string(ex.what()));
        processName.clear();
    }
    std::string adjusted;
    if (!processName.empty() && _clientName.find(processName) == std::string::npos) {
        libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__, "_clientName does not contain processName!");
        adjusted = "[" + processName + "." + _clientName + "]";
    } else {
        adjusted = "[" + _clientName + "]";
    }
    libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__, "adjustedName:", adjusted);
    return adjusted;
}

bool QlmComProxy::prepareToCommunicateWithStub()
{
    libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__);
    const QlmComProxy* self = this;
    // The agent's reports reach this instance only while it lives.
    mImplQlmComProxy->mAgent = std::make_shared<QlmAgent>([self](bool appeared) {
        runIfLive(self, [&] { const_cast<QlmComProxy*>(self)->agentCallback(appeared); });
    });
    if (!mImplQlmComProxy->mAgent) {
        libLog(QLMLIB, DLT_LOG_ERROR, kTag, __func__, kErr, "Watching tarq service is failed !!!");
        return false;
    }
    libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__, "Watching tarq service");
    if (mIsAppearedTARQService.load()) {
        // Another facade has seen the daemon already; no new appearance report will come.
        std::lock_guard<std::recursive_mutex> lock(gLiveMutex);
        agentCallback(true);
    }
    return true;
}

void QlmComProxy::agentCallback(bool _appeared)
{
    libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__, "agentCallback is executed for recovery. Appeared : ",
           _appeared ? 1 : 0);
    if (_appeared) {
        handshake_l();
    } else {
        vanish_l();
    }
}

void QlmComProxy::handshake_l()
{
    std::lock_guard<std::recursive_mutex> handshake(mHandshakeMutex);
    if (mImplQlmComProxy->mHandshakeDone) {
        libLog(QLMLIB, DLT_LOG_DEBUG, kTag, "agentCallback", "Registered already since the name appeared");
        return;
    }
    libLog(QLMLIB, DLT_LOG_INFO, kTag, "agentCallback", "D-Bus service name is appeared.");
    mIsAppearedTARQService.store(true);
    if (!mImplQlmComProxy->mIsLazyInitialized) {
        mImplQlmComProxy->mIsLazyInitialized = lazyInitialize();
        if (!mImplQlmComProxy->mIsLazyInitialized) {
            libLog(QLMLIB, DLT_LOG_ERROR, kTag, "agentCallback", kErr, "Lazy initialize is in fail. Return !!!");
            return;
        }
    }
    if (!mImplQlmComProxy->checkDbusServiceRegistered(false, mServiceName)) {
        libLog(QLMLIB, DLT_LOG_ERROR, kTag, "agentCallback", kErr, "TARQ is NOT READY");
        return;
    }
    if (!mImplQlmComProxy->openProxy() || !subscribe()) {
        return;
    }
    // A new appearance starts the registration's back-off anew.
    mImplQlmComProxy->mBackoff.reset();
    if (mImplQlmComProxy->mRetrySource != 0) {
        g_source_remove(mImplQlmComProxy->mRetrySource);
        mImplQlmComProxy->mRetrySource = 0;
    }
    sleepMs(10);
    mImplQlmComProxy->mHandshakeDone = true;
    mImplQlmComProxy->registerMe();
}

void QlmComProxy::vanish_l()
{
    QlmCallBackAgent* callback = nullptr;
    {
        std::lock_guard<std::recursive_mutex> handshake(mHandshakeMutex);
        libLog(QLMLIB, DLT_LOG_INFO, kTag, "agentCallback", "D-Bus service name is vanished.");
        mIsAppearedTARQService.store(false);
        mImplQlmComProxy->mHandshakeDone = false;
        if (mImplQlmComProxy->mRetrySource != 0) {
            g_source_remove(mImplQlmComProxy->mRetrySource);
            mImplQlmComProxy->mRetrySource = 0;
        }
        bool hadProxy = false;
        {
            std::lock_guard<std::mutex> lock(gProxyMutex);
            hadProxy = mProxy != nullptr;
            mProxy = nullptr;
        }
        if (hadProxy) {
            mImplQlmComProxy->unrefProxy();
        }
        if (mConnection != nullptr) {
            g_object_unref(mConnection);
            mConnection = nullptr;
        }
        callback = mImplQlmComProxy->mQlmCallBackAgent;
    }
    if (callback != nullptr) {
        callback->onRcvTARQReady(false);
    }
}

bool QlmComProxy::checkProxyAvailable()
{
    std::lock_guard<std::mutex> lock(gProxyMutex);
    if (mProxy == nullptr) {
        libLog(QLMLIB, DLT_LOG_ERROR, kTag, __func__, kErr, "(mProxy != 0) is false !");
        return false;
    }
    if (mError != nullptr) {
        g_error_free(mError);
        mError = nullptr;
        return false;
    }
    return true;
}

QlmComProxy::ProxyHold QlmComProxy::holdProxy()
{
    if (!checkProxyAvailable()) {
        return ProxyHold();
    }
    std::lock_guard<std::mutex> lock(gProxyMutex);
    if (mProxy == nullptr) {
        return ProxyHold();
    }
    return ProxyHold(static_cast<ComZorvQlm_communicator*>(g_object_ref(mProxy)));
}

bool QlmComProxy::isSenderTheDaemon(const char* _sender) const
{
    if (_sender == nullptr) {
        return false;
    }
    gchar* owner = nullptr;
    {
        std::lock_guard<std::mutex> lock(gProxyMutex);
        if (mProxy != nullptr) {
            owner = g_dbus_proxy_get_name_owner(G_DBUS_PROXY(mProxy));
        }
    }
    const bool fromDaemon = owner != nullptr && g_strcmp0(owner, _sender) == 0;
    if (!fromDaemon) {
        libLog(QLMLIB, DLT_LOG_WARN, kTag, __func__, kWarn, "Signal not from the daemon dropped. sender:",
               std::string(_sender), ", owner:", std::string(owner != nullptr ? owner : "(none)"));
    }
    g_free(owner);
    return fromDaemon;
}

void QlmComProxy::callRcvTARQReady(bool _isReady)
{
    libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__, "_isReady:", _isReady);
    if (mImplQlmComProxy == nullptr) {
        libLog(QLMLIB, DLT_LOG_ERROR, kTag, __func__, kErr, "mImplQlmComProxy == nullptr, return.");
        return;
    }
    if (mImplQlmComProxy->mQlmCallBackAgent == nullptr) {
        libLog(QLMLIB, DLT_LOG_WARN, kTag, __func__, kWarn,
               "mImplQlmComProxy->mQlmCallBackAgent == nullptr, return.");
        return;
    }
    mImplQlmComProxy->mQlmCallBackAgent->onRcvTARQReady(_isReady);
}

void QlmComProxy::retryRegisterMe()
{
    libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__);
    mImplQlmComProxy->scheduleRegisterRetry();
}

void QlmComProxy::registerAgain()
{
    libLog(QLMLIB, DLT_LOG_WARN, kTag, __func__, kWarn, "The daemon unregistered this client: registerMe again");
    std::lock_guard<std::recursive_mutex> handshake(mHandshakeMutex);
    mImplQlmComProxy->mBackoff.reset();
    mImplQlmComProxy->registerMe();
}

bool QlmComProxy::setSignalNoForRecovery(int _signalNo)
{
    libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__, "signalNo:", _signalNo);
    mSignalNoForAgent.store(_signalNo);
    return true;
}

bool QlmComProxy::ImplQlmComProxy::openProxy()
{
    QlmComProxy& owner = *mpOwner;
    {
        std::lock_guard<std::mutex> lock(gProxyMutex);
        if (owner.mProxy != nullptr) {
            return true;
        }
        if (mImplProxy == nullptr) {
            libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__, "Create Proxy");
            mImplProxy = com_zorv_qlm_communicator_proxy_new_for_bus_sync(
                G_BUS_TYPE_SYSTEM, G_DBUS_PROXY_FLAGS_NONE, owner.mBusName, owner.mObjectPath, nullptr,
                &owner.mError);
            if (mImplProxy == nullptr) {
                libLog(QLMLIB, DLT_LOG_ERROR, kTag, __func__, kErr, "Create Proxy returns NULL. return as failure");
                if (owner.mError != nullptr) {
                    g_error_free(owner.mError);
                    owner.mError = nullptr;
                }
                return false;
            }
        }
        owner.mProxy = mImplProxy;
        ++mProxyRefCnt;
        libLog(QLMLIB, DLT_LOG_INFO, "[QLMLIB]" + mClientName, __func__, "mImplQlmComProxy ref count (mProxyRefCnt) : ",
               static_cast<long>(mProxyRefCnt));
    }
    if (!owner.checkProxyAvailable()) {
        libLog(QLMLIB, DLT_LOG_ERROR, kTag, __func__, kErr, "proxy_new_for_bus_sync Error");
        return false;
    }
    if (owner.mConnection == nullptr) {
        GError* error = nullptr;
        owner.mConnection = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
        if (owner.mConnection != nullptr) {
            // The library must not end its host process when the bus goes away.
            g_dbus_connection_set_exit_on_close(owner.mConnection, FALSE);
        }
        if (error != nullptr) {
            std::lock_guard<std::mutex> lock(gProxyMutex);
            owner.mError = error;
        }
    }
    if (!owner.checkProxyAvailable() || owner.mConnection == nullptr) {
        libLog(QLMLIB, DLT_LOG_ERROR, kTag, __func__, kErr, "g_bus_get_sync Error");
        return false;
    }
    return true;
}

void QlmComProxy::ImplQlmComProxy::unrefProxy()
{
    std::lock_guard<std::mutex> lock(gProxyMutex);
    libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__, "from :", static_cast<long>(mProxyRefCnt));
    if (mProxyRefCnt <= 0) {
        return;
    }
    if (--mProxyRefCnt == 0) {
        libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__,
               "mProxyRefCnt is cleared. g_object_unref will called for mImplProxy");
        g_object_unref(mImplProxy);
        mImplProxy = nullptr;
    }
}

void QlmComProxy::ImplQlmComProxy::registerMe()
{
    libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__, "QlmComProxy::ImplQlmComProxy::registerMe() => register_me()");
    ComZorvQlm_communicator* proxy = nullptr;
    {
        std::lock_guard<std::mutex> lock(gProxyMutex);
        if (mpOwner->mProxy != nullptr) {
            proxy = static_cast<ComZorvQlm_communicator*>(g_object_ref(mpOwner->mProxy));
        }
    }
    if (proxy == nullptr) {
        return;
    }
    const std::string name = QlmLibUtil::toValidUtf8(mClientName);
    com_zorv_qlm_communicator_call_register_me(proxy, static_cast<guint>(mClientType), name.c_str(),
                                               mCancellable,
                                               &ImplQlmComProxy::registerMeAsyncCallback, mpOwner);
    g_object_unref(proxy);
}

void QlmComProxy::ImplQlmComProxy::registerMeAsyncCallback(GObject* source, GAsyncResult* result, gpointer userData)
{
    GError* error = nullptr;
    gboolean accepted = FALSE;
    const gboolean completed =
        com_zorv_qlm_communicator_call_register_me_finish(COM_ZORV_QLM_COMMUNICATOR(source), &accepted, result, &error);
    const bool cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error != nullptr) {
        libLog(QLMLIB, DLT_LOG_WARN, kTag, "registerMeAsyncCallback", kWarn, "registerMe failed: ",
               std::string(error->message));
        g_error_free(error);
    }
    if (cancelled) {
        // The instance is gone.
        return;
    }
    if (userData == nullptr) {
        libLog(QLMLIB, DLT_LOG_ERROR, kTag, "registerMeAsyncCallback", kErr, "instance == nullptr");
        return;
    }
    std::lock_guard<std::recursive_mutex> live(gLiveMutex);
    auto* owner = static_cast<QlmComProxy*>(userData);
    if (liveInstances().count(owner) == 0) {
        return;
    }
    if (completed) {
        {
            std::lock_guard<std::recursive_mutex> handshake(owner->mHandshakeMutex);
            owner->mImplQlmComProxy->mBackoff.reset();
        }
        owner->onRegistered();
        owner->callRcvTARQReady(true);
    } else {
        owner->retryRegisterMe();
    }
}

void QlmComProxy::ImplQlmComProxy::scheduleRegisterRetry()
{
    std::lock_guard<std::recursive_mutex> handshake(mpOwner->mHandshakeMutex);
    {
        std::lock_guard<std::mutex> lock(gProxyMutex);
        if (mpOwner->mProxy == nullptr) {
            // Closed meanwhile: the next appearance registers anew.
            return;
        }
    }
    if (mRetrySource != 0) {
        return;
    }
    const unsigned delayMs = mBackoff.next();
    libLog(QLMLIB, DLT_LOG_INFO, kTag, "retryRegisterMe", "registerMe again in ms:", delayMs);
    GSource* source = g_timeout_source_new(delayMs);
    g_source_set_callback(source, &ImplQlmComProxy::onRegisterRetry, mpOwner, nullptr);
    mRetrySource = g_source_attach(source, mpOwner->mContext);
    g_source_unref(source);
}

gboolean QlmComProxy::ImplQlmComProxy::onRegisterRetry(gpointer userData)
{
    std::lock_guard<std::recursive_mutex> live(gLiveMutex);
    auto* owner = static_cast<QlmComProxy*>(userData);
    if (liveInstances().count(owner) == 0) {
        return G_SOURCE_REMOVE;
    }
    std::lock_guard<std::recursive_mutex> handshake(owner->mHandshakeMutex);
    owner->mImplQlmComProxy->mRetrySource = 0;
    owner->mImplQlmComProxy->registerMe();
    return G_SOURCE_REMOVE;
}

bool QlmComProxy::ImplQlmComProxy::checkDbusServiceRegistered(bool isSessionBus, std::string serviceName)
{
    libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__, "isSessionDbusType:", isSessionBus, ", serviceName:", serviceName);
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* conn = dbus_bus_get(isSessionBus ? DBUS_BUS_SESSION : DBUS_BUS_SYSTEM, &error);
    if (dbus_error_is_set(&error)) {
        libLog(QLMLIB, DLT_LOG_ERROR, kTag, __func__, kErr, "Connection Error :",
               std::string(error.message != nullptr ? error.message : ""));
        dbus_error_free(&error);
        if (conn != nullptr) {
            dbus_connection_unref(conn);
        }
        return false;
    }
    if (conn == nullptr) {
        libLog(QLMLIB, DLT_LOG_ERROR, kTag, __func__, kErr, "conn object is NULL");
        return false;
    }
    // libdbus must not end the process when the bus goes away under it.
    dbus_connection_set_exit_on_disconnect(conn, FALSE);
    constexpr int kTries = 60;
    bool registered = false;
    for (int count = 0; count < kTries && !registered; ++count) {
        if (mIsAppearedTARQService.load()) {
            libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__, "Already D-Bus name is appeared");
            registered = true;
            break;
        }
        if (dbus_bus_name_has_owner(conn, serviceName.c_str(), &error)) {
            registered = true;
            break;
        }
        libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__, "serviceName : ", serviceName,
               " was NOT registered. Re-Check Dbus Service. count : ", count);
        if (dbus_error_is_set(&error)) {
            libLog(QLMLIB, DLT_LOG_ERROR, kTag, __func__, kErr, "Connection Error :",
                   std::string(error.message != nullptr ? error.message : ""));
            dbus_error_free(&error);
        }
        sleepMs(100);
    }
    if (!registered) {
        libLog(QLMLIB, DLT_LOG_INFO, kTag, __func__, "serviceName : ", serviceName,
               " was NOT registered. return FALSE. retry_count : ", kTries);
    }
    dbus_connection_unref(conn);
    return registered;
}
