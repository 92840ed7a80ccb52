// A host for the iAP2 IPC switch: builds it with the settings of the environment, starts it and
// stops it on SIGTERM or SIGINT.
#include "common/ProgramOptions.h"
#include "common/ProgramSettings.h"
#include "libwhorl/Sources/Whorl.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace {
// The main thread does nothing but set up and wait: it blocks the two stop signals, creates and
// starts the server, sleeps until one of them arrives and then stops the server. The order
// matters, because a new thread inherits the signal mask of the thread that creates it. The text
// here serves the command-line options, which are handled first.
const zorv::ProgramHelp kHelp{
    "whorl-host", "The iAP2 switch: relays iAP2 messages between the phone's link and its clients.",
    "[--help] [--version]", "",
    "  WHORL_SOCKET_PATH   the switch's Unix stream socket (default /tmp/iAp2Socket)\n"
    "  WHORL_SOCKET_GROUP  group of the socket file, mode 0660 (default: the host's own)\n"
    "  WHORL_MAX_MESSAGE_BYTES  largest message a client may announce (default 1048576)\n"
    "  WHORL_MAX_CLIENTS        connections served at once; at the limit a newcomer takes the place\n"
    "                           of the unregistered client silent longest (default 256)\n"
    "  WHORL_MAX_PENDING_BYTES  unfinished messages of all clients together; beyond, the one that\n"
    "                           has gone longest without a byte goes, a device's last (default 67108864)\n"
    "  WHORL_MAX_OUTBOX_BYTES   outboxes of all clients together; beyond, the slowest reader goes\n"
    "                           (default 67108864)\n"
    "  WHORL_IDENTIFY_MS        a connection not registered by then is closed (default 5000)\n"
    "  WHORL_MESSAGE_STALL_MS   an unfinished message without a byte for that long closes its\n"
    "                           sender (default 5000)\n"
    "  WHORL_OUTBOX_STALL_MS    a client whose outbox holds more than twice the largest message and\n"
    "                           whose socket takes nothing for that long is closed (default 5000)\n"};
} // namespace

int main(int argc, char** argv)
{
    zorv::answerProgramOptions(argc, argv, kHelp);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Blocked before the server thread exists, so only sigwait below takes them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Constructed only after the mask is set: a thread created earlier would leave both signals
    // unblocked, and their default action would end the process without stop().
    whorl::Whorl server;
    server.start();
    int received = 0;
    // A signal that arrives while start() still runs stays pending and is taken here, so stop()
    // never overlaps start(). Both signals remain blocked afterwards, so a second one does not cut
    // stop() short.
    sigwait(&stopSignals, &received);
    server.stop();
    std::fprintf(stderr, "whorl-host: stopped by signal %d\n", received);
    return 0;
}
