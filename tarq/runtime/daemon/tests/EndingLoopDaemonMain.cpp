// A test build of the daemon whose communicator loop ends at once, without a SIGTERM.
#include "tarq/communicator/QlmCommunicator.h"
#include "tarq/runtime/daemon/DaemonEntry.h"

namespace tarq {

// Clears the communicator's prepared flag before the main thread enters its loop, so that the
// loop ends at once without a SIGTERM.
void beforeCommunicatorLoop()
{
    QlmCommunicator::setPreparedState(false);
}

} // namespace tarq

int main()
{
    tarq::runDaemon();
}
