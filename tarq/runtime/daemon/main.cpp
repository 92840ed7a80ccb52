// The daemon's program entry: its help text and settings, then the daemon's start.
#include <malloc.h>
#include "common/ProgramOptions.h"

#include "tarq/runtime/daemon/DaemonEntry.h"
#include "tarq/runtime/daemon/DaemonHelp.h"

namespace {
const zorv::ProgramHelp kHelp{
    "tarq", "The connection manager of the head unit: phones, technologies, device lists, reconnection.",
    "[--help] [--version]", "", TARQ_HELP_SETTINGS};
} // namespace

int main(int argc, char** argv)
{
    zorv::answerProgramOptions(argc, argv, kHelp);
    // The daemon's threads mostly wait for events and allocate little: one heap serves them all,
    // so that each new thread does not reserve and touch an arena of its own (page faults that
    // slow the start, resident memory that is never used again).
    mallopt(M_ARENA_MAX, 1);
    tarq::runDaemon();
}
