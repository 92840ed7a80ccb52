// Ends the daemon with the given exit status while other threads may still run.
#include "tarq/runtime/monitor/ProcessEnd.h"

#include "platform/plumex/plumex.h"

#include <cstdio>
#include <unistd.h>

namespace tarq {

void endProcess(int status)
{
    // The trace library's counts of lines it held back would be lost with the process.
    zq_log_flush();
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace tarq
