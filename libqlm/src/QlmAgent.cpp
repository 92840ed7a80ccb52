// Supervision of the daemon's bus name for the whole client process.
#include "QlmAgent.h"

#include <list>
#include <string>
#include <utility>

#include <gio/gio.h>

#include "QlmComProxy.h"
#include "libqlm/src/QlmLibLog.h"
#include "tarq/runtime/timer/QlmTimer.h"

using qlml::kErr;
using qlml::libLog;

namespace {

DltContext QLMSIGNAL;

constexpr int kDefaultRecoveryTimeoutMs = 10000;

// The process-wide state of the agents; the watch, its count and the callbacks are guarded by
// QlmAgent::mMutex. Never destroyed, so a report that comes while the process exits finds it.
struct AgentState {
    guint watcherId = 0;
    int referenceCnt = 0;
    std::list<std::pair<const QlmAgent*, std::function<void(bool)>>> callbacks;
};

AgentState& agents()
{
    static AgentState* const state = new AgentState();
    return *state;
}

QlmTimer& recoveryTimer()
{
    static QlmTimer* const timer = new QlmTimer();
    return *timer;
}

// Written by QlmTimer under its own mutex only.
timer_t gRecoveryTimerId = nullptr;

void callEveryCallback(bool appeared)
{
    std::list<std::function<void(bool)>> copies;
    {
        std::lock_guard<std::mutex> lock(QlmAgent::mMutex);
        for (const auto& entry : agents().callbacks) {
            copies.push_back(entry.second);
        }
    }
    for (const auto& callback : copies) {
        if (callback) {
            callback(appeared);
        }
    }
}

} // namespace

std::mutex QlmAgent::mMutex;

class QlmAgent::ImplQlmAgent {
public:
    ImplQlmAgent() : mServiceName("com.zorv.qlm_communicator") {}

    void RegisterTARQService()
    {
        vosk::log(&QLMSIGNAL, DLT_LOG_INFO, "[QLMLIB] RegisterTARQService()");
        std::lock_guard<std::mutex> lock(QlmAgent::mMutex);
        AgentState& state = agents();
        if (state.watcherId != 0) {
            vosk::log(&QLMSIGNAL, DLT_LOG_INFO, "[QLMLIB] Already registered for checking D-Bus service name");
            ++state.referenceCnt;
            return;
        }
        // The watch opens the process's shared system-bus connection; it must not end the host
        // process when the bus goes away, as GIO's shared connections do by default.
        if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(bus, FALSE);
            g_object_unref(bus);
        }
        state.watcherId = g_bus_watch_name(G_BUS_TYPE_SYSTEM, mServiceName.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
                                           &ImplQlmAgent::OnDBusNameAppeared, &ImplQlmAgent::OnDBusNameVanished,
                                           nullptr, nullptr);
        ++state.referenceCnt;
        vosk::log(&QLMSIGNAL, DLT_LOG_INFO, "[QLMLIB] Watching tarq D-Bus service name. Watcher ID : ",
                  static_cast<unsigned>(state.watcherId));
    }

    void UnregisterTARQService()
    {
        vosk::log(&QLMSIGNAL, DLT_LOG_INFO, "[QLMLIB] UnregisterTARQService()");
        std::lock_guard<std::mutex> lock(QlmAgent::mMutex);
        AgentState& state = agents();
        if (state.referenceCnt < 2 && state.watcherId != 0) {
            g_bus_unwatch_name(state.watcherId);
            state.watcherId = 0;
            state.referenceCnt = 0;
        } else if (state.referenceCnt > 0) {
            --state.referenceCnt;
        }
    }

    static void OnDBusNameAppeared(GDBusConnection* /*connection*/, const char* /*name*/, const char* /*nameOwner*/,
                                   void* /*userData*/)
    {
        vosk::log(&QLMSIGNAL, DLT_LOG_INFO, "[QLMLIB] OnDBusNameAppeared()");
        recoveryTimer().erase(gRecoveryTimerId, true);
        callEveryCallback(true);
    }

    static void OnDBusNameVanished(GDBusConnection* /*connection*/, const char* /*name*/, void* /*userData*/)
    {
        vosk::log(&QLMSIGNAL, DLT_LOG_INFO, "[QLMLIB] OnDBusNameVanished()");
        callEveryCallback(false);
        const int signo = QlmComProxy::mSignalNoForAgent.load();
        if (signo == -1) {
            // A client that chose no recovery signal waits for the name to appear again.
            vosk::log(&QLMSIGNAL, DLT_LOG_INFO, "[QLMLIB] Recovery timer is not set. Signo is default value (-1)");
            return;
        }
        vosk::log(&QLMSIGNAL, DLT_LOG_INFO, "[QLMLIB] Recovery timer is set. Signo:", signo);
        // A timer still armed from an earlier vanish is replaced, so one recovery follows the
        // latest vanish.
        recoveryTimer().erase(gRecoveryTimerId, false);
        recoveryTimer().start(&QlmAgent::timeOutCallback, QlmAgent::recoveryTimeoutMs(), &gRecoveryTimerId, signo,
                              "OnDBusNameVanished");
    }

    std::string mServiceName;
};

QlmAgent::QlmAgent(std::function<void(bool)> _callback) : mImplQlmAgent(new ImplQlmAgent())
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        agents().callbacks.emplace_back(this, std::move(_callback));
    }
    vosk::VoskLogWrapper::instance(true)->registerContext(QLMSIGNAL, "LIBR", "qlm_agent_recovery");
    vosk::log(&QLMSIGNAL, DLT_LOG_INFO, "[QlmAgent] constructor");
    mImplQlmAgent->RegisterTARQService();
}

QlmAgent::~QlmAgent()
{
    vosk::log(&QLMSIGNAL, DLT_LOG_INFO, "[QlmAgent] destructor");
    {
        std::lock_guard<std::mutex> lock(mMutex);
        agents().callbacks.remove_if([this](const auto& entry) { return entry.first == this; });
    }
    mImplQlmAgent->UnregisterTARQService();
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLMSIGNAL);
    delete mImplQlmAgent;
}

void QlmAgent::timeOutCallback(int _signo)
{
    libLog(QLMSIGNAL, DLT_LOG_ERROR, "[QLMU][QlmLibUtil]", __func__, kErr, "QlmAgent Timer expired! _signum:", _signo);
    // The timer is one-shot: its registration ends with its expiry.
    recoveryTimer().erase(gRecoveryTimerId, false);
    callEveryCallback(true);
}

int QlmAgent::recoveryTimeoutMs()
{
    return qlml::millisecondsSetting("QLML_RECOVERY_TIMEOUT_MS", kDefaultRecoveryTimeoutMs);
}
