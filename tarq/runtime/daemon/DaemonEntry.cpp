// The daemon's start-up, then the communicator's event loop on the calling (main) thread.
#include "tarq/runtime/daemon/DaemonEntry.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

#include "common/NamedThread.h"
#include "common/SleepWithoutSlack.h"
#include "platform/plumex/TraceLevels.h"
#include "platform/plumex/plumex.h"
#include "tarq/communicator/QlmCommunicator.h"
#include "tarq/communicator/QlmCommunicatorStubImpl.h"
#include "tarq/policy/QlmPolicyManager.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/runtime/daemon/DaemonState.h"
#include "tarq/runtime/daemon/SigtermHandling.h"
#include "tarq/runtime/monitor/ProcessEnd.h"
#include "tarq/runtime/monitor/QlmThreadMonitor.h"
#include "tarq/util/QlmUtil.h"

namespace {

// "[ENTRY][<function>] ", the start of every line of the daemon's entry.
std::string tag(const char* _function)
{
    return tarq::entryTag(_function);
}

using vosk::kErr;
using vosk::kWarn;
constexpr const char* kVersion = "180525";
constexpr auto kThreadStartPause = std::chrono::milliseconds(5);
// Trace values of the daemon's start and ready lines.
constexpr int kStartTraceLevel = plumex::kTraceInfo;
constexpr int kStartTraceChannel = 3584;
constexpr int kStartTraceSubchannel = 1792;

// Starts a detached thread that is named by its starter, so that the name stands from the
// thread's creation on, whether or not it has run yet.
void startThreadNamedByStarter(void (*_body)(), const char* _name)
{
    std::thread thread(_body);
    pthread_setname_np(thread.native_handle(), _name);
    thread.detach();
}

} // namespace

void createModuleWithThread_l()
{
    TARQ_LOG(VOSK_ENTRY, DLT_LOG_DEBUG, "");
    QlmUtil util;
    try {
        // The policy manager names itself: the name is in place before its first step and long
        // before the name is owned, which waits for the policy manager to report prepared.
        zorv::startNamedThread("PolicyMgr", qlm_thread_policy_manager_main_l).detach();
        zorv::sleepWithoutSlack(kThreadStartPause);
        if (!util.checkThreadPrepared(QlmPolicyManager::getPreparedState, "Communicator")) {
            TARQ_LOG(VOSK_ENTRY, DLT_LOG_ERROR, kErr, "checkThreadPrepared(QlmPolicyManager) failed!");
        }
    } catch (const std::system_error& ex) {
        TARQ_LOG(VOSK_ENTRY, DLT_LOG_ERROR, kErr, "std::system_error execption occur! ", std::string(ex.what()));
    }
    // The running daemon relies on the monitor: without it the daemon does not start. Nothing
    // waits for the monitor to run before the daemon reports ready, so its starter names it.
    try {
        startThreadNamedByStarter(qlm_thread_agent_monitor_main_l, "ThreadMonitor");
    } catch (const std::system_error& ex) {
        TARQ_LOG(VOSK_ENTRY, DLT_LOG_ERROR, kErr, "std::system_error execption occur! ", std::string(ex.what()));
        tarq::endProcess(1);
    }
}

void qlm_thread_policy_manager_main_l()
{
    TARQ_LOG(VOSK_ENTRY, DLT_LOG_DEBUG, "");
    auto* policyManager = new QlmPolicyManager(gpQlmCommunicatorStubImpl);
    gpPolicyManager = policyManager;
    if (!policyManager->run()) {
        gpPolicyManager = nullptr;
        delete policyManager;
    }
    // Its end is a fault only when no stop was asked for.
    if (gSigtermReceived) {
        TARQ_LOG(VOSK_ENTRY, DLT_LOG_INFO, "qlm_thread_policy_manager_main_l() [E]");
    } else {
        TARQ_LOG(VOSK_ENTRY, DLT_LOG_ERROR, kErr, "qlm_thread_policy_manager_main_l() [E]");
    }
}

void qlm_thread_agent_monitor_main_l()
{
    TARQ_LOG(VOSK_ENTRY, DLT_LOG_DEBUG, "");
    QlmThreadMonitor* monitor = QlmThreadMonitor::getInstance();
    gpThreadMonitor = monitor;
    monitor->run();
}

namespace tarq {

void runDaemon()
{
    vosk::VoskLogWrapper* wrapper = vosk::VoskLogWrapper::instance(true);
    wrapper->registerApp("VOSK", "TARQ");
    wrapper->registerContext(VOSK_ENTRY, "Main", "Main Context");
    zq_log_print(__FILE__, "main", __LINE__, kStartTraceLevel, kStartTraceChannel, kStartTraceSubchannel,
                 "TARQ start\n");
    wrapper->placeMarker("[Startup] TARQ start");
    TARQ_LOG_AS(VOSK_ENTRY, DLT_LOG_INFO, "main", "TARQ is starting. version:", kVersion);

    TARQ_LOG_AS(VOSK_ENTRY, DLT_LOG_DEBUG, "main", "Register SIGTERM Handler ");
    if (!installSigtermHandling()) {
        TARQ_LOG_AS(VOSK_ENTRY, DLT_LOG_ERROR, "main", kErr, "SIGTERM handling could not be installed!");
        endProcess(1);
    }

    QlmUtil util;
    if (access(QlmConfig::mQLM_PATH.c_str(), F_OK) == -1) {
        TARQ_LOG_AS(VOSK_ENTRY, DLT_LOG_WARN, "main", kWarn,
                    "(access(QlmConfig::mQLM_PATH.c_str(), 0) == -1) is true. Let's make QLM_PATH directory now");
        if (util.makeTargetDirectories(QlmConfig::mQLM_PATH.c_str())) {
            TARQ_LOG_AS(VOSK_ENTRY, DLT_LOG_ERROR, "main", kErr, "makeTargetDirectories Error! errno:", errno);
        }
    }

    gpQlmCommunicatorStubImpl = std::make_shared<QlmCommunicatorStubImpl>();
    auto* communicator = new QlmCommunicator(gpQlmCommunicatorStubImpl);
    gpQlmCommunicator = communicator;

    // The bus connection is set up while the threads and the IPC frames start (not earlier, so
    // that it does not hold up the main thread's own set-up); the name is still asked for only
    // once the D-Bus service is registered.
    QlmCommunicator::connectBusAhead();
    createModuleWithThread_l();
    gpQlmCommunicatorStubImpl->prepareStub();

    if (communicator->registerDBusService_l()) {
        beforeCommunicatorLoop();
        communicator->handleEvent_l();
    } else {
        TARQ_LOG_AS(VOSK_ENTRY, DLT_LOG_ERROR, "main", kErr, "registerDBusService_l() failed!");
    }

    gpQlmCommunicator = nullptr;
    delete communicator;
    // After SIGTERM the loop ends because the stop asked it to, which is no failure.
    if (gSigtermReceived) {
        TARQ_LOG_AS(VOSK_ENTRY, DLT_LOG_INFO, "main", "The TARQ exit. Exception Happened !!!");
    } else {
        TARQ_LOG_AS(VOSK_ENTRY, DLT_LOG_ERROR, "main", kErr, "The TARQ exit. Exception Happened !!!");
    }
    wrapper->unregisterContext(VOSK_ENTRY);
    // Without SIGTERM, a loop that ended or a bus service that could not be registered is a
    // failure. The other threads still run, so the process ends without static destructors.
    endProcess(gSigtermReceived ? 0 : 1);
}

} // namespace tarq
