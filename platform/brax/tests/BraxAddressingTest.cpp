#include "platform/brax/core/Addressing.h"
#include "platform/brax/tests/TestServer.h"
#include "testsupport/FreePort.h"
#include "testsupport/ScopedSetting.h"


#include <gtest/gtest.h>

#include <cstdlib>

using namespace brax_test;

namespace {

// Sets BRAX_PORT_MAP for one case and puts back what it was after it. The setting is read on the thread
// that starts a server or connects a client, here the test's own, so no other thread of the
// program reads the environment while it changes.
class PortMapSetting {
public:
    explicit PortMapSetting(const std::string& map) : mSetting("BRAX_PORT_MAP", map.c_str()) {}

private:
    zorv::test::ScopedSetting mSetting;
};

} // namespace

TEST(BraxAddressing, PortMapMovesListedPortsOnly)
{
    const PortMapSetting map(" 49531=1234 ,80=8080,bad,7=,=9,70000=5,6=0,5=6=7");
    struct Case {
        unsigned short port;
        unsigned short mapped;
    };
    const Case cases[] = {{49531, 1234}, {80, 8080}, {81, 81}, {7, 7}, {6, 6}, {5, 5}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(kelp::detail::mappedPort(c.port), c.mapped) << c.port;
    }
}

TEST(BraxAddressing, WithoutAMapEveryPortStays)
{
    EXPECT_EQ(kelp::detail::mappedPort(49531), 49531);
}

// A port is one server's: a second server on it fails to start instead of sharing its
// connections (or serving the other address family beside it).
TEST(BraxAddressing, ASecondServerOnATakenPortDoesNotStart)
{
    const unsigned short port = zorv::test::freeLoopbackPort();
    kelp::BraxServer first("first_server", port);
    first.start();
    kelp::BraxServer second("second_server", port);
    EXPECT_THROW(second.start(), kelp::BraxException);
    EXPECT_FALSE(second.isRunning());
    first.stop(false);
}

TEST(BraxAddressing, ServersAndClientsOfAMappedPortMeetOnTheTargetPort)
{
    const unsigned short target = zorv::test::freeLoopbackPort();
    const PortMapSetting map("41=" + std::to_string(target));
    ItemResource resource;
    kelp::WsService service("shop");
    kelp::BraxServer server("mapped_server", 41);
    service.addResource(&resource);
    server.addService(service);
    server.start();
    EXPECT_EQ(server.getPort(), target);
    resource.create("Lamp", "red");

    // The client names the specified port, and the loopback host the code uses.
    auto client = kelp::BraxClientFactory::instance().get(
        kelp::BraxClientConnectOption(41, "::1", /*secure=*/false, /*debug=*/false,
                                      kelp::BraxClientConnectOption::DEFAULT_USER, /*keepAlive=*/false));
    EXPECT_EQ(TestServer::callWith(*client, "GET", kItems).status, 200);

    Recorder recorder;
    auto subscriber = kelp::WsSubscribeClientFactory::instance().get(41, "::1", false, "");
    ASSERT_TRUE(subscriber->subscribe(
        kelp::WsSubscribeCondition(kItems, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false),
        recorder.callback()));
    const auto received = recorder.waitFor(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].handler, "data");
    server.stop(true);
}

TEST(BraxAddressing, TheIpv6LoopbackFallsBackToIpv4WhereTheMachineLacksIt)
{
    EXPECT_EQ(kelp::detail::connectHost("::1"), kelp::detail::hasIpv6Loopback() ? "::1" : "127.0.0.1");
    EXPECT_EQ(kelp::detail::connectHost("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(kelp::detail::connectHost("localhost"), "localhost");
}
