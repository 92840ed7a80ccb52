// A running vynd with the simulated head-unit services: the test plays the connection manager
// (IPC id 12) and the CarPlay process (IPC id 9).

#include "vynd/testing/PeerPackets.h"
#include "vynd/testing/HeadUnitSim.h"

#include "platform/brax/tests/TestServer.h"
#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/FreePort.h"
#include "testsupport/WaitFor.h"


#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using zorv::test::ChildProcess;

using vyn::testing::intAt;
using vyn::testing::packet;

int32_t idOf(const jorn::test::Packet& received)
{
    int32_t id = 0;
    std::memcpy(&id, received.bytes.data(), 4);
    return id;
}

// The next packet of that id, skipping others.
std::optional<jorn::test::Packet> nextOf(jorn::test::Peer& peer, int32_t id)
{
    const auto deadline = std::chrono::steady_clock::now() + zorv::test::kEventLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        auto received = peer.next(10s);
        if (received && received->bytes.size() >= 4 && idOf(*received) == id) {
            return received;
        }
    }
    return std::nullopt;
}

TEST(VyndClientsProcess, CodingRegistersInputTargetsAndPermissionsOnce)
{
    vyn::testing::HeadUnitSim sim(true);
    sim.listAll();
    jorn::test::Peer daemon(12);
    jorn::test::Peer carplay(9);
    ASSERT_TRUE(daemon.isOpen() && carplay.isOpen());
    ChildProcess vynd(VYND_PROGRAM, {},
                      {"PLUMEX_LOG_LEVEL=all", "BRAX_PORT_MAP=" + sim.portMap() + ",49531=" + std::to_string(zorv::test::freeLoopbackPort()) +
                                                 ",49533=" + std::to_string(zorv::test::freeLoopbackPort()),
                       "VYND_BRAND_ID_FILE=/nonexistent/brand_id"});
    ASSERT_TRUE(vynd.waitForLine("[VYN][Manager] vynd ready", 60s));
    EXPECT_TRUE(sim.log.waitFor({"SUBSCRIBE /?name=speechactivationcontroller,guidance,factoryresetcontroller,"
                                 "notificationmanager,callservices,osdatacollection,PermissionManagement"}));

    const std::string coding("\x00\x01\x00\x00\x00", 5);
    ASSERT_TRUE(daemon.send(40, packet(1009, coding)));
    EXPECT_TRUE(nextOf(daemon, 1003).has_value());
    EXPECT_TRUE(sim.log.waitFor({"POST /input/inputTargets", "\"pontilo\"", "\"touch\""}));
    EXPECT_TRUE(sim.log.waitFor({"POST /input/inputTargets", "\"pontiloSkipForward\"", "\"key\""}));
    EXPECT_TRUE(sim.log.waitFor({"POST /input/inputTargets", "\"pontiloSkipBackwards\"", "\"key\""}));
    EXPECT_TRUE(sim.log.waitFor({"SUBSCRIBE /input/inputStates/", "?$fields=advancedState"}, 2));

    EXPECT_TRUE(sim.log.waitFor({"registerPermission", "\"Carplay\""}));
    EXPECT_TRUE(sim.log.waitFor({"unregisterPermission", "BaiduCarlife"}));
    EXPECT_TRUE(sim.log.waitFor({"unregisterPermission", "HUAWEI HiCar"}));
    const auto initial = nextOf(daemon, 1023);
    ASSERT_TRUE(initial.has_value());
    EXPECT_EQ(36u, initial->bytes.size());
    const auto toCarplay = nextOf(carplay, 43);
    ASSERT_TRUE(toCarplay.has_value());
    EXPECT_EQ(36u, toCarplay->bytes.size());

    const std::string carplayElement = sim.permissions.findByName("Carplay");
    ASSERT_FALSE(carplayElement.empty());
    EXPECT_TRUE(sim.log.waitFor({"SUBSCRIBE /PermissionManagement/permissions/" + carplayElement}));
    ASSERT_TRUE(daemon.send(40, packet(1024, std::string("\x01\x01\x00\x00\x00", 5))));
    EXPECT_TRUE(sim.log.waitFor({"POST /PermissionManagement/permissions/" + carplayElement, "applyPermission",
                                 "\"mic\""}));
    sim.permissions.update(carplayElement, "type", std::string("mic"));
    sim.permissions.update(carplayElement, "result", std::string("once"));
    sim.permissions.update(carplayElement, "action", std::string("applyPermission"));
    const auto applied = nextOf(daemon, 1024);
    ASSERT_TRUE(applied.has_value());
    ASSERT_EQ(9u, applied->bytes.size());
    EXPECT_EQ(1, applied->bytes[8]);

    // A second coding message creates no second set of input targets.
    ASSERT_TRUE(daemon.send(40, packet(1009, coding)));
    EXPECT_TRUE(vynd.waitForLine("[VYN][Client] input client already initialized"));
    EXPECT_EQ(3u, sim.log.count({"POST /input/inputTargets"}));
}

// The program headunit-sim on free ports, the same for a restarted one, and vynd's own two
// servers moved beside them.
struct SimProgramPorts {
    std::string map;

    SimProgramPorts()
    {
        for (const unsigned short fixed : {80, 49611, 49706, 49600, 30001, 49670, 49501, 49521, 49580, 49550, 49531, 49533}) {
            map += (map.empty() ? "" : ",") + std::to_string(fixed) + "=" + std::to_string(zorv::test::freeLoopbackPort());
        }
    }

    std::unique_ptr<ChildProcess> startSim() const
    {
        auto sim = std::make_unique<ChildProcess>(HEADUNIT_SIM_PROGRAM, std::vector<std::string>{},
                                                  std::vector<std::string>{"BRAX_PORT_MAP=" + map});
        EXPECT_TRUE(sim->waitForLine("headunit-sim ready")) << sim->output();
        return sim;
    }
};

// The URI CarPlay's permission element is subscribed at (the Bluetooth one carries a field
// selection), once the service shows the subscription.
std::string carplaySubscription(const ChildProcess& sim)
{
    const std::string prefix = "SUBSCRIBE /PermissionManagement/permissions/";
    std::string uri;
    zorv::test::waitFor([&] {
        for (const std::string& line : sim.lines()) {
            if (line.rfind(prefix, 0) == 0 && line.find('?') == std::string::npos) {
                uri = line.substr(std::string("SUBSCRIBE ").size());
            }
        }
        return !uri.empty();
    });
    return uri;
}

// A permission service that restarts (ended, or killed) holds only "bt": vynd sees it go and
// come back, registers CarPlay with it again, reports the permissions anew, asks the new element
// again the pop-up the service showed when it went, and asks it for the user's answer, so that a
// projection connect gets its pop-up.
TEST(VyndClientsProcess, APermissionServiceThatRestartsIsRegisteredWithAndAskedAgain)
{
    const SimProgramPorts ports;
    auto sim = ports.startSim();
    jorn::test::Peer daemon(12);
    jorn::test::Peer carplay(9);
    ASSERT_TRUE(daemon.isOpen() && carplay.isOpen());
    ChildProcess vynd(VYND_PROGRAM, {},
                      {"PLUMEX_LOG_LEVEL=all", "BRAX_PORT_MAP=" + ports.map, "VYND_BRAND_ID_FILE=/nonexistent/brand_id"});
    ASSERT_TRUE(vynd.waitForLine("[VYN][Manager] vynd ready", 60s));
    ASSERT_TRUE(daemon.send(40, packet(1009, std::string("\x00\x01\x00\x00\x00", 5))));
    ASSERT_TRUE(sim->waitForLine("\"targetApplicationName\":\"Carplay\"")) << sim->output();
    ASSERT_TRUE(nextOf(daemon, 1023).has_value());
    ASSERT_FALSE(carplaySubscription(*sim).empty());

    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        // The microphone pop-up is shown when the service goes.
        ASSERT_TRUE(daemon.send(40, packet(1024, std::string("\x01\x01\x00\x00\x00", 5))));
        ASSERT_TRUE(sim->waitForLine("POST " + carplaySubscription(*sim) + " {\"action\":\"applyPermission\",\"type\":\"mic\"}"))
            << sim->output();
        sim->sendSignal(signal);
        ASSERT_TRUE(sim->waitForExit().has_value());
        sim = ports.startSim();
        EXPECT_TRUE(sim->waitForLine("\"registerPermission\"")) << sim->output();
        EXPECT_EQ(1u, sim->countLines("\"targetApplicationName\":\"Carplay\""));
        const std::string element = carplaySubscription(*sim);
        ASSERT_FALSE(element.empty()) << sim->output();
        EXPECT_TRUE(nextOf(daemon, 1023).has_value());
        // Asked anew of the restarted service, without a request of the connection manager.
        const std::string asked = "POST " + element + " {\"action\":\"applyPermission\",\"type\":";
        EXPECT_TRUE(sim->waitForLine(asked + "\"mic\"}")) << sim->output();

        const std::size_t located = sim->countLines(asked + "\"location\"}");
        ASSERT_TRUE(daemon.send(40, packet(1024, std::string("\x01\x00\x00\x00\x00", 5))));
        EXPECT_TRUE(zorv::test::waitFor([&] { return sim->countLines(asked + "\"location\"}") == located + 1; }))
            << sim->output();
        EXPECT_EQ(1u, sim->countLines(asked + "\"mic\"}"));
    }
    EXPECT_EQ(0u, vynd.countLines("status :404")) << vynd.output();
}

// A data-collection service that restarts (ended, or killed) holds its item at a new URI: vynd
// sees it go and come back and finds the item anew, so that the record of a CarPlay session
// that ends after the restart reaches the service.
TEST(VyndClientsProcess, ADataCollectionServiceThatRestartsTakesTheNextRecord)
{
    constexpr uint8_t kSupported = 0x02;
    constexpr uint8_t kConnecting = 0x04;
    const std::string followed = "SUBSCRIBE /osdatacollection/collectionItems/";
    const std::string created = "[VYN][Client][DataCollection] Created sendDataToDCU at response: ";
    const SimProgramPorts ports;
    auto sim = ports.startSim();
    jorn::test::Peer daemon(12);
    jorn::test::Peer carplay(9);
    jorn::test::Peer bluetooth(8);
    ASSERT_TRUE(daemon.isOpen() && carplay.isOpen() && bluetooth.isOpen());
    ChildProcess vynd(VYND_PROGRAM, {},
                      {"PLUMEX_LOG_LEVEL=all", "BRAX_PORT_MAP=" + ports.map, "VYND_BRAND_ID_FILE=/nonexistent/brand_id"});
    ASSERT_TRUE(vynd.waitForLine("[VYN][Manager] vynd ready", 60s));
    ASSERT_TRUE(daemon.send(40, packet(1009, std::string("\x00\x01\x00\x00\x00", 5))));
    ASSERT_TRUE(bluetooth.send(40, packet(9, std::string("\x02\x00\x00\x00", 4))));
    ASSERT_TRUE(vynd.waitForLine("[VYN][PCM] PCM started")) << vynd.output();
    ASSERT_TRUE(sim->waitForLine(followed)) << sim->output();
    ASSERT_TRUE(daemon.send(40, vyn::testing::knownDeviceList(2, kSupported)));

    std::size_t records = 0;
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        sim->sendSignal(signal);
        ASSERT_TRUE(sim->waitForExit().has_value());
        sim = ports.startSim();
        ASSERT_TRUE(sim->waitForLine(followed)) << vynd.output();

        const std::size_t ended = vynd.countLines("[VYN][Server] end Session of service");
        ASSERT_TRUE(daemon.send(40, vyn::testing::knownDeviceList(2, kSupported | kConnecting)));
        ASSERT_TRUE(daemon.send(40, vyn::testing::knownDeviceList(2, kSupported)));
        ASSERT_TRUE(zorv::test::waitFor([&] { return vynd.countLines("[VYN][Server] end Session of service") > ended; }))
            << vynd.output();
        ++records;
        EXPECT_TRUE(zorv::test::waitFor([&] { return vynd.countLines(created) == records; })) << vynd.output();
        EXPECT_TRUE(sim->waitForLine(R"(\"status\":\"2\",\"page\":\"Carplay\")")) << sim->output();
    }
    EXPECT_EQ(0u, vynd.countLines("sendDataToDCU failed")) << vynd.output();
}

// The sim's ports and the service's two servers moved to free ones.
struct VyndPorts {
    unsigned short phoneConnection = zorv::test::freeLoopbackPort();
    unsigned short smartphoneIntegration = zorv::test::freeLoopbackPort();

    std::string map(const vyn::testing::HeadUnitSim& sim) const
    {
        return "BRAX_PORT_MAP=" + sim.portMap() + ",49531=" + std::to_string(phoneConnection) +
               ",49533=" + std::to_string(smartphoneIntegration);
    }
};

// The smartphone-integration server listens once the coding has arrived, not before; the
// phone-connection server starts with the Bluetooth start state.
TEST(VyndClientsProcess, TheSmartphoneIntegrationPortListensOnlyAfterTheCoding)
{
    vyn::testing::HeadUnitSim sim(true);
    jorn::test::Peer daemon(12);
    jorn::test::Peer bluetooth(8);
    ASSERT_TRUE(daemon.isOpen() && bluetooth.isOpen());
    const VyndPorts ports;
    ChildProcess vynd(VYND_PROGRAM, {}, {"PLUMEX_LOG_LEVEL=all", ports.map(sim), "VYND_BRAND_ID_FILE=/nonexistent/brand_id"});
    ASSERT_TRUE(vynd.waitForLine("[VYN][Manager] vynd ready", 60s));
    // Handled on the manager thread after everything that start-up queued.
    ASSERT_TRUE(bluetooth.send(40, packet(9, std::string("\x02\x00\x00\x00", 4))));
    ASSERT_TRUE(vynd.waitForLine("[VYN][PCM] PCM started"));
    EXPECT_TRUE(zorv::test::waitFor([&] { return brax_test::accepts(ports.phoneConnection); }));
    EXPECT_FALSE(brax_test::accepts(ports.smartphoneIntegration)) << vynd.output();

    ASSERT_TRUE(daemon.send(40, packet(1009, std::string("\x00\x01\x00\x00\x00", 5))));
    EXPECT_TRUE(zorv::test::waitFor([&] { return brax_test::accepts(ports.smartphoneIntegration); })) << vynd.output();
}

// Two identical codings leave the input client's subscriptions in place: a touch that the
// input service publishes in a CarPlay session reaches CarPlay.
TEST(VyndClientsProcess, ATouchReachesCarPlayAfterTwoIdenticalCodings)
{
    constexpr uint8_t kSupported = 0x02;
    constexpr uint8_t kConnecting = 0x04;
    constexpr int32_t kTouchPanelStates = 12;
    vyn::testing::HeadUnitSim sim(true);
    sim.listAll();
    jorn::test::Peer daemon(12);
    jorn::test::Peer carplay(9);
    jorn::test::Peer bluetooth(8);
    ASSERT_TRUE(daemon.isOpen() && carplay.isOpen() && bluetooth.isOpen());
    const VyndPorts ports;
    ChildProcess vynd(VYND_PROGRAM, {}, {"PLUMEX_LOG_LEVEL=all", ports.map(sim), "VYND_BRAND_ID_FILE=/nonexistent/brand_id"});
    ASSERT_TRUE(vynd.waitForLine("[VYN][Manager] vynd ready", 60s));

    const std::string coding("\x00\x01\x00\x00\x00", 5);
    ASSERT_TRUE(daemon.send(40, packet(1009, coding)));
    ASSERT_TRUE(sim.log.waitFor({"SUBSCRIBE /input/inputStates/", "?$fields=advancedState"}, 2));
    ASSERT_TRUE(daemon.send(40, packet(1009, coding)));
    ASSERT_TRUE(vynd.waitForLine("[VYN][Client] input client already initialized")) << vynd.output();
    EXPECT_EQ(3u, sim.log.count({"POST /input/inputTargets"}));

    ASSERT_TRUE(bluetooth.send(40, packet(9, std::string("\x02\x00\x00\x00", 4))));
    ASSERT_TRUE(vynd.waitForLine("[VYN][PCM] PCM started"));
    ASSERT_TRUE(daemon.send(40, vyn::testing::knownDeviceList(2, kSupported)));
    ASSERT_TRUE(daemon.send(40, vyn::testing::knownDeviceList(2, kSupported | kConnecting)));
    ASSERT_TRUE(vynd.waitForLine("[VYN][Server] create new smartphoneIntegrationSessions ")) << vynd.output();

    const std::string touchTarget = sim.inputTargets.findByName("pontilo");
    ASSERT_FALSE(touchTarget.empty());
    const std::string touchState =
        sim.inputTargets.snapshot(touchTarget)->getObject("inputStateClass")->getValue<std::string>("uri");
    Poco::JSON::Array::Ptr x = new Poco::JSON::Array();
    x->add(120);
    sim.inputStates.update(touchState.substr(touchState.rfind('/') + 1), "touchesClientX", x);
    // The subscription's first delivery, the state as it was before the touch, may reach vynd
    // only now and go to CarPlay first: the touch is the state that follows it.
    std::optional<jorn::test::Packet> touch;
    do {
        touch = nextOf(carplay, kTouchPanelStates);
        ASSERT_TRUE(touch.has_value()) << vynd.output();
        ASSERT_LE(4u + 184u, touch->bytes.size());
    } while (intAt(touch->bytes, 4 + 40) == 0);
    EXPECT_EQ(120, intAt(touch->bytes, 4 + 40));
}

std::optional<std::string> nextOfPeer(jorn::test::Peer& peer, int32_t id)
{
    const auto received = nextOf(peer, id);
    return received ? std::optional<std::string>(received->bytes) : std::nullopt;
}

// The head unit's speech, guidance, call-services, factory-reset and notification services
// reach the projected phones and the connection manager, each played by the test.
TEST(VyndClientsProcess, HeadUnitServicesReachThePhonesAndTheDaemon)
{
    constexpr uint8_t kSupported = 0x02;
    constexpr uint8_t kConnecting = 0x04;
    vyn::testing::HeadUnitSim sim(true);
    sim.listAll();
    sim.registry.setService("speechactivationcontroller", "");
    const std::string call = sim.calls.findByName("call");
    jorn::test::Peer daemon(12);
    jorn::test::Peer carplay(9);
    jorn::test::Peer androidAuto(2);
    jorn::test::Peer carlife(1013);
    jorn::test::Peer hicar(1020);
    jorn::test::Peer bluetooth(8);
    ASSERT_TRUE(daemon.isOpen() && carplay.isOpen() && androidAuto.isOpen() && carlife.isOpen() && hicar.isOpen() &&
                bluetooth.isOpen());
    ChildProcess vynd(VYND_PROGRAM, {},
                      {"PLUMEX_LOG_LEVEL=all",
                       "BRAX_PORT_MAP=" + sim.portMap() + ",49531=" + std::to_string(zorv::test::freeLoopbackPort()) +
                           ",49533=" + std::to_string(zorv::test::freeLoopbackPort()),
                       "VYND_BRAND_ID_FILE=/nonexistent/brand_id"});
    ASSERT_TRUE(vynd.waitForLine("[VYN][Manager] vynd ready", 60s));

    // Factory reset: the daemon is asked (the registry lists the controller before the call
    // services), its answer registers the resettable, the controller's request reaches the
    // daemon and the daemon's result the controller.
    const auto collect = nextOfPeer(daemon, 1012);
    ASSERT_TRUE(collect.has_value()) << vynd.output();
    EXPECT_EQ(4u, collect->size());
    // Call services: the car's call service is idle.
    const auto idle = nextOfPeer(daemon, 1011);
    ASSERT_TRUE(idle.has_value());
    EXPECT_EQ(packet(1011, std::string(6, '\0')), *idle);
    ASSERT_TRUE(daemon.send(40, packet(1012, std::string(19, '\0'))));
    ASSERT_TRUE(sim.log.waitFor({"POST /factoryresetcontroller/resettables ", R"("isFactoryDefault":"false")",
                                 R"("name":"pontilo")"}));
    ASSERT_TRUE(zorv::test::waitFor([&] { return !sim.resettables.findByName("pontilo").empty(); }));
    const std::string resettable = sim.resettables.findByName("pontilo");
    ASSERT_TRUE(sim.log.waitFor({"SUBSCRIBE /factoryresetcontroller/resettables/" + resettable}));
    sim.resettables.update(resettable, "state", std::string("resetRequest"));
    const auto performing = nextOfPeer(daemon, 1006);
    ASSERT_TRUE(performing.has_value());
    EXPECT_EQ(packet(1006, std::string(1, '\x02')), *performing);
    EXPECT_TRUE(sim.log.waitFor({"POST /factoryresetcontroller/resettables/" + resettable, R"("state":"performing")"}));
    ASSERT_TRUE(daemon.send(40, packet(1006, std::string(1, '\x03'))));
    EXPECT_TRUE(sim.log.waitFor({"POST /factoryresetcontroller/resettables/" + resettable, R"("state":"ok")",
                                 R"("isFactoryDefault":"true")"}));

    // A Wi-Fi notice becomes a notification; once dismissed it is unwatched and deleted.
    std::string notice(64, '\0');
    notice.replace(0, 7, "WlanOff");
    notice[20] = 1;
    notice[52] = 70;
    ASSERT_TRUE(daemon.send(40, packet(1017, notice)));
    ASSERT_TRUE(sim.log.waitFor({"POST /notificationmanager/notifications/ ", R"("name":"WlanOff")",
                                 R"("dismissable":true)", R"("dismissed":false)", R"("headline":"")",
                                 R"("iconRefID":0)", R"("priority":0)", R"("text":"")", R"("textIdHmi":70)",
                                 R"("timestamp":0)", R"("triggerAction":false)"}));
    ASSERT_TRUE(zorv::test::waitFor([&] { return !sim.notifications.findByName("WlanOff").empty(); }));
    const std::string notification = sim.notifications.findByName("WlanOff");
    const std::string notificationUri = "/notificationmanager/notifications/" + notification;
    ASSERT_TRUE(sim.log.waitFor({"SUBSCRIBE " + notificationUri + "?$fields=dismissed"}));
    sim.notifications.update(notification, "dismissed", true);
    EXPECT_TRUE(sim.log.waitFor({"DELETE " + notificationUri}));
    EXPECT_TRUE(vynd.waitForLine("[VYN][Client] Event [" + notificationUri + "?$fields=dismissed] - isUnsubscribe 1"));

    // Speech: once CarPlay is coded, the controller's listing is announced to CarPlay alone.
    ASSERT_TRUE(daemon.send(40, packet(1009, std::string("\x00\x01\x00\x00\x00", 5))));
    ASSERT_TRUE(nextOf(daemon, 1003).has_value());
    sim.registry.setService("speechactivationcontroller", sim.urlOf(vyn::testing::SimPorts::SPEECH));
    const auto available = nextOfPeer(carplay, 39);
    ASSERT_TRUE(available.has_value()) << vynd.output();
    EXPECT_EQ(4096u, available->size());
    EXPECT_EQ(1, (*available)[4]);

    // Guidance in a CarPlay session: the head unit's route reaches the phone once; the phone's
    // own guidance ends it.
    ASSERT_TRUE(bluetooth.send(40, packet(9, std::string("\x02\x00\x00\x00", 4))));
    ASSERT_TRUE(vynd.waitForLine("[VYN][PCM] PCM started"));
    ASSERT_TRUE(daemon.send(40, vyn::testing::knownDeviceList(2, kSupported)));
    ASSERT_TRUE(daemon.send(40, vyn::testing::knownDeviceList(2, kSupported | kConnecting)));
    // The session exists once it is logged as created: from then on it is the current one.
    ASSERT_TRUE(vynd.waitForLine("[VYN][Server] create new smartphoneIntegrationSessions "));
    const std::string context = sim.drivingContexts.findByName("drivingContext");
    const std::string contextUri = "/guidance/drivingContexts/" + context;
    ASSERT_TRUE(sim.log.waitFor({"SUBSCRIBE " + contextUri}));
    Poco::JSON::Object::Ptr route = new Poco::JSON::Object();
    route->set("destination", std::string("home"));
    sim.drivingContexts.update(context, "activeRoute", route);
    const auto guiding = nextOfPeer(carplay, 9);
    ASSERT_TRUE(guiding.has_value()) << vynd.output();
    EXPECT_EQ(std::string("\x01\x00", 2), guiding->substr(4, 2));
    sim.drivingContexts.update(context, "activeRoute", route);
    ASSERT_TRUE(carplay.send(40, packet(9, std::string("\x01\x00", 2))));
    EXPECT_TRUE(sim.log.waitFor({"DELETE " + contextUri + "?$fields=activeRoute"}));
    // The route is gone: the next guidance state is "not guiding", no second "guiding" before it.
    const auto ended = nextOfPeer(carplay, 9);
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(std::string("\x00\x00", 2), ended->substr(4, 2));

    // The connection manager's session start registers CarPlay's assistant; the session's end
    // withdraws it.
    ASSERT_TRUE(daemon.send(40, packet(1018, std::string("A1\0\0\0\x02\x00", 7))));
    EXPECT_TRUE(sim.log.waitFor({"POST /speechactivationcontroller/speechAssistants ", R"("name":"siri")"}));
    ASSERT_TRUE(zorv::test::waitFor([&] { return !sim.speechAssistants.findByName("siri").empty(); }));
    const std::string siri = sim.speechAssistants.findByName("siri");
    ASSERT_TRUE(daemon.send(40, vyn::testing::knownDeviceList(2, kSupported)));
    EXPECT_TRUE(sim.log.waitFor({"DELETE /speechactivationcontroller/speechAssistants/" + siri}));

    // A breakdown call in a HiCar session: the phone hangs up all its calls, the daemon is told.
    ASSERT_TRUE(daemon.send(40, vyn::testing::knownDeviceList(13, kSupported)));
    ASSERT_TRUE(daemon.send(40, vyn::testing::knownDeviceList(13, kSupported | kConnecting)));
    ASSERT_TRUE(zorv::test::waitFor(
        [&] { return vynd.countLines("[VYN][Server] create new smartphoneIntegrationSessions ") == 2; }));
    sim.calls.update(call, "serviceType", std::string("breakdownCall"));
    const auto hangUp = nextOfPeer(hicar, 0);
    ASSERT_TRUE(hangUp.has_value()) << vynd.output();
    EXPECT_EQ(4096u, hangUp->size());
    EXPECT_EQ(4, intAt(*hangUp, 4 + 4));
    EXPECT_EQ(1, intAt(*hangUp, 4 + 8));
    const auto breakdown = nextOfPeer(daemon, 1011);
    ASSERT_TRUE(breakdown.has_value());
    EXPECT_EQ(packet(1011, std::string("\0\0\0\0\0\x01", 6)), *breakdown);
    // An unknown word sends nothing: the next report is that of the idle call service.
    sim.calls.update(call, "serviceType", std::string("ecall"));
    EXPECT_TRUE(vynd.waitForLine("[VYN][Client][eCall] unknown service type ecall is ignored"));
    sim.calls.update(call, "serviceType", std::string("idle"));
    const auto idleAgain = nextOfPeer(daemon, 1011);
    ASSERT_TRUE(idleAgain.has_value());
    EXPECT_EQ(packet(1011, std::string(6, '\0')), *idleAgain);

    // Android Auto, CarLife and HiCar were not coded: none heard of the speech controller.
    for (jorn::test::Peer* peer : {&androidAuto, &carlife, &hicar}) {
        while (auto received = peer->next(100ms)) {
            EXPECT_NE(39, idOf(*received));
        }
    }
}

} // namespace
