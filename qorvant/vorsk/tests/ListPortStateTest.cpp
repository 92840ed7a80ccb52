// Checks the port list's routing of messages to the port states.
#include "qorvant/vorsk/tests/PortFixture.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

namespace qlm::usb::test {
namespace {

class ListPortStateTest : public PortFixture {};

// Its cases need a process of their own: the port list runs on the service's process-wide
// singletons (the device accessor and its scripted backend, the item list, the mount), its clock and
// the hub's port count (`UPort::m_hub_max_port`), which the fixture sets and a case's ports keep.
ZORV_ISOLATED_CASES("ListPortStateTest.*");

TEST_F(ListPortStateTest, ModeRequestGoesToThePortOfItsDevicePath)
{
    const bool carplay = true;
    scriptedIphone(2, &carplay);
    const std::string phone = attachApple("2", "IPHONE2");
    takeTarq();
    struct Case {
        const char* what;
        std::string devpath;
        std::vector<const char*> logged;
        bool answered;
    };
    const Case cases[] = {
        {"the phone's path (the daemon named port 9)", phone, {}, true},
        {"a path of no head-unit port", "/devices/virtual/misc/x", {"port0 is invalid", "port_state is null"}, false},
        {"a port that never saw a device", kHost + "/usb1/1-1/1-1.1", {"port_state is null"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plumex::LogCapture log;
        ask(MSGID_USB_CHMODE_CP, c.devpath, kApple, kIphone, "IPHONE2", "dev-2");
        for (const char* line : c.logged) {
            EXPECT_THAT(log, zorv::test::Logged(line)) << line;
        }
        const auto answered = results(takeTarq());
        ASSERT_EQ(answered.size(), c.answered ? 1u : 0u);
        if (c.answered) {
            EXPECT_EQ(answered[0].port, 2);
            EXPECT_EQ(answered[0].result, E_RESULT_SUCCESS);
        }
    }
    EXPECT_EQ(mList.GetPortState(1), nullptr);  // requests never make a port state
}

TEST_F(ListPortStateTest, SerialPortEventsGoToThePortOfTheirOwnPathElseToTheLastCarPlayGrant)
{
    const bool carplay = true;
    scriptedIphone(1, &carplay);
    scriptedIphone(2, &carplay);
    const std::string first = attachApple("1", "IPHONE1");
    const std::string second = attachApple("2", "IPHONE2");
    {
        // No CarPlay granted yet: a serial port without a port of its own belongs to no one.
        plumex::LogCapture log;
        send("add", "/devices/virtual/tty/ttyGS0", {{"SUBSYSTEM", "tty"}});
        pump();
        EXPECT_THAT(log, zorv::test::Logged("port0 is invalid"));
        EXPECT_THAT(log, zorv::test::Logged("no msg("));
        send("remove", "/devices/virtual/tty/ttyGS0", {{"SUBSYSTEM", "tty"}});
        pump();
    }
    ask(MSGID_USB_CHMODE_CP, first, kApple, kIphone, "IPHONE1", "dev-1");
    ask(MSGID_USB_CHMODE_CP, second, kApple, kIphone, "IPHONE2", "dev-2");
    ASSERT_EQ(state(1), UPortState::STATE_CP_CHANGING1);
    ASSERT_EQ(state(2), UPortState::STATE_CP_CHANGING1);

    // The first phone's own serial interface: its port, although port 2 was granted last.
    send("add", first + "/1-1.1:1.1/tty/ttyACM0", {{"SUBSYSTEM", "tty"}});
    pump();
    EXPECT_EQ(state(1), UPortState::STATE_CP_CHANGING2);
    EXPECT_EQ(state(2), UPortState::STATE_CP_CHANGING1);

    // The gadget side's serial port has no port: the last grant takes it.
    send("add", "/devices/virtual/tty/ttyGS0", {{"SUBSYSTEM", "tty"}});
    pump();
    EXPECT_EQ(state(2), UPortState::STATE_CP_CHANGING2);
}

TEST_F(ListPortStateTest, PhoneBehindAFurtherHubKeepsItsOwnPortState)
{
    const bool carplay = true;
    scriptedIphone(2, &carplay);  // port 2 of the hub on head-unit port 3
    const std::string phone = attachApple("3/1-1.3.2", "IPHONE32");
    ASSERT_NE(mList.GetPortState(23), nullptr);
    EXPECT_EQ(state(23), UPortState::STATE_CP_SUPPORT);

    ask(MSGID_USB_CHMODE_CP, phone, kApple, kIphone, "IPHONE32", "dev-32");
    const auto answered = results(takeTarq());
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].port, 23);
    EXPECT_EQ(answered[0].result, E_RESULT_SUCCESS);

    send("add", "/devices/virtual/tty/ttyGS0", {{"SUBSYSTEM", "tty"}});
    pump();
    EXPECT_EQ(state(23), UPortState::STATE_CP_CHANGING2);
    EXPECT_EQ(mList.GetPortState(3), nullptr);
}

TEST_F(ListPortStateTest, SearchAsksEveryHeadUnitPortInTurn)
{
    const bool carplay = true;
    scriptedIphone(1, &carplay);
    attachApple("1", "IPHONE1");
    takeTarq();
    const std::size_t mediaBefore = mOutput->sentTo(IPC_PEER_MEDIA).size();

    struct Case {
        const char* what;
        bool fromMedia;
        std::vector<std::uint32_t> toDaemon;
        std::size_t toMedia;
    };
    const Case cases[] = {
        {"the daemon's search", false, {MSGID_USB_DETECT_ADD}, 0},
        {"the media service's search", true, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plumex::LogCapture log;
        for (std::uint8_t port : {1, 2}) {
            UMsgSearch search = makeMsg<UMsgSearch>(MSG_ORIGIN_USB, MSGID_USB_SEARCH);
            search.port = port;
            search.fromMedia = c.fromMedia ? 1 : 0;
            mList.ProcessSearch(&search);
        }
        EXPECT_EQ(ids(takeTarq()), c.toDaemon);
        const auto media = mOutput->sentTo(IPC_PEER_MEDIA);
        ASSERT_EQ(media.size() - mediaBefore, c.toMedia);
        if (c.toMedia != 0) {
            const auto packet = recordFrom<st_usb_pkt>(media.back());
            EXPECT_EQ(packet.cmd, E_CMD_ATTACHED);
            EXPECT_EQ(packet.devType, E_DEV_TYPE_APPLE);
            EXPECT_EQ(packet.port, 1);
        }
        EXPECT_THAT(log, zorv::test::Logged("no msg("));  // port 2 never saw a device
    }
}

} // namespace
} // namespace qlm::usb::test
