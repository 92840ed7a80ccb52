// A test build of the daemon whose policy manager's loop ends once start-up is done.
#include "tarq/policy/QlmPolicyManager.h"
#include "tarq/runtime/daemon/DaemonEntry.h"

namespace tarq {

// Ends the policy manager's loop once start-up is done, while the rest of the daemon runs on.
void beforeCommunicatorLoop()
{
    QlmPolicyManager::setPreparedState(false);
}

} // namespace tarq

int main()
{
    tarq::runDaemon();
}
