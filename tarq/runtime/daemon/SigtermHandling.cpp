// The daemon's reaction to SIGTERM, run in ordinary thread context by the signal-receiving thread.
#include "tarq/runtime/daemon/SigtermHandling.h"

#include <signal.h>

#include "tarq/communicator/QlmCommunicator.h"
#include "tarq/policy/QlmPolicyManager.h"
#include "tarq/runtime/daemon/DaemonState.h"
#include "tarq/runtime/monitor/ProcessEnd.h"
#include "tarq/runtime/timer/SignalDispatcher.h"

namespace {

// "[ENTRY][<function>] ", the start of every line of the daemon's entry.
std::string tag(const char* _function)
{
    return tarq::entryTag(_function);
}

using vosk::kErr;

} // namespace

void signalHandler(int signum)
{
    if (signum != SIGTERM) {
        TARQ_LOG(VOSK_ENTRY, DLT_LOG_ERROR, kErr, "(signum == SIGTERM) is false");
        return;
    }
    if (gSigtermReceived.exchange(true)) {
        TARQ_LOG(VOSK_ENTRY, DLT_LOG_INFO, "TARQ received SIGTERM (duplicated) !!!");
        return;
    }
    // A stop that was asked for: no error.
    TARQ_LOG(VOSK_ENTRY, DLT_LOG_INFO, "TARQ received SIGTERM !!!");
    if (gpPolicyManager.load() != nullptr) {
        QlmPolicyManager::setPreparedState(false);
    }
    if (gpQlmCommunicator.load() != nullptr) {
        QlmCommunicator::setPreparedState(false);
    }
    tarq::endProcess(0);
}

namespace tarq {

bool installSigtermHandling()
{
    SignalDispatcher& dispatcher = SignalDispatcher::getInstance();
    // The handler is in place before SIGTERM is taken from its default action.
    if (!dispatcher.setHandler(SIGTERM, [](const siginfo_t& _info) { signalHandler(_info.si_signo); })) {
        return false;
    }
    return dispatcher.start();
}

} // namespace tarq
