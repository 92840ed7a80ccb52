#include <malloc.h>

#include "tarq/runtime/daemon/DaemonEntry.h"

int main()
{
    // The daemon's threads mostly wait for events and allocate little: one heap serves them all,
    // so that each new thread does not reserve and touch an arena of its own (page faults that
    // slow the start, resident memory that is never used again).
    mallopt(M_ARENA_MAX, 1);
    tarq::runDaemon();
}
