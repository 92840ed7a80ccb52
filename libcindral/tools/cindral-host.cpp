// A host for the notification adaptor, as the head-unit process that carries it: it creates the
// process's IPC hub (IPC id 12), starts the adaptor on the hub's queue "NOTIFICATION", takes
// wireless-availability packets from the head unit's peers on an IPC id of its own and runs
// until SIGTERM or SIGINT.
#include "common/ProgramOptions.h"
#include "common/ProgramSettings.h"
#include "common/Settings.h"
#include "libcindral/src/NotificationBegin.h"
#include "libcindral/tools/WirelessInput.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"
#include "platform/brax/core/Addressing.h"
#include "platform/jorn/EndpointAddress.h"

#include <Poco/Exception.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <pthread.h>
#include <string>

namespace {

const zorv::ProgramHelp kHelp{
    "cindral-host",
    "The head-unit process that carries the notification adaptor: wireless-availability messages become "
    "notifications.",
    "[--help] [--version]", "",
    "  CINDRAL_HOST_INPUT_ID      IPC id on which peers report wireless availability (default 1061)\n"
    "  CINDRAL_NOTIFICATION_HOST  host of the notification manager (default ::1)\n"
    "  CINDRAL_NOTIFICATION_PORT  its port (default 49550)\n"
    "  BRAX_PORT_MAP       ports moved for every server and client of the process, from=to,...\n"
    ZORV_HELP_IPC_SETTINGS ZORV_HELP_LOG_SETTINGS};

constexpr int kDefaultInputId = 1061;
constexpr unsigned short kDefaultManagerPort = 49550;
const Poco::Timespan kProbeLimit(2, 0);

unsigned short managerPort()
{
    const int port = zorv::positiveSetting("CINDRAL_NOTIFICATION_PORT", kDefaultManagerPort);
    return port <= 65535 ? static_cast<unsigned short>(port) : kDefaultManagerPort;
}

// Whether the notification manager answers at its address now, told once at the start: the
// adaptor tries it again for every notification and logs each one that fails.
void tellManagerReachability()
{
    const std::string host = zorv::setting("CINDRAL_NOTIFICATION_HOST", "::1");
    const unsigned short port = kelp::detail::mappedPort(managerPort());
    const std::string shown = (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
                              std::to_string(port);
    try {
        Poco::Net::StreamSocket probe;
        probe.connect(Poco::Net::SocketAddress(kelp::detail::connectHost(host), port), kProbeLimit);
        std::printf("cindral-host: the notification manager at %s is reachable\n", shown.c_str());
    } catch (const Poco::Exception& error) {
        std::printf("cindral-host: the notification manager at %s is not reachable (%s): each notification "
                    "fails until it serves\n",
                    shown.c_str(), error.displayText().c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    zorv::answerProgramOptions(argc, argv, kHelp);
    const int inputId = zorv::positiveSetting("CINDRAL_HOST_INPUT_ID", kDefaultInputId);
    if (inputId > 65535 || inputId == qlm::kEndpointId) {
        std::fprintf(stderr, "cindral-host: CINDRAL_HOST_INPUT_ID %d is no IPC id of its own (1 to 65535, not %d)\n",
                     inputId, static_cast<int>(qlm::kEndpointId));
        return 2;
    }
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Blocked before any thread exists, so only sigwait below takes them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const std::string space = jorn::endpointNamespace();
    // Without the hub's endpoint the adaptor has no frame: a start that cannot open it (the
    // daemon or another host holds IPC id 12 in this id space) ends before it reports ready.
    qlm::Mesquite* hub = qlm::Mesquite::getInstance();
    if (hub->getKFrame() == nullptr || hub->getKFrame()->getInterface() == nullptr) {
        std::fprintf(stderr, "cindral-host ends: the hub's IPC id %d is held by another process of JORN_NS=%s\n",
                     static_cast<int>(qlm::kEndpointId), space.c_str());
        return 1;
    }
    frame::Message* notifications = hub->getMessage()->get(qlm::QlmMessage::INDEX_NOTIFICATION);
    auto input = std::make_unique<cindral_host::WirelessInput>(static_cast<unsigned short>(inputId), notifications);
    if (input->getInterface() == nullptr) {
        std::fprintf(stderr, "cindral-host ends: IPC id %d is held by another process of JORN_NS=%s\n", inputId,
                     space.c_str());
        return 1;
    }
    auto adaptor = std::make_unique<qlm::NotificationBegin>();
    input->run();
    tellManagerReachability();
    std::printf("cindral-host ready: the hub on IPC id %d, wireless availability taken on IPC id %d (JORN_NS=%s)\n",
                static_cast<int>(qlm::kEndpointId), inputId, space.c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    // No packet is pushed any more, then the adaptor's frame ends, then the hub.
    input.reset();
    adaptor.reset();
    hub->DestroyMsgAndKFrame();
    std::printf("cindral-host: stopped by signal %d\n", received);
    return 0;
}
