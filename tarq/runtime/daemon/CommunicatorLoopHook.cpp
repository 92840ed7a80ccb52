#include "tarq/runtime/daemon/DaemonEntry.h"

namespace tarq {

void beforeCommunicatorLoop() {}

} // namespace tarq
