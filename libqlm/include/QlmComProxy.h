#pragma once
// Base of the library's facades: everything that concerns the daemon's D-Bus service as such.
// Each instance runs a GLib main loop on the process's global default context on a thread of
// its own; the name watch, signal subscriptions and asynchronous replies are dispatched there.
// All instances of the process share one generated proxy of the daemon's interface. When the
// daemon's name appears the instance opens the proxy, lets the facade subscribe its signals and
// registers with registerMe; when it vanishes the proxy and connection are dropped and the
// client's callback agent hears onRcvTARQReady(false).

#include "QlmExport.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/ClientType.h"

// GLib and generated types, declared here so that client programs need no GLib headers.
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GError GError;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _ComZorvQlm_communicator ComZorvQlm_communicator;

class QlmCallBackAgent;

class QLM_EXPORT QlmComProxy {
public:
    QlmComProxy(const CLIENT_TYPE_e& _clientType, const std::string& _clientName, QlmCallBackAgent* _cb);
    virtual ~QlmComProxy();

    QlmComProxy(const QlmComProxy&) = delete;
    QlmComProxy& operator=(const QlmComProxy&) = delete;

    virtual bool doInitialize() = 0;
    virtual bool doRelease() = 0;
    // Subscribes the facade's signals on mConnection; called on every appearance of the
    // daemon, before registerMe.
    virtual bool subscribe() = 0;
    virtual bool lazyInitialize();
    // The daemon took the registration (on each of its appearances); nothing by default.
    virtual void onRegistered();

    bool prepareToCommunicateWithStub();
    bool checkProxyAvailable();
    void agentCallback(bool _appeared);
    void callRcvTARQReady(bool _isReady);
    void retryRegisterMe();
    // The daemon told this client that it no longer counts it as registered (it left the
    // daemon's list notices unconfirmed, as during a bus stall): registers again at once, and
    // the new registration delivers the lists again as on an appearance.
    void registerAgain();
    // Process-wide: the signal number that the recovery timer delivers (-1: no recovery timer).
    bool setSignalNoForRecovery(int _signalNo);
    std::string getAdjustedName_l(const std::string& _clientName);

    // Whether a signal's sender is the daemon: the current owner of the daemon's bus name as
    // the shared proxy knows it. False while the proxy is closed, so signals that another
    // connection sends in the daemon's place are dropped.
    bool isSenderTheDaemon(const char* _sender) const;

    // A reference to the shared proxy for one call, given back when the hold ends. Empty
    // (and the error "(mProxy != 0) is false !" logged) while the proxy is closed.
    class ProxyHold {
    public:
        ProxyHold() = default;
        explicit ProxyHold(ComZorvQlm_communicator* _proxy) : mProxy(_proxy) {}
        ~ProxyHold();
        ProxyHold(ProxyHold&& _other) noexcept : mProxy(_other.mProxy) { _other.mProxy = nullptr; }
        ProxyHold& operator=(ProxyHold&&) = delete;
        ProxyHold(const ProxyHold&) = delete;
        ProxyHold& operator=(const ProxyHold&) = delete;

        ComZorvQlm_communicator* get() const { return mProxy; }
        explicit operator bool() const { return mProxy != nullptr; }

    private:
        ComZorvQlm_communicator* mProxy = nullptr;
    };
    ProxyHold holdProxy();

    static std::atomic<bool> mIsAppearedTARQService;
    static std::atomic<int> mSignalNoForAgent;

protected:
    // Work that GLib dispatches for an instance (signal handlers above all) runs through
    // runIfLive, which skips it once the instance has begun to go. The most-derived destructor
    // calls leaveLiveInstances first, before it takes anything of the instance apart; it waits
    // for such work that runs at that moment.
    static bool runIfLive(const QlmComProxy* _instance, const std::function<void()>& _work);
    void leaveLiveInstances();

    const char* mBusName;
    const char* mObjectPath;
    std::string mServiceName;
    std::string mClientName;
    // The process-wide proxy while this instance holds a reference to it; read and written
    // under the process-wide proxy mutex.
    ComZorvQlm_communicator* mProxy;
    // The system-bus connection; set and cleared only by the handshake (agentCallback), on
    // which subscribe() runs too.
    GDBusConnection* mConnection;
    GError* mError;
    std::unique_ptr<std::thread> mThread;
    GMainContext* mContext;
    GMainLoop* mLoop;

private:
    class ImplQlmComProxy;
    friend class ImplQlmComProxy;

    void runLoop();
    void stopLoop();
    // The handshake on an appearance of the daemon's name.
    void handshake_l();
    void vanish_l();

    ImplQlmComProxy* mImplQlmComProxy;
    // Serialises the handshake and the vanish handling of this instance: they run on the
    // main-loop thread, on the caller of doInitialize and on the recovery thread.
    std::recursive_mutex mHandshakeMutex;
    // The loop thread's start, so that a quit right after construction is not lost.
    std::mutex mLoopMutex;
    bool mLoopStarted;
    bool mLoopQuit;
};
