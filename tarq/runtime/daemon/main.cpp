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
    // Without fast bins: a small block freed is merged with its free neighbours at once. With
    // them, the blocks every thread frees pile up in the one heap (the messages of a notice to
    // two hundred clients, freed by the bus connection's thread), and the next request of a
    // kilobyte or more, on whichever thread, first merges all of them (the frame's copy of the
    // known list, made before the next notice round: some 0.2 ms a round).
    mallopt(M_MXFAST, 0);
    tarq::runDaemon();
}
