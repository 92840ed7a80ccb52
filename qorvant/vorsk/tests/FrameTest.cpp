// Checks the message frame on the process's real hub.
#include "qorvant/vorsk/src/frames/UFrame.h"

#include "platform/shm/SsmInterface.h"
#include "qorvant/vorsk/src/lists/UListPortState.h"
#include "qorvant/vorsk/src/base/UPaths.h"
#include "qorvant/vorsk/tests/AttachFixture.h"
#include "qorvant/vorsk/tests/FrameFixture.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qlm::usb::test {
namespace {

const std::string kHubDiag = kHost + "/zq_hub_diag";

// The message frame on the process's real hub, fed on the test's thread. The device side
// (tree, mounting) is played as in the attach tests.
class FrameTest : public AttachFixture {
protected:
    void SetUp() override
    {
        AttachFixture::SetUp();
        UClock::Set(mHubClock);
        UPort::m_hub_max_port = 0;
        mFrame = makeFrame();
        mSetting = USingleton<USetting>::GetInstance();
        mCoding = mSetting->GetUsbCoding();
        for (std::uint8_t port = 1; port <= 4; ++port) {
            mAdaption[port - 1] = mSetting->GetUsbAdaption(port);
        }
    }
    void TearDown() override
    {
        mFrame.reset();
        // The coding and the hub interfaces are the process's settings, kept from one frame to
        // the next as they are from one start of the service to the next: the next case meets
        // them as this one did.
        mSetting->SetUsbCoding(mCoding);
        for (std::uint8_t port = 1; port <= 4; ++port) {
            mSetting->SetUsbAdaption(port, mAdaption[port - 1]);
        }
        AttachFixture::TearDown();
    }

    std::unique_ptr<UFrame> makeFrame()
    {
        const std::vector<frame::QueueInfo> pushList{
            frame::QueueInfo("TARQ", mHub.queue(QlmMessage::INDEX_TARQ))};
        return std::make_unique<UFrame>(mHub.interface(), mHub.queue(QlmMessage::INDEX_USB), pushList);
    }

    // Hands the frame what its queue would: the bytes followed by a zero byte.
    void deliver(unsigned long source, const std::string& bytes)
    {
        std::string copy = bytes + '\0';
        mFrame->event_handler(source, static_cast<unsigned int>(bytes.size()), copy.data());
    }
    void deliverMessage(std::uint32_t id, std::size_t length = sizeof(UMsgPort))
    {
        std::string bytes(length, '\0');
        BaseMsg header{};
        header.msgId = id;
        std::memcpy(bytes.data(), &header, std::min(length, sizeof header));
        deliver(kInternalMsgEventType, bytes);
    }
    // An Apple phone on each of these head-unit ports, announced once.
    void announceApplePhones(std::initializer_list<std::uint8_t> ports)
    {
        for (std::uint8_t port : ports) {
            UMsgNode node = makeMsg<UMsgNode>(MSG_ORIGIN_UEVENT, MSGID_USB_NODE_ADD);
            node.port = port;
            node.devType = E_DEV_TYPE_APPLE;
            node.vendorId = 0x05AC;
            node.productId = 0x12A8;
            copyText(node.devPath, (kHost + "/usb1/1-1/1-1." + std::to_string(port)).c_str(), 128);
            deliver(kInternalMsgEventType, std::string(reinterpret_cast<const char*>(&node), sizeof node));
        }
    }
    // The daemon's search (its payload is not read) and the detect reports it brings back.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> searchAnswers()
    {
        UMsgPort search = makeMsg<UMsgPort>(MSG_ORIGIN_TARQ, MSGID_USB_SEARCH);
        search.port = 7;
        deliver(kInternalMsgEventType, std::string(reinterpret_cast<const char*>(&search), sizeof search));
        std::vector<std::pair<std::uint32_t, std::uint8_t>> answers;
        for (const std::string& bytes : mHub.drain(QlmMessage::INDEX_TARQ)) {
            const UMsgPort answer = recordFrom<UMsgPort>(bytes.substr(0, sizeof(UMsgPort)));
            answers.emplace_back(answer.header.msgId, answer.port);
        }
        return answers;
    }
    // Diagnosis packets up to and including the self-test result.
    std::vector<std::string> diagUntilResult()
    {
        std::vector<std::string> packets;
        while (auto packet = mDiag.next()) {
            packets.push_back(packet->bytes);
            if (packet->bytes.size() == 6 && packet->bytes.compare(2, 3, bytesOf({0x31, 0x80, 0xAA})) == 0) {
                break;
            }
        }
        return packets;
    }

    HubAccess mHub;
    std::shared_ptr<EventfulClock> mHubClock = std::make_shared<EventfulClock>();
    jorn::test::Peer mDiag{IPC_PEER_DIAG};
    jorn::test::Peer mTestIface{IPC_PEER_TESTIFACE};
    std::unique_ptr<UFrame> mFrame;
    std::shared_ptr<USetting> mSetting;
    E_USB_CODING mCoding = USB_CODING_3;
    E_USB_ADAPTION mAdaption[4] = {};
};

// Its cases need a process of their own: the frame runs on the process's IPC hub (IPC id 12, once
// per process), with the peers' fixed IPC ids, the settings blocks and the hub's port count.
ZORV_ISOLATED_CASES("FrameTest.*");

TEST_F(FrameTest, InternalMessagesWithoutHandlerOrTooShortAreDropped)
{
    struct Case {
        const char* what;
        std::uint32_t id;
        std::size_t length;
        const char* logged;  // null: dropped without a line
    };
    const Case cases[] = {
        {"id 0", 0, sizeof(UMsgPort), "callback for interfaceid:0 doesn't exist"},
        {"id 30", 30, sizeof(UMsgPort), "callback for interfaceid:30 doesn't exist"},
        {"shorter than a header", MSGID_UEVENT_SCAN_PREPARED, 7, nullptr},
        {"mode request shorter than its record", MSGID_USB_CHMODE_AA, sizeof(UMsgChMode) - 1, "too short"},
        {"node message shorter than its record", MSGID_USB_NODE_ADD, sizeof(UMsgPort), "too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plumex::LogCapture log;
        deliverMessage(c.id, c.length);
        if (c.logged != nullptr) {
            EXPECT_THAT(log, zorv::test::Logged(c.logged));
        }
        EXPECT_FALSE(mSetting->IsScaning());
    }
    EXPECT_TRUE(mHub.drainIds(QlmMessage::INDEX_TARQ).empty());
}

TEST_F(FrameTest, ScanNoticesSetTheFlagAndReachTheDaemonWhateverTheGates)
{
    mSetting->SetUsbCoding(USB_CODING_0);
    deliverMessage(MSGID_UEVENT_SCAN_PREPARED);
    EXPECT_TRUE(mSetting->IsScaning());
    EXPECT_EQ(mHub.drainIds(QlmMessage::INDEX_TARQ), std::vector<std::uint32_t>{MSGID_USB_SCAN_PREPARED});
    deliverMessage(MSGID_UEVENT_SCAN_FINISHED);
    EXPECT_FALSE(mSetting->IsScaning());
    EXPECT_EQ(mHub.drainIds(QlmMessage::INDEX_TARQ), std::vector<std::uint32_t>{MSGID_USB_SCAN_FINISHED});
}

TEST_F(FrameTest, FactoryResetForgetsTheAccessorySerialAndHubResetSwitchesThePower)
{
    const std::string serialFile = UPaths::DataDir() + UDevAccessor::kAccessorySerialFileName;
    std::ofstream(serialFile) << "0123456789ABCDEF";
    deliverMessage(MSGID_USB_FACTORY_RESET);
    EXPECT_FALSE(std::filesystem::exists(serialFile));

    writeSys("/class/gpio/gpio70/value", "");
    deliverMessage(MSGID_USB_RESET_HUB);
    EXPECT_EQ(readSys("/class/gpio/gpio70/value"), "0\n");
}

TEST_F(FrameTest, DiagnosisSetsHubInterfacesAndCodingWhichGateTheDaemonsReports)
{
    struct Case {
        const char* what;
        std::string packet;
        std::vector<bool> reaches;  // a detect report of ports 1 to 4
    };
    const Case cases[] = {
        {"interfaces 1 and 3 active", bytesOf({0x83, 0x60, 0x22, 0x09, 0x81, 0x80, 0x00, 0x80, 0x00}),
         {true, false, true, false}},
        {"all active", bytesOf({0x83, 0x60, 0x22, 0x09, 0x81, 0xFF, 0x80, 0x80, 0x80}), {true, true, true, true}},
        {"coding 1 withholds all", bytesOf({0x83, 0x60, 0x22, 0x05, 0x57, 0x00, 0x40}), {false, false, false, false}},
        {"too short to read: nothing changes", bytesOf({0x83, 0x60, 0x22, 0x05, 0x57, 0x00}),
         {false, false, false, false}},
        {"another command: nothing changes", bytesOf({0x84, 0x60, 0x22, 0x05, 0x57, 0x00, 0xC0}),
         {false, false, false, false}},
        {"coding 2 lets them pass", bytesOf({0x83, 0x60, 0x22, 0x05, 0x57, 0x00, 0x80}), {true, true, true, true}},
    };
    UNotifier reporter(UJornOutput::OnProcessHub());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        deliver(IPC_PEER_DIAG, c.packet);
        std::vector<std::uint32_t> expected;
        for (std::uint8_t port = 1; port <= 4; ++port) {
            UMsgPort report = makeMsg<UMsgPort>(MSG_ORIGIN_USB, MSGID_USB_DETECT_ADD);
            report.port = port;
            reporter.Push2TARQ(kInternalMsgEventType, sizeof report, reinterpret_cast<const char*>(&report));
            if (c.reaches[port - 1]) {
                expected.push_back(port);
            }
        }
        std::vector<std::uint32_t> ports;
        for (const std::string& bytes : mHub.drain(QlmMessage::INDEX_TARQ)) {
            ports.push_back(recordFrom<UMsgPort>(bytes).port);
        }
        EXPECT_EQ(ports, expected);
    }
}

TEST_F(FrameTest, HubSelfTestReportsEverySocket)
{
    const std::string selfTest = bytesOf({0x83, 0x60, 0x31, 0x80, 0xAA, 0x03});
    const auto socket = [](int id, bool fault) { return bytesOf({0x01, 0x60, 0x19, 0x06, id, fault ? 1 : 0}); };
    const std::string ok = bytesOf({0x01, 0x60, 0x31, 0x80, 0xAA, 0x01});
    const std::string failed = bytesOf({0x01, 0x60, 0x31, 0x80, 0xAA, 0x02});
    struct Case {
        const char* what;
        std::uint8_t hubPorts;
        const char* answer;  // what the hub leaves in the attribute during the test; null: nothing to read
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"no two-port hub", 0, "15\n", {failed}},
        {"all open and shorted", 2, "15\n",
         {socket(0x66, true), socket(0x67, true), socket(0x68, true), socket(0x69, true), socket(0x6A, true),
          socket(0x6B, true), socket(0x6C, true), socket(0x6D, true), ok}},
        {"no fault", 2, "240\n",
         {socket(0x66, false), socket(0x67, false), socket(0x68, false), socket(0x69, false), socket(0x6A, false),
          socket(0x6B, false), socket(0x6C, false), socket(0x6D, false), ok}},
        {"port 2 open, port 3 shorted", 2, "178\n",
         {socket(0x66, false), socket(0x67, false), socket(0x68, true), socket(0x69, false), socket(0x6A, false),
          socket(0x6B, true), socket(0x6C, false), socket(0x6D, false), ok}},
        {"no result", 2, "255\n", {failed}},
        {"result unreadable", 2, nullptr, {failed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UPort::m_hub_max_port = c.hubPorts;
        writeSys(kHubDiag, "");
        mHubClock->duringSleep = [&] {
            EXPECT_EQ(readSys(kHubDiag), "1\n");  // the test runs
            if (c.answer != nullptr) {
                writeSys(kHubDiag, c.answer);
            } else {
                std::filesystem::remove(sysPath(kHubDiag));
            }
        };
        const long before = mHubClock->elapsedMs();
        deliver(IPC_PEER_DIAG, selfTest);
        EXPECT_EQ(diagUntilResult(), c.expected);
        if (c.hubPorts == 2) {
            EXPECT_EQ(mHubClock->elapsedMs() - before, 1000);
            if (c.answer != nullptr) {
                EXPECT_EQ(readSys(kHubDiag).substr(0, 2), "0\n");  // and is stopped again
            }
        }
    }
}

TEST_F(FrameTest, MountCheckAnswersWithTheTestPortsMountPath)
{
    writeSys("/devices/platform/common_gpio_default/download_id", "0x0\n");
    const std::string stick = addDevice("2", 0x0930, 0x6545, 1, "stick", "AA11");
    const std::string interface = addInterface(stick, 0x0930, 0x6545, 0, "08", 2);
    const std::string disk = interface + "/host0/target0:0:0/0:0:0:0/block/sda";
    writeSys(disk + "/disk_partno", "0\n");
    std::ofstream(mRoot.file("blkid.sda")) << "TYPE=vfat\n";
    send("add", disk, {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}, {"DEVNAME", "sda"}});

    const auto answer = [](bool found, const std::string& path) {
        std::string bytes = bytesOf({0x82, 0x31, 0x01, found ? 1 : 0});
        bytes += path.substr(0, 31);
        bytes.resize(36, '\0');
        return bytes;
    };
    // The board's first controller is test port 1 (index 0); nothing is mounted on test port 2.
    deliver(IPC_PEER_TESTIFACE, bytesOf({0x02, 0x31, 0x02, 0x08, 0x00}));
    auto packet = mTestIface.next();
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->bytes, answer(true, mMount + "/USB/PORT2/PART1/"));
    deliver(IPC_PEER_TESTIFACE, bytesOf({0x02, 0x31, 0x02, 0x08, 0x01}));
    packet = mTestIface.next();
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->bytes, answer(false, ""));

    // Unknown requests get no answer: the next answer is that of the last valid request.
    for (const std::string& unknown : {bytesOf({0x02, 0x31, 0x02, 0x08, 0x03}), bytesOf({0x02, 0x31, 0x02, 0x09, 0x00}),
                                       bytesOf({0x02, 0x31, 0x02, 0x08}), bytesOf({0x02, 0x31, 0x03, 0x08, 0x00})}) {
        deliver(IPC_PEER_TESTIFACE, unknown);
    }
    deliver(IPC_PEER_TESTIFACE, bytesOf({0x02, 0x31, 0x02, 0x08, 0x02}));
    packet = mTestIface.next();
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->bytes, answer(false, ""));
    EXPECT_EQ(mTestIface.waiting(), 0u);
}

TEST_F(FrameTest, EngineeringMenuNoticesSwitchTheEyePatternTest)
{
    writeSys(kHost + "/port_sel", "");
    writeSys(kHost + "/testmode", "");
    ssmInterface tool;
    const auto notice = [this, &tool](StShmUsbCert cert, const char* text) {
        ASSERT_EQ(tool.write_ssm(ssmID::e_SSM_USB_CERT, &cert, sizeof cert), 0);
        deliver(IPC_PEER_XPM, text);
    };
    // A persistent-block notice names "shm_usb_cert" too, but is not the test settings' notice.
    notice(StShmUsbCert{1, 0, 0, 0}, "changed: shm_usb_cert_persist");
    EXPECT_EQ(readSys(kHost + "/testmode"), "");
    notice(StShmUsbCert{1, 0, 0, 0}, "changed: shm_usb_cert");
    EXPECT_EQ(readSys(kHost + "/port_sel"), "1\n");
    EXPECT_EQ(readSys(kHost + "/testmode"), "4\n");
    notice(StShmUsbCert{1, 2, 0, 0}, "shm_usb_cert");  // 0 to 2 is no request
    EXPECT_EQ(readSys(kHost + "/port_sel"), "1\n");
    notice(StShmUsbCert{0, 2, 0, 0}, "shm_usb_cert");
    EXPECT_EQ(readSys(kHost + "/testmode"), "0\n");
    notice(StShmUsbCert{0, 2, 0, 0}, "something else");
    EXPECT_EQ(readSys(kHost + "/testmode"), "0\n");
}

TEST_F(FrameTest, DaemonsSearchAsksPortOneThenPortTwo)
{
    announceApplePhones({2, 1});
    mHub.drain(QlmMessage::INDEX_TARQ);
    EXPECT_EQ(searchAnswers(), (std::vector<std::pair<std::uint32_t, std::uint8_t>>{{MSGID_USB_DETECT_ADD, 1},
                                                                                    {MSGID_USB_DETECT_ADD, 2}}));
}

// The service stopped and started again in one process: the ports of the first message frame
// went with it, and the second frame reports only what it learns itself, through its own
// notifier (the first one's is gone).
TEST_F(FrameTest, AFrameMadeAfterAnotherReportsOnlyItsOwnPorts)
{
    announceApplePhones({1, 2});
    mFrame.reset();
    mFrame = makeFrame();
    mHub.drain(QlmMessage::INDEX_TARQ);
    EXPECT_TRUE(searchAnswers().empty());

    announceApplePhones({2});
    mHub.drain(QlmMessage::INDEX_TARQ);
    EXPECT_EQ(searchAnswers(), (std::vector<std::pair<std::uint32_t, std::uint8_t>>{{MSGID_USB_DETECT_ADD, 2}}));
}

TEST_F(FrameTest, MediaResetRequestGoesToThePortItNames)
{
    jorn::test::Peer media(IPC_PEER_MEDIA);
    // The engineering menu has made a port state for port 2 (detached); port 1 has none.
    USingleton<UListPortState>::GetInstance()->ProcessSignalQualityTest(2, false);
    const auto resetRequest = [](std::uint8_t port) {
        std::string bytes(216, '\0');
        const std::int32_t cmd = E_CMD_RESET_MODE;
        const std::int32_t devType = E_DEV_TYPE_APPLE;
        std::memcpy(&bytes[4], &cmd, sizeof cmd);
        std::memcpy(&bytes[12], &devType, sizeof devType);
        bytes[16] = static_cast<char>(port);
        bytes.replace(24, 4, "SER1");
        bytes.replace(88, 9, "/dev/bus1");
        return bytes;
    };
    deliver(IPC_PEER_MEDIA, resetRequest(1).substr(0, 19));  // too short: ignored
    deliver(IPC_PEER_MEDIA, resetRequest(1));
    deliver(IPC_PEER_MEDIA, resetRequest(2));
    const auto answer = media.next();
    ASSERT_TRUE(answer);
    const UIapResetResult result = recordFrom<UIapResetResult>(answer->bytes);
    EXPECT_EQ(result.cmd, E_CMD_RESET_MODE);
    EXPECT_EQ(result.port, 2);
    EXPECT_EQ(result.result, E_RESULT_FAIL);  // a detached port cannot be reset
    EXPECT_EQ(media.waiting(), 0u);
}

} // namespace
} // namespace qlm::usb::test
