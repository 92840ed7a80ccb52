// Checks where each message id goes, with real clients on the running switch.
#include "libwhorl/tests/WhorlTestClient.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace whorl::test {
namespace {

// Four applications and four device endpoints, unpaired: the devices register with mode 0 and no
// application finds a partner.
class Routing : public ::testing::Test {
protected:
    // Four device paths are fewer than the ten that set the ready flag elsewhere in these tests,
    // so a notice sent here carries flag 0.
    void SetUp() override
    {
        clients["usb1"] = server.device(USB_PORT1);
        clients["bt"] = server.device(iAP2_BT);
        clients["wifi"] = server.device(iAP2_WIFI);
        clients["control"] = server.device(iAP2_CONTROL);
        clients["carplay"] = server.application(AM_CARPLAY);
        clients["ipod"] = server.application(AM_IPOD);
        clients["ea"] = server.application(AM_EA);
    }

    static bool isDevice(const std::string& name) { return name == "usb1" || name == "bt" || name == "wifi" || name == "control"; }

    // Sends the message, then fences that reach every client (11001 to the devices, 22041 to the
    // applications) from the same sender: whatever a client reads before its fence came from the
    // message.
    std::set<std::string> recipients(const std::string& sender, uint32_t cmd, int32_t appMode, int32_t path)
    {
        // The id in the body keeps it distinct from "fence", the body at which reading stops.
        const std::string body = "case " + std::to_string(cmd);
        EXPECT_TRUE(clients[sender]->send(cmd, appMode, path, body));
        EXPECT_TRUE(clients[sender]->send(11001, AM_NONE, CP_NONE, "fence"));
        EXPECT_TRUE(clients[sender]->send(22041, AM_NONE, CP_NONE, "fence"));
        std::set<std::string> got;
        // Every client is read up to its fence, including those expected to get nothing, so the
        // next call starts with no leftovers.
        for (auto& [name, client] : clients) {
            auto before = client->receiveUntilBody("fence");
            if (!before) {
                // A non-fatal failure lets the loop go on and read the remaining clients up to
                // their fences.
                ADD_FAILURE() << name << " saw no fence";
                continue;
            }
            // A device that sent the case message gets the application fence too; nothing else.
            for (const auto& m : *before) {
                // The whole message is compared, header included: the switch must forward it
                // unchanged.
                EXPECT_EQ(m, message(cmd, appMode, path, body)) << name << " got other bytes";
                got.insert(name);
            }
        }
        return got;
    }

    // Declared before the clients and so destroyed after them: they go while the switch object
    // still exists.
    SwitchUnderTest server;
    // Looking up an unknown name with [] adds a null pointer, so senders must be names set in
    // SetUp and still present.
    std::map<std::string, std::unique_ptr<WhorlTestClient>> clients;
};

// All rows share one switch and run in order, so a row that changed a mode or pairing would affect
// the rows after it.
TEST_F(Routing, TableOfSendersAndRecipients)
{
    using Names = std::set<std::string>;
    const Names apps = {"carplay", "ipod", "ea"};
    const Names devices = {"usb1", "bt", "wifi", "control"};
    struct Case {
        const char* sender;
        uint32_t cmd;
        int32_t appMode;
        int32_t path;
        Names expected;
    };
    // Some ids follow the header: 11003 with iAP2_BT reaches only "bt", and with USB_PORT2, which
    // nobody registered, reaches no one. Others fix the recipient themselves: 11009 names neither
    // mode nor path and still reaches "bt". 11004 and 21999 need a paired partner, so they reach
    // no one here.
    const Case cases[] = {
        {"carplay", 11002, AM_NONE, CP_NONE, devices},
        {"carplay", 11003, AM_NONE, iAP2_BT, {"bt"}},
        {"carplay", 11003, AM_NONE, USB_PORT2, {}},
        {"carplay", 11004, AM_NONE, CP_NONE, {}},
        {"carplay", 11007, AM_NONE, USB_PORT1, {"usb1"}},
        {"carplay", 11009, AM_NONE, CP_NONE, {"bt"}},
        {"carplay", 11011, AM_NONE, CP_NONE, {"control"}},
        {"carplay", 11012, AM_NONE, CP_NONE, {"control"}},
        {"carplay", 11014, AM_NONE, iAP2_WIFI, {"wifi"}},
        {"carplay", 11500, AM_NONE, CP_NONE, {}},
        {"ea", 12005, AM_EA, USB_PORT1, {"usb1"}},
        {"usb1", 21003, AM_NONE, USB_PORT1, apps},
        {"usb1", 21007, AM_IPOD, USB_PORT1, {"ipod"}},
        {"usb1", 21007, AM_NONE, USB_PORT1, apps},
        {"usb1", 21011, AM_NONE, USB_PORT1, {"carplay"}},
        {"usb1", 21014, AM_NONE, USB_PORT1, {"wifi", "carplay"}},
        {"usb1", 21015, AM_NONE, USB_PORT1, {"wifi"}},
        {"usb1", 21500, AM_NONE, USB_PORT1, {}},
        {"usb1", 21999, AM_NONE, USB_PORT1, {}},
        {"usb1", 22042, AM_NONE, USB_PORT1, apps},
        {"usb1", 22046, AM_NONE, USB_PORT1, {"carplay", "ipod", "ea", "control"}},
        {"usb1", 22111, AM_NONE, USB_PORT1, {"ea"}},
        {"usb1", 22100, AM_NONE, USB_PORT1, {}},
        {"usb1", 5, AM_NONE, USB_PORT1, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recipients(c.sender, c.cmd, c.appMode, c.path), c.expected) << c.sender << " " << c.cmd;
    }
    // An empty recipient set looks the same for an unknown id and a missing partner; the log tells
    // them apart.
    EXPECT_THAT(server.log, zorv::test::Logged("Error unKnownCmd[11500]"));
    EXPECT_THAT(server.log, zorv::test::Logged("handleClientCommand [5] is not defined commend!!!"));
    EXPECT_THAT(server.log, zorv::test::Logged("ERROR : handleClientCmd() result[-6727]"));
}

TEST_F(Routing, PairingThroughTheDevicesModeAndReset)
{
    // Erasing another map entry leaves this reference valid.
    auto& device = *clients["usb1"];
    // No application of mode 1 yet: the mode is kept, the message goes nowhere.
    std::set<std::string> none;
    clients.erase("carplay");
    // The switch notices the closed connection in its own time; without this wait 21004 could
    // still find the old application.
    ASSERT_TRUE(server.waitForLog("Client Deregistered"));
    EXPECT_EQ(recipients("usb1", 21004, AM_CARPLAY, USB_PORT1), none);
    EXPECT_THAT(server.log, zorv::test::Logged("ERROR : handleClientCmd() result[-6714]"));

    // The mode kept from 21004 pairs this newcomer with usb1 as it registers, which brings the
    // notice at once.
    auto carplay = server.application(AM_CARPLAY);
    auto notice = carplay->receive();
    ASSERT_TRUE(notice);
    EXPECT_EQ(cmdOf(*notice), kEvtiAP2dReady);
    EXPECT_EQ(notice->size(), kReadyNoticeSize);
    EXPECT_EQ((*notice)[72], 0);  // not ready yet

    // The id that reached no one in the table now has a partner; 11004 below checks the opposite
    // direction.
    ASSERT_TRUE(device.send(21999, AM_NONE, USB_PORT1, "to my app"));
    auto toApp = carplay->receive();
    ASSERT_TRUE(toApp);
    EXPECT_EQ(bodyOf(*toApp), "to my app");
    ASSERT_TRUE(carplay->send(11004, AM_CARPLAY, CP_NONE, "to my device"));
    auto toDevice = device.receive();
    ASSERT_TRUE(toDevice);
    EXPECT_EQ(bodyOf(*toDevice), "to my device");

    // 21001 with mode 0 unpairs both sides; the message then goes to every application.
    clients["carplay"] = std::move(carplay);
    // The application is back in the map, so recipients() reads its fences too.
    const std::set<std::string> apps = {"carplay", "ipod", "ea"};
    EXPECT_EQ(recipients("usb1", 21001, AM_NONE, USB_PORT1), apps);
    // 21999 reaches no one again, which shows that the pairing is gone.
    EXPECT_EQ(recipients("usb1", 21999, AM_NONE, USB_PORT1), none);
}

TEST_F(Routing, ModeThreeDoesNotChangeTheDevice)
{
    const std::set<std::string> apps = {"carplay", "ipod", "ea"};
    // The mode in the header does not narrow the recipients to "ea" here: all three applications
    // get the message.
    EXPECT_EQ(recipients("bt", 21004, AM_EA, iAP2_BT), apps);
    // The fences have come back by now, so the switch has already handled the message and the
    // absence of the line means something.
    EXPECT_THAT(server.log, ::testing::Not(zorv::test::Logged("Client's mode is EA")));
}

TEST_F(Routing, RepeatedIdsAreLoggedOnceWithTheirCount)
{
    auto& device = *clients["usb1"];
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(device.send(22100, AM_NONE, USB_PORT1));
    }
    // A different id ends the run and brings out the count: three sends are one logged and two
    // repeats, hence [2].
    ASSERT_TRUE(device.send(22101, AM_NONE, USB_PORT1));
    // Waiting for both lines of 22101 also ensures that all three 22100 messages were handled
    // before they are counted.
    ASSERT_TRUE(server.waitForLog("cmd : 22101, _beforecmd: 22100[2]", 2));
    EXPECT_THAT(server.log, zorv::test::LoggedTimes("cmd : 22100, _beforecmd:", 2));  // entry and return, once
}

} // namespace
} // namespace whorl::test
