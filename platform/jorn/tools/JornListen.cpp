// jorn-listen ID: opens IPC id ID and prints one line per packet it receives,
// "<sender id> <payload as lower-case hexadecimal>", at once. Ends on SIGINT or SIGTERM.
#include "platform/jorn/Frame.h"
#include "platform/jorn/tools/ToolText.h"

#include <csignal>
#include <pthread.h>
#include <signal.h>
#include <cstdio>
#include <string>

namespace {

class Listener : public frame::Frame {
public:
    explicit Listener(unsigned short id) : frame::Frame(id, nullptr) {}
    ~Listener() override { join(); }

    void event_handler(unsigned long source, unsigned int length, char* data) override
    {
        const std::string line =
            std::to_string(source) + " " + jorn::tools::toHex(std::string(data, length)) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv)
{
    const auto id = argc == 2 ? jorn::tools::parseIpcId(argv[1]) : std::nullopt;
    if (!id) {
        std::fprintf(stderr, "usage: jorn-listen ID   (ID: IPC id 0 to 65535)\n");
        return 2;
    }
    // Blocked before any thread starts, so only the wait below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    Listener listener(*id);
    if (!listener.getInterface() || !listener.run()) {
        std::fprintf(stderr, "jorn-listen: IPC id %u cannot be opened (is it open already?)\n", *id);
        return 1;
    }
    std::fprintf(stderr, "jorn-listen: listening on IPC id %u\n", *id);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    listener.join();
    return 0;
}
