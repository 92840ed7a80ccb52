// Process-wide objects of the daemon's entry.
#include "tarq/runtime/daemon/DaemonState.h"

#include <string>

// Holds the daemon's shared state; the atomic pointers start null, so an early SIGTERM skips loops
// not yet set up.
std::shared_ptr<QlmCommunicatorStubImpl> gpQlmCommunicatorStubImpl;
std::atomic<QlmCommunicator*> gpQlmCommunicator{nullptr};
std::atomic<QlmPolicyManager*> gpPolicyManager{nullptr};
std::atomic<QlmThreadMonitor*> gpThreadMonitor{nullptr};
// signalHandler exchanges this to true, so a repeated SIGTERM is only logged.
std::atomic<bool> gSigtermReceived{false};
DltContext VOSK_ENTRY;

namespace tarq {

std::string entryTag(const char* _function)
{
    // _function must not be null: the concatenation reads it up to its terminator.
    return std::string("[ENTRY][") + _function + "] ";
}

} // namespace tarq
