// The hook that runs before the communicator's loop: empty in the daemon, replaced by test builds.
#include "tarq/runtime/daemon/DaemonEntry.h"

namespace tarq {

void beforeCommunicatorLoop() {}

} // namespace tarq
