// Ends the daemon with the given exit status while other threads may still run.
#include "tarq/runtime/monitor/ProcessEnd.h"

#include <cstdio>
#include <unistd.h>

namespace tarq {

void endProcess(int status)
{
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace tarq
