#pragma once
// Process-wide objects of the daemon's entry.

#include <atomic>
#include <memory>
#include <string>

#include "tarq/runtime/log/VoskLogWrapper.h"

class QlmCommunicator;
class QlmCommunicatorStubImpl;
class QlmPolicyManager;
class QlmThreadMonitor;

// The pointers are atomic because the SIGTERM handling reads them on its own thread while
// start-up and the thread bodies set them.
extern std::shared_ptr<QlmCommunicatorStubImpl> gpQlmCommunicatorStubImpl;
extern std::atomic<QlmCommunicator*> gpQlmCommunicator;
extern std::atomic<QlmPolicyManager*> gpPolicyManager;
extern std::atomic<QlmThreadMonitor*> gpThreadMonitor;
extern std::atomic<bool> gSigtermReceived;
extern DltContext VOSK_ENTRY;

namespace tarq {

// Prefix of every line of the daemon's entry: "[ENTRY][" + function + "] ".
std::string entryTag(const char* _function);

} // namespace tarq
