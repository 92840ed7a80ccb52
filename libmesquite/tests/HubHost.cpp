// A process of the connection-manager family reduced to its hub: it creates the hub and reads
// the queues "TARQ", "APP" and "USB" with frames of its own, printing one line
// "<queue> <event type> <item as lower-case hexadecimal>" per item. Ends on SIGTERM.
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"
#include "platform/jorn/Frame.h"
#include "platform/jorn/tools/ToolText.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

namespace {

std::mutex gOutput;

class Printer : public frame::Frame {
public:
    Printer(std::shared_ptr<jorn::Interface>& interface, frame::Message* queue, const char* name)
        : frame::Frame(interface, frame::BLOCKING, queue), mName(name)
    {
    }
    ~Printer() override { join(); }

    void event_handler(unsigned long source, unsigned int length, char* data) override
    {
        const std::string line = mName + " " + std::to_string(source) + " " +
                                 jorn::tools::toHex(std::string(data, length));
        std::lock_guard<std::mutex> lock(gOutput);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

private:
    const std::string mName;
};

} // namespace

int main()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    qlm::Mesquite* hub = qlm::Mesquite::getInstance();
    auto& interface = hub->getKFrame()->getInterface();
    if (!interface) {
        std::fprintf(stderr, "hub host: IPC id 12 cannot be opened\n");
        return 1;
    }
    std::vector<std::unique_ptr<Printer>> printers;
    for (int index : {qlm::QlmMessage::INDEX_TARQ, qlm::QlmMessage::INDEX_APP, qlm::QlmMessage::INDEX_USB}) {
        printers.push_back(std::make_unique<Printer>(interface, hub->getMessage()->get(index),
                                                     qlm::QlmMessage::kMsgName[index]));
        printers.back()->run();
    }
    {
        std::lock_guard<std::mutex> lock(gOutput);
        std::printf("hub ready\n");
        std::fflush(stdout);
    }
    int signal = 0;
    sigwait(&stopSignals, &signal);
    printers.clear();
    return 0;
}
