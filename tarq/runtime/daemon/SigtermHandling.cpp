// The daemon's reaction to SIGTERM, run in ordinary thread context by the signal-receiving thread.
#include "tarq/runtime/daemon/SigtermHandling.h"

#include <signal.h>

#include "tarq/communicator/QlmCommunicator.h"
#include "tarq/policy/QlmPolicyManager.h"
#include "tarq/runtime/daemon/DaemonState.h"
#include "tarq/runtime/monitor/ProcessEnd.h"
#include "tarq/runtime/timer/SignalDispatcher.h"

namespace {

using vosk::kErr;

} // namespace

void signalHandler(int signum)
{
    if (signum != SIGTERM) {
        vosk::log(&VOSK_ENTRY, DLT_LOG_ERROR, tarq::entryTag(__func__), kErr, "(signum == SIGTERM) is false");
        return;
    }
    if (gSigtermReceived.exchange(true)) {
        vosk::log(&VOSK_ENTRY, DLT_LOG_INFO, tarq::entryTag(__func__), "TARQ received SIGTERM (duplicated) !!!");
        return;
    }
    // A stop that was asked for: no error.
    vosk::log(&VOSK_ENTRY, DLT_LOG_INFO, tarq::entryTag(__func__), "TARQ received SIGTERM !!!");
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
