// A test build of the daemon whose main thread stops answering the thread monitor's probes.
#include <chrono>
#include <thread>

#include "tarq/runtime/daemon/DaemonEntry.h"

namespace tarq {

// Holds the main thread outside its event loop, so that it stops answering the thread
// monitor's probes.
void beforeCommunicatorLoop()
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

} // namespace tarq

int main()
{
    tarq::runDaemon();
}
