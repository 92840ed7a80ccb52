// Checks the host program from outside: partial messages, the client bound, readiness and stop.
#include "libwhorl/tests/WhorlTestClient.h"

#include "testsupport/ChildProcess.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace whorl::test {
namespace {

// The host program on a socket of a temporary directory, with devices and applications played
// by this test.
class Host : public ::testing::Test {
protected:
    explicit Host(std::vector<std::string> environment = {})
        : host(WHORL_HOST, {}, withSocket(dir, std::move(environment)))
    {
    }

    static std::vector<std::string> withSocket(const zorv::test::TempDir& dir, std::vector<std::string> environment)
    {
        environment.push_back("WHORL_SOCKET_PATH=" + dir.file("iAp2Socket"));
        environment.push_back("PLUMEX_LOG_LEVEL=info");
        return environment;
    }

    std::unique_ptr<WhorlTestClient> registered(uint32_t cmd, int32_t appMode, int32_t path)
    {
        auto client = std::make_unique<WhorlTestClient>(dir.file("iAp2Socket"));
        const std::size_t before = host.countLines("Client Registered");
        client->send(cmd, appMode, path);
        EXPECT_TRUE(
            zorv::test::eventuallyMatches([&] { return host.countLines("Client Registered"); }, ::testing::Gt(before)));
        return client;
    }

    zorv::test::TempDir dir;
    zorv::test::ChildProcess host;
};

// The host accepts every length a header can announce, and its allocator (under the address
// sanitizer) fails any allocation above 256 MiB instead of ending the process: a switch that
// sized a buffer from the announced length alone would fail on the first body byte. The clients
// that never register and the messages that never finish are kept for the test's length.
std::vector<std::string> unlimitedMessagesWithSmallAllocations()
{
    const char* inherited = std::getenv("ASAN_OPTIONS");
    std::string options = inherited != nullptr ? std::string(inherited) + ":" : std::string();
    return {"WHORL_MAX_MESSAGE_BYTES=4294967295", "WHORL_MAX_PENDING_BYTES=2147483648", "WHORL_MAX_CLIENTS=210",
            "WHORL_IDENTIFY_MS=3600000", "WHORL_MESSAGE_STALL_MS=3600000",
            "ASAN_OPTIONS=" + options + "max_allocation_size_mb=256:allocator_may_return_null=1"};
}

std::size_t residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stoul(line.substr(6));
        }
    }
    return 0;
}

std::vector<uint8_t> headerAndOneBodyByte(uint32_t totalLength)
{
    std::vector<uint8_t> bytes = message(22041, AM_NONE, USB_PORT2, "x");
    std::memcpy(bytes.data() + 64, &totalLength, sizeof(totalLength));
    return bytes;
}

class UnboundedHost : public Host {
protected:
    UnboundedHost() : Host(withEveryLine(unlimitedMessagesWithSmallAllocations())) {}

    // Every accept is counted below.
    static std::vector<std::string> withEveryLine(std::vector<std::string> environment)
    {
        environment.push_back("PLUMEX_LOG_REPEATS=0");
        return environment;
    }

    // A client the switch has taken in. What it sends is then read no later than a message the
    // device sends after it: in a pass the switch serves its clients, in descending descriptor
    // order, before it accepts. A client whose bytes came before its accept was read a pass
    // later, after a client that connected in between and was accepted with it, and so was heard
    // after that one.
    std::unique_ptr<WhorlTestClient> takenIn()
    {
        const std::size_t before = host.countLines("added new client");
        auto client = std::make_unique<WhorlTestClient>(dir.file("iAp2Socket"));
        EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return host.countLines("added new client"); },
                                                  ::testing::Gt(before)));
        return client;
    }

    // One message from the device to the application: every byte that reached the switch before
    // it has been handled once it arrives.
    void roundTrip(WhorlTestClient& device, WhorlTestClient& app)
    {
        ASSERT_TRUE(device.send(22041, AM_NONE, USB_PORT1, "served"));
        auto served = app.receive();
        ASSERT_TRUE(served);
        EXPECT_EQ(bodyOf(*served), "served");
    }
};

TEST_F(UnboundedHost, PartialMessagesHoldOnlyWhatArrivedAndANewcomerAtTheClientBoundTakesTheLongestSilentsPlace)
{
    auto carplay = registered(kCmdRegisterApp, AM_CARPLAY, CP_NONE);
    auto usb = registered(kEvtRegisterDevice, AM_NONE, USB_PORT1);
    roundTrip(*usb, *carplay);
    // 1 GiB announced, one byte sent: the switch neither fails nor holds the announced length.
    WhorlTestClient gigabyte(dir.file("iAp2Socket"));
    ASSERT_TRUE(gigabyte.sendBytes(headerAndOneBodyByte(0x40000000u)));
    roundTrip(*usb, *carplay);
    const std::size_t before = residentKiB(host.pid());
    // 200 more clients announce 1 MiB each and send one body byte.
    std::vector<std::unique_ptr<WhorlTestClient>> partial;
    for (int i = 0; i < 200; ++i) {
        partial.push_back(takenIn());
        ASSERT_TRUE(partial.back()->sendBytes(headerAndOneBodyByte(1024 * 1024)));
        roundTrip(*usb, *carplay);
    }
    EXPECT_LT(residentKiB(host.pid()), before + 32 * 1024) << "held for 200 one-byte bodies";
    // The gigabyte's sender goes on; the first of the 200 is now the one silent longest.
    ASSERT_TRUE(gigabyte.sendBytes(std::vector<uint8_t>(4096, 'g')));
    roundTrip(*usb, *carplay);
    // 203 of 210 connections: seven more are taken; the eighth takes the place of the first of
    // the 200, which is closed with a log line.
    std::vector<std::unique_ptr<WhorlTestClient>> more;
    for (int i = 0; i < 7; ++i) {
        more.push_back(std::make_unique<WhorlTestClient>(dir.file("iAp2Socket")));
    }
    auto newcomer = registered(kCmdRegisterApp, AM_IPOD, CP_NONE);
    EXPECT_TRUE(partial.front()->waitForClose());
    EXPECT_TRUE(host.waitForLine("has been silent longest of 210 clients, the limit; disconnecting to make room"));
    EXPECT_EQ(host.countLines("to make room"), 1u);
    roundTrip(*usb, *newcomer);
    // The gigabyte's sender is still connected and served: its message is in the bounds.
    ASSERT_TRUE(gigabyte.sendBytes(std::vector<uint8_t>(4096, 'g')));
    roundTrip(*usb, *carplay);
    EXPECT_TRUE(host.running());
}

TEST_F(Host, ReadyNoticeWifiConfigurationOversizedHeaderAndStop)
{
    auto carplay = registered(kCmdRegisterApp, AM_CARPLAY, CP_NONE);
    std::vector<std::unique_ptr<WhorlTestClient>> devices;
    for (int32_t path : {1, 2, 3, 4, 20, 21, 30, 40, 41, 100}) {
        devices.push_back(registered(kEvtRegisterDevice, AM_NONE, path));
    }
    auto notice = carplay->receive();
    ASSERT_TRUE(notice);
    ASSERT_EQ(notice->size(), 76u);
    EXPECT_EQ(cmdOf(*notice), kEvtiAP2dReady);
    uint32_t flag = 0;
    std::memcpy(&flag, notice->data() + 72, 4);
    EXPECT_EQ(flag, 1u);

    // 21014 from the USB device reaches the Wi-Fi device (path 30) and the CarPlay application.
    WhorlTestClient& usb = *devices[0];
    WhorlTestClient& wifi = *devices[6];
    const std::vector<uint8_t> configuration = message(21014, AM_NONE, USB_PORT1, std::string("ssid\0psk", 8));
    ASSERT_TRUE(usb.sendBytes(configuration));
    auto atWifi = wifi.receive();
    ASSERT_TRUE(atWifi);
    EXPECT_EQ(*atWifi, configuration);
    auto atApp = carplay->receive();
    ASSERT_TRUE(atApp);
    // The next thing the application reads is that message: the ready notice came once.
    EXPECT_EQ(*atApp, configuration);

    // A header announcing 4 GiB disconnects only its sender.
    std::vector<uint8_t> huge = message(22041, AM_NONE, USB_PORT2);
    const uint32_t fourGiB = 0xFFFFFFFFu;
    std::memcpy(huge.data() + 64, &fourGiB, 4);
    ASSERT_TRUE(devices[1]->sendBytes(huge));
    EXPECT_TRUE(devices[1]->waitForClose());
    ASSERT_TRUE(usb.send(22041, AM_NONE, USB_PORT1, "served"));
    auto served = carplay->receive();
    ASSERT_TRUE(served);
    EXPECT_EQ(bodyOf(*served), "served");

    host.sendSignal(SIGTERM);
    auto status = host.waitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    EXPECT_TRUE(carplay->waitForClose());
}

} // namespace
} // namespace whorl::test
