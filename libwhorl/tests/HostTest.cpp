#include "libwhorl/tests/WhorlTestClient.h"

#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

namespace whorl::test {
namespace {

// The host program on a socket of a temporary directory, with devices and applications played
// by this test.
class Host : public ::testing::Test {
protected:
    Host() : host(WHORL_HOST, {}, {"WHORL_SOCKET_PATH=" + dir.file("iAp2Socket"), "PLUMEX_LOG_LEVEL=info"}) {}

    std::unique_ptr<WhorlTestClient> registered(uint32_t cmd, int32_t appMode, int32_t path)
    {
        auto client = std::make_unique<WhorlTestClient>(dir.file("iAp2Socket"));
        const std::size_t before = host.countLines("Client Registered");
        client->send(cmd, appMode, path);
        EXPECT_TRUE(zorv::test::waitFor([&] { return host.countLines("Client Registered") > before; }));
        return client;
    }

    zorv::test::TempDir dir;
    zorv::test::ChildProcess host;
};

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
