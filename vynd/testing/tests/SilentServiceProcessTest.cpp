// A running vynd whose notification manager takes connections and answers late or never: the
// packets of the daemon and of the Bluetooth application are handled while it holds the
// request of a notification.

#include "vynd/testing/HeadUnitSim.h"
#include "vynd/testing/PeerPackets.h"

#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/FreePort.h"
#include "testsupport/SilentService.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vyn::testing::packet;
using zorv::test::ChildProcess;
using zorv::test::SilentService;

// Silent: the service never answers (the test ends the held request by closing the listener).
// AnswersLater: it answers once the other peers were checked, as a service that takes seconds.
enum class Answer { Silent, AnswersLater };

constexpr const char* kNotificationPost = "POST /notificationmanager/notifications/";

// The simulated head unit's port map, with the service at one fixed port moved to the listener.
std::string portsWith(vyn::testing::HeadUnitSim& sim, unsigned short fixedPort, const SilentService& listener)
{
    std::string ports = sim.portMap();
    const std::string fixed = std::to_string(fixedPort) + "=";
    const std::size_t at = ports.find(fixed);
    EXPECT_NE(at, std::string::npos) << ports;
    if (at != std::string::npos) {
        ports.replace(at, ports.find(',', at) - at, fixed + listener.port());
    }
    return ports;
}

// vynd on that port map, its own two servers on free ports.
std::unique_ptr<ChildProcess> startVynd(const std::string& ports)
{
    return std::make_unique<ChildProcess>(
        VYND_PROGRAM, std::vector<std::string>{},
        std::vector<std::string>{"PLUMEX_LOG_LEVEL=all",
                                 "BRAX_PORT_MAP=" + ports + ",49531=" + std::to_string(zorv::test::freeLoopbackPort()) +
                                     ",49533=" + std::to_string(zorv::test::freeLoopbackPort()),
                                 "VYND_BRAND_ID_FILE=/nonexistent/brand_id"});
}

// The Bluetooth application's start state starts the phone server, which asks the daemon for
// its known list; the daemon's list is taken.
void expectThePeersHandled(ChildProcess& vynd, jorn::test::Peer& daemon, jorn::test::Peer& bluetooth)
{
    ASSERT_TRUE(bluetooth.send(40, packet(9, std::string("\x02\x00\x00\x00", 4))));
    EXPECT_TRUE(vynd.waitForLine("[VYN][PCM] PCM started")) << vynd.output();
    ASSERT_TRUE(daemon.send(40, vyn::testing::knownDeviceList(2, 0x02)));
    EXPECT_TRUE(vynd.waitForLine("[VYN][Jorn][Pnto] dev0 name:iPhone")) << vynd.output();
}

class VyndSilentNotifications : public ::testing::TestWithParam<Answer> {};

// A request the service holds ends only at its time-out (10 s), when the client closes the
// connection: every answer below comes while that connection is open, so none of them waited
// for the time-out.
TEST_P(VyndSilentNotifications, PeersAreHandledWhileTheNotificationManagerHoldsARequest)
{
    vyn::testing::HeadUnitSim sim(true);
    sim.listAll();
    // The notification manager's fixed port is moved to the silent listener.
    auto notifications = std::make_unique<SilentService>(SilentService::Loopback::V6);
    const std::string ports = portsWith(sim, vyn::testing::SimPorts::NOTIFICATION, *notifications);
    jorn::test::Peer daemon(12);
    jorn::test::Peer bluetooth(8);
    ASSERT_TRUE(daemon.isOpen() && bluetooth.isOpen());
    const std::unique_ptr<ChildProcess> started = startVynd(ports);
    ChildProcess& vynd = *started;
    ASSERT_TRUE(vynd.waitForLine("[VYN][Manager] vynd ready", 60s));
    // The clients are made one after the other as the registry names their services: the
    // notification manager's is in place once the next one's turn has come.
    ASSERT_TRUE(vynd.waitForLine("[VYN][Client][managementClient] name service callservices")) << vynd.output();

    // A Wi-Fi notice of the daemon becomes a notification, whose request the manager holds.
    std::string notice(64, '\0');
    notice.replace(0, 7, "WlanOff");
    notice[20] = 1;
    notice[52] = 70;
    ASSERT_TRUE(daemon.send(40, packet(1017, notice)));
    ASSERT_TRUE(zorv::test::waitFor([&] { return notifications->connectionsBeginning(kNotificationPost).came == 1; }, 20s))
        << notifications->firstLines();

    ASSERT_NO_FATAL_FAILURE(expectThePeersHandled(vynd, daemon, bluetooth));
    EXPECT_EQ(notifications->connectionsBeginning(kNotificationPost).closed, 0u);

    if (GetParam() == Answer::AnswersLater) {
        // The late answer is taken: the notification is watched for its dismissal.
        const std::string body = R"({"id": "n1", "name": "WlanOff", "uri": "/notificationmanager/notifications/n1"})";
        notifications->answerAll("HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nLocation: "
                                 "/notificationmanager/notifications/n1\r\nConnection: close\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body);
        EXPECT_TRUE(vynd.waitForLine("/notificationmanager/notifications/n1")) << notifications->firstLines();
    } else {
        notifications.reset();
    }
    // The next list is still handled.
    ASSERT_TRUE(daemon.send(40, vyn::testing::knownDeviceList(2, 0x02 | 0x04)));
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return vynd.countLines("[VYN][Jorn][Pnto] dev0 name:iPhone"); },
                                              ::testing::Ge(2)))
        << vynd.output();
}

INSTANTIATE_TEST_SUITE_P(NotificationManager, VyndSilentNotifications,
                         ::testing::Values(Answer::Silent, Answer::AnswersLater),
                         [](const ::testing::TestParamInfo<Answer>& info) {
                             return info.param == Answer::Silent ? std::string("Silent") : std::string("AnswersLater");
                         });

// Every other head-unit service that vynd is a client of, held in turn: its first connection
// stays unanswered while the daemon's and the Bluetooth application's packets are handled.
struct HeldService {
    const char* name;     // the service's name in the registry
    unsigned short port;  // its fixed port
    // What of the daemon's makes vynd call it, when its start alone does not: the coding (1009)
    // for the permissions, the factory-reset state (1012) that the client asks for as it starts
    // for the controller's registration; sent once vynd has written `after`, if it names a line.
    int32_t daemonPacket;
    std::size_t payloadBytes;
    const char* after;
};

class VyndSilentServices : public ::testing::TestWithParam<HeldService> {};

TEST_P(VyndSilentServices, PeersAreHandledWhileTheServiceHoldsItsFirstConnection)
{
    const HeldService held = GetParam();
    vyn::testing::HeadUnitSim sim(true);
    sim.listAll();
    // The service is reached at the silent listener, by the registry's address and by its port.
    auto service = std::make_unique<SilentService>(SilentService::Loopback::V6);
    sim.registry.setService(held.name, "http://[::1]:" + service->port() + "/" + held.name);
    const std::string ports = portsWith(sim, held.port, *service);
    jorn::test::Peer daemon(12);
    jorn::test::Peer bluetooth(8);
    ASSERT_TRUE(daemon.isOpen() && bluetooth.isOpen());
    const std::unique_ptr<ChildProcess> started = startVynd(ports);
    ChildProcess& vynd = *started;
    ASSERT_TRUE(vynd.waitForLine("[VYN][Manager] vynd ready", 60s));
    if (held.after != nullptr) {
        ASSERT_TRUE(vynd.waitForLine(held.after)) << vynd.output();
    }
    if (held.daemonPacket == 1009) {
        ASSERT_TRUE(daemon.send(40, packet(1009, std::string("\x00\x01\x00\x00\x00", 5))));
    } else if (held.daemonPacket != 0) {
        ASSERT_TRUE(daemon.send(40, packet(held.daemonPacket, std::string(held.payloadBytes, '\0'))));
    }
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return service->connectionsBeginning("").came; }, ::testing::Ge(1)))
        << vynd.output();

    ASSERT_NO_FATAL_FAILURE(expectThePeersHandled(vynd, daemon, bluetooth));
    EXPECT_EQ(service->connectionsBeginning("").closed, 0u) << service->firstLines();

    // The service gone, the next list is still handled.
    service.reset();
    ASSERT_TRUE(daemon.send(40, vyn::testing::knownDeviceList(2, 0x02 | 0x04)));
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return vynd.countLines("[VYN][Jorn][Pnto] dev0 name:iPhone"); },
                                              ::testing::Ge(2)))
        << vynd.output();
}

INSTANTIATE_TEST_SUITE_P(
    HeadUnitServices, VyndSilentServices,
    ::testing::Values(HeldService{"speechactivationcontroller", vyn::testing::SimPorts::SPEECH, 0, 0, nullptr},
                      HeldService{"guidance", vyn::testing::SimPorts::GUIDANCE, 0, 0, nullptr},
                      HeldService{"factoryresetcontroller", vyn::testing::SimPorts::FACTORY_RESET, 1012, 19,
                                  "[VYN][Jorn][Pnto] send collect factory reset"},
                      HeldService{"callservices", vyn::testing::SimPorts::CALL_SERVICES, 0, 0, nullptr},
                      HeldService{"osdatacollection", vyn::testing::SimPorts::DATA_COLLECTION, 0, 0, nullptr},
                      HeldService{"PermissionManagement", vyn::testing::SimPorts::PERMISSION, 1009, 5, nullptr}),
    [](const ::testing::TestParamInfo<HeldService>& info) { return std::string(info.param.name); });

// The registry takes vynd's look-ups and never answers: the daemon's and the Bluetooth
// application's packets are handled while it holds them.
TEST(VyndSilentRegistry, PeersAreHandledWhileTheRegistryHoldsItsLookUps)
{
    vyn::testing::HeadUnitSim sim(true);
    sim.listAll();
    auto registry = std::make_unique<SilentService>(SilentService::Loopback::V6);
    const std::string ports = portsWith(sim, vyn::testing::SimPorts::REGISTRY, *registry);
    jorn::test::Peer daemon(12);
    jorn::test::Peer bluetooth(8);
    ASSERT_TRUE(daemon.isOpen() && bluetooth.isOpen());
    const std::unique_ptr<ChildProcess> vynd = startVynd(ports);
    ASSERT_TRUE(zorv::test::waitFor([&] { return registry->connectionsBeginning("").came >= 1; }, 60s))
        << vynd->output();
    ASSERT_NO_FATAL_FAILURE(expectThePeersHandled(*vynd, daemon, bluetooth));
    EXPECT_EQ(registry->connectionsBeginning("").closed, 0u) << registry->firstLines();
}

} // namespace
