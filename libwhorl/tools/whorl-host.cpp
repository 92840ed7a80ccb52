// A host for the iAP2 IPC switch: builds it with the settings of the environment, starts it and
// stops it on SIGTERM or SIGINT.
#include "libwhorl/Sources/Whorl.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>

int main()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Blocked before the server thread exists, so only sigwait below takes them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    whorl::Whorl server;
    server.start();
    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    std::fprintf(stderr, "whorl-host: stopped by signal %d\n", received);
    return 0;
}
