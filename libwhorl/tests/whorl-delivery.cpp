// Plays a device endpoint and its applications against a running iAP2 switch from outside, and
// says whether every message arrived whole and in order and whom the switch disconnected.
#include "libwhorl/tests/Delivery.h"
#include "libwhorl/tests/WhorlTestClient.h"

#include "common/ProgramOptions.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace whorl;
using namespace whorl::test;

const zorv::ProgramHelp kHelp{
    "whorl-delivery", "Plays a device and applications against a running iAP2 switch.",
    "[--help] [--version] SOCKET SCENARIO ARGUMENTS...",
    "scenarios:\n"
    "  deliver BODY MESSAGES ATONCE LATE SLOW STALLED [WAIT_MS]\n"
    "      the device sends MESSAGES numbered messages of BODY bytes in one write to applications\n"
    "      that read at once, once it has sent everything, with a pause after each message, and\n"
    "      not until WAIT_MS (default 6000, past the switch's default WHORL_OUTBOX_STALL_MS) after\n"
    "      the others are done; every one that reads must get all of them whole and in order, a\n"
    "      stalled one all of them or whole messages in order until the switch closes it\n"
    "  holders COUNT HELD MESSAGE\n"
    "      COUNT clients each send HELD bytes of a MESSAGE-byte message and stop; then the\n"
    "      registered device sends two whole messages of MESSAGE bytes to the application\n"
    "  silent COUNT\n"
    "      a device and an application register, COUNT connections follow that never send; then\n"
    "      another device and application connect and must be served\n"
    "The last line says ok or what went wrong; the exit status is 0 for ok.\n",
    ""};

std::size_t number(const char* text)
{
    return static_cast<std::size_t>(std::strtoull(text, nullptr, 10));
}

int answer(const std::vector<std::string>& faults, const std::string& ok)
{
    for (const std::string& fault : faults) {
        std::printf("fault: %s\n", fault.c_str());
    }
    std::printf("%s\n", faults.empty() ? ("ok: " + ok).c_str() : "failed");
    return faults.empty() ? 0 : 1;
}

// The device sends the message to the application; false when it does not arrive whole.
bool roundTrip(WhorlTestClient& device, WhorlTestClient& application, const std::vector<uint8_t>& bytes)
{
    if (!device.sendBytes(bytes)) {
        return false;
    }
    while (auto received = application.receive()) {
        if (*received == bytes) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<WhorlTestClient> registered(const std::string& socket, uint32_t cmd, int32_t appMode, int32_t path)
{
    auto client = std::make_unique<WhorlTestClient>(socket);
    client->send(cmd, appMode, path);
    return client;
}

// The application is registered once a fence from the device reaches it.
bool fenced(WhorlTestClient& device, WhorlTestClient& application)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string fence = "fence " + std::to_string(attempt);
        device.send(22041, AM_NONE, USB_PORT1, fence);
        while (auto next = application.receive(std::chrono::milliseconds(200))) {
            if (bodyOf(*next) == fence) {
                return true;
            }
        }
    }
    return false;
}

int holders(const std::string& socket, std::size_t count, std::size_t held, std::size_t size)
{
    auto application = registered(socket, kCmdRegisterApp, AM_CARPLAY, CP_NONE);
    auto device = registered(socket, kEvtRegisterDevice, AM_NONE, USB_PORT1);
    std::vector<std::string> faults;
    if (!fenced(*device, *application)) {
        faults.push_back("the application and the device cannot register");
        return answer(faults, "");
    }
    const std::vector<uint8_t> whole = message(22041, AM_NONE, USB_PORT1, std::string(size - kHeaderSize, 'm'));
    std::vector<std::unique_ptr<WhorlTestClient>> holding;
    for (std::size_t i = 0; i < count; ++i) {
        holding.push_back(std::make_unique<WhorlTestClient>(socket));
        holding.back()->sendBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(held)));
    }
    for (int round = 0; round < 2; ++round) {
        if (!roundTrip(*device, *application, whole)) {
            faults.push_back("the device's message " + std::to_string(round) + " did not arrive whole");
            break;
        }
    }
    return answer(faults, "the device's messages arrived whole beside " + std::to_string(count) + " holders");
}

int silent(const std::string& socket, std::size_t count)
{
    auto firstApplication = registered(socket, kCmdRegisterApp, AM_CARPLAY, CP_NONE);
    auto firstDevice = registered(socket, kEvtRegisterDevice, AM_NONE, USB_PORT1);
    std::vector<std::string> faults;
    if (!fenced(*firstDevice, *firstApplication)) {
        faults.push_back("the first device and application cannot register");
        return answer(faults, "");
    }
    std::vector<std::unique_ptr<WhorlTestClient>> quiet;
    for (std::size_t i = 0; i < count; ++i) {
        quiet.push_back(std::make_unique<WhorlTestClient>(socket));
    }
    auto application = registered(socket, kCmdRegisterApp, AM_IPOD, CP_NONE);
    auto device = registered(socket, kEvtRegisterDevice, AM_NONE, USB_PORT2);
    if (!fenced(*device, *application) ||
        !roundTrip(*device, *application, message(22041, AM_NONE, USB_PORT2, "served"))) {
        faults.push_back("a device and an application that come after " + std::to_string(count) +
                         " silent connections are not served");
    }
    return answer(faults, "a device and an application served after " + std::to_string(count) +
                              " silent connections");
}

} // namespace

int main(int argc, char** argv)
{
    zorv::answerHelpAndVersion(argc, argv, kHelp);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 8 && args[1] == "deliver") {
        const Delivery delivery{number(argv[3]), static_cast<int>(number(argv[4])), static_cast<int>(number(argv[5])),
                                static_cast<int>(number(argv[6])), static_cast<int>(number(argv[7])),
                                static_cast<int>(number(argv[8]))};
        const long wait = args.size() >= 9 ? std::atol(argv[9]) : 6000;
        const DeliveryOutcome outcome = deliver(args[0], delivery, [&] {
            if (delivery.stalled > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(wait));
            }
        });
        return answer(outcome.faults, describe(delivery) + ": " + std::to_string(outcome.keptAll) + " kept all, " +
                                          std::to_string(outcome.cut) + " cut");
    }
    if (args.size() >= 5 && args[1] == "holders") {
        return holders(args[0], number(argv[3]), number(argv[4]), number(argv[5]));
    }
    if (args.size() >= 3 && args[1] == "silent") {
        return silent(args[0], number(argv[3]));
    }
    zorv::refuseArguments(kHelp, "a socket, a scenario and its arguments");
}
