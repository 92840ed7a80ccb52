// A running vynd with the simulated head-unit services: the test plays the connection manager
// (IPC id 12) and the CarPlay process (IPC id 9).

#include "vynd/testing/HeadUnitSim.h"

#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/FreePort.h"
#include "testsupport/WaitFor.h"


#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using zorv::test::ChildProcess;

std::string packet(int32_t id, const std::string& payload)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &id, 4);
    return bytes + payload;
}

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

} // namespace
