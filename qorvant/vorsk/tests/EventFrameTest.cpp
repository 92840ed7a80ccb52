// Checks the event frame: socket retries, the scan and the uevent loop.
#include "qorvant/vorsk/src/frames/UEventFrame.h"

#include "common/IpcPeerId.h"
#include "libmesquite/include/UsbMessages.h"
#include "qorvant/vorsk/src/lists/UListNode.h"
#include "qorvant/vorsk/src/netlink/UNetLink.h"
#include "qorvant/vorsk/src/base/UPort.h"
#include "qorvant/vorsk/src/base/USetting.h"
#include "qorvant/vorsk/src/USingleton.h"
#include "qorvant/vorsk/tests/FrameFixture.h"
#include "qorvant/vorsk/tests/Uevents.h"
#include "qorvant/vorsk/tests/VorskTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <optional>
#include <thread>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace qlm::usb::test {
namespace {

// Uevents as a test feeds them; the socket opens after a number of failed tries.
class FedSource : public UUeventSource {
public:
    struct Script {
        int failedOpens = 0;
        int opens = 0;
        std::deque<std::string> datagrams;
        // Datagrams that come only while the thread waits without a time limit: the kernel sent
        // them after the last look for more had found none.
        std::deque<std::string> later;
        std::vector<int> timeouts;  // of every Receive
    };
    explicit FedSource(std::shared_ptr<Script> script) : mScript(std::move(script)) {}

    int Open() override { return ++mScript->opens > mScript->failedOpens ? 0 : -1; }
    Result Receive(char* buffer, std::size_t size, int timeoutMs, std::size_t& length) override
    {
        mScript->timeouts.push_back(timeoutMs);
        std::deque<std::string>& from =
            mScript->datagrams.empty() && timeoutMs < 0 ? mScript->later : mScript->datagrams;
        if (from.empty()) {
            return Result::Timeout;
        }
        const std::string datagram = from.front();
        from.pop_front();
        length = std::min(size, datagram.size());
        std::memcpy(buffer, datagram.data(), length);
        return Result::Datagram;
    }

private:
    std::shared_ptr<Script> mScript;
};

// The event frame on the process's real hub, driven call by call on the test's thread.
class EventFrameTest : public VorskTest {
protected:
    void SetUp() override
    {
        UClock::Set(mClock);
        UPort::m_hub_max_port = 0;
        mFrame = std::make_unique<UEventFrame>(mHub.interface(), mHub.queue(QlmMessage::INDEX_UEVENT),
                                               std::vector<frame::QueueInfo>{},
                                               std::make_unique<FedSource>(mScript));
    }
    // The node list and the hub's queues are the process's: the nodes a case's uevents made and
    // the messages it left would make the next case's "add" of the same device no news, or its
    // queue not empty.
    void TearDown() override
    {
        mFrame.reset();
        USingleton<UListNode>::GetInstance()->RemoveAllNodes();
        mHub.drainIds(QlmMessage::INDEX_USB);
        UClock::Set(nullptr);
    }

    void call() { mFrame->event_handler(0, 0, nullptr); }
    std::vector<std::string> diagPackets(std::size_t count)
    {
        std::vector<std::string> packets;
        while (packets.size() < count) {
            auto packet = mDiag.next();
            if (!packet) {
                break;
            }
            packets.push_back(packet->bytes);
        }
        return packets;
    }

    HubAccess mHub;
    std::shared_ptr<FakeClock> mClock = std::make_shared<FakeClock>();
    std::shared_ptr<FedSource::Script> mScript = std::make_shared<FedSource::Script>();
    jorn::test::Peer mDiag{IPC_PEER_DIAG};
    std::unique_ptr<UEventFrame> mFrame;
};

TEST_F(EventFrameTest, StartUpReportsRetriesTheSocketScansAndFollowsUevents)
{
    mScript->failedOpens = 2;
    call();
    EXPECT_EQ(mFrame->GetState(), UEventFrame::STATE_OPENING);
    EXPECT_EQ(diagPackets(3), (std::vector<std::string>{bytesOf({0x01, 0x60, 0x22, 0x51, 0xEC, 0xFF}),
                                                        bytesOf({0x01, 0x60, 0x22, 0x10, 0x05, 0xFF, 0xFF, 0xFF}),
                                                        bytesOf({0x01, 0x60, 0x22, 0x24, 0x7C, 0x00})}));

    // The socket is tried every two seconds until it opens; only then comes the scan.
    call();
    call();
    EXPECT_EQ(mFrame->GetState(), UEventFrame::STATE_OPENING);
    call();
    EXPECT_EQ(mFrame->GetState(), UEventFrame::STATE_SCANNING);
    EXPECT_EQ(mScript->opens, 3);
    EXPECT_EQ(mClock->elapsedMs(), 3 * UEventFrame::kOpenRetryMs);
    EXPECT_TRUE(mHub.drainIds(QlmMessage::INDEX_USB).empty());

    // Without the head unit's two-port hub the scan ends with the hub's three diagnosis reports.
    call();
    EXPECT_EQ(mFrame->GetState(), UEventFrame::STATE_RUNNING);
    EXPECT_EQ(mHub.drainIds(QlmMessage::INDEX_USB),
              (std::vector<std::uint32_t>{MSGID_UEVENT_SCAN_PREPARED, MSGID_UEVENT_SCAN_FINISHED}));
    EXPECT_EQ(diagPackets(3), (std::vector<std::string>{bytesOf({0x01, 0x60, 0x22, 0x80, 0xAA, 0x01}),
                                                        bytesOf({0x01, 0x60, 0x22, 0x18, 0xE8, 0x01}),
                                                        bytesOf({0x01, 0x60, 0x19, 0x06, 0x65, 0x01})}));

    // Running: while the message frame has not yet seen the end of the scan, it is told again.
    auto setting = USingleton<USetting>::GetInstance();
    setting->SetScaning(true);
    mScript->datagrams.push_back(uevent("add", "/devices/virtual/misc/x", {{"SUBSYSTEM", "misc"}}));
    call();
    // Told before each wait for a burst: before the uevent's, and again before the next wait.
    EXPECT_EQ(mHub.drainIds(QlmMessage::INDEX_USB),
              (std::vector<std::uint32_t>{MSGID_UEVENT_SCAN_FINISHED, MSGID_UEVENT_SCAN_FINISHED}));
    EXPECT_TRUE(mScript->datagrams.empty());
    setting->SetScaning(false);
    call();
    EXPECT_TRUE(mHub.drainIds(QlmMessage::INDEX_USB).empty());
    // Nothing else is due on the thread: it waits for the next uevent without a time limit
    // (-1), and after a uevent takes those already waiting (0), never polling with a time limit.
    ASSERT_FALSE(mScript->timeouts.empty());
    EXPECT_LT(mScript->timeouts.front(), 0);
    for (int timeout : mScript->timeouts) {
        EXPECT_LE(timeout, 0);
    }
}

// A device's uevents come in a burst: those already waiting are handled in the same call, in
// order, rather than one per call of the frame, which comes only after its idle pace.
TEST_F(EventFrameTest, UeventsAlreadyWaitingAreHandledInOneCall)
{
    for (int pass = 0; pass < 3; ++pass) {
        call();
    }
    ASSERT_EQ(mFrame->GetState(), UEventFrame::STATE_RUNNING);
    EXPECT_EQ(mHub.drainIds(QlmMessage::INDEX_USB),
              (std::vector<std::uint32_t>{MSGID_UEVENT_SCAN_PREPARED, MSGID_UEVENT_SCAN_FINISHED}));
    mScript->timeouts.clear();
    for (const char* name : {"n0", "n1", "n2"}) {
        mScript->datagrams.push_back(uevent("add", std::string("/devices/virtual/net/") + name, {{"SUBSYSTEM", "net"}}));
    }
    call();
    EXPECT_TRUE(mScript->datagrams.empty());
    EXPECT_EQ(mHub.drainIds(QlmMessage::INDEX_USB),
              (std::vector<std::uint32_t>{MSGID_USB_NET_ADD, MSGID_USB_NET_ADD, MSGID_USB_NET_ADD}));
    for (const char* name : {"n0", "n1", "n2"}) {
        EXPECT_NE(USingleton<UListNode>::GetInstance()->FindNode((std::string("/devices/virtual/net/") + name).c_str()), nullptr)
            << name;
    }
    // One wait for the first, then a look for more until none is there, then the wait for the
    // next burst (the fed source ends it).
    EXPECT_EQ(mScript->timeouts, (std::vector<int>{-1, 0, 0, 0, -1}));

    // With none waiting, a call handles nothing and waits once.
    mScript->timeouts.clear();
    call();
    EXPECT_EQ(mScript->timeouts, std::vector<int>{-1});
    EXPECT_TRUE(mHub.drainIds(QlmMessage::INDEX_USB).empty());
}

// A uevent that comes just after a burst was handled (a device's interface a little after the
// device) is handled in the same call, not one idle pace of the frame later.
TEST_F(EventFrameTest, UeventComingAfterABurstIsWaitedForInTheSameCall)
{
    for (int pass = 0; pass < 3; ++pass) {
        call();
    }
    ASSERT_EQ(mFrame->GetState(), UEventFrame::STATE_RUNNING);
    mHub.drainIds(QlmMessage::INDEX_USB);
    mScript->timeouts.clear();
    mScript->datagrams.push_back(uevent("add", "/devices/virtual/net/early", {{"SUBSYSTEM", "net"}}));
    mScript->later.push_back(uevent("add", "/devices/virtual/net/late", {{"SUBSYSTEM", "net"}}));
    call();
    EXPECT_TRUE(mScript->later.empty());
    EXPECT_EQ(mHub.drainIds(QlmMessage::INDEX_USB), (std::vector<std::uint32_t>{MSGID_USB_NET_ADD, MSGID_USB_NET_ADD}));
    EXPECT_EQ(mScript->timeouts, (std::vector<int>{-1, 0, -1, 0, -1}));
}

// The frames told of a burst are woken once it is handled, not at each push: a reader asleep on
// the USB queue before the burst takes its messages, in order, after the call; none stays asleep
// with a message waiting.
TEST_F(EventFrameTest, AReaderAsleepOnTheUsbQueueTakesTheBurstsMessagesOnceItIsHandled)
{
    for (int pass = 0; pass < 3; ++pass) {
        call();
    }
    ASSERT_EQ(mFrame->GetState(), UEventFrame::STATE_RUNNING);
    mHub.drainIds(QlmMessage::INDEX_USB);
    std::optional<std::string> first;
    std::thread reader([&] { first = mHub.next(QlmMessage::INDEX_USB); });
    for (const char* name : {"w0", "w1"}) {
        mScript->datagrams.push_back(uevent("add", std::string("/devices/virtual/net/") + name, {{"SUBSYSTEM", "net"}}));
    }
    call();
    reader.join();
    ASSERT_TRUE(first.has_value()) << "the reader was never woken";
    BaseMsg header{};
    ASSERT_GE(first->size(), sizeof header);
    std::memcpy(&header, first->data(), sizeof header);
    EXPECT_EQ(header.msgId, MSGID_USB_NET_ADD);
    EXPECT_EQ(mHub.drainIds(QlmMessage::INDEX_USB), std::vector<std::uint32_t>{MSGID_USB_NET_ADD});
}

TEST_F(EventFrameTest, WithTheTwoPortHubTheScanReportsNothingToDiagnosis)
{
    UPort::m_hub_max_port = 2;
    call();
    EXPECT_EQ(diagPackets(3).size(), 3u);
    call();
    call();
    EXPECT_EQ(mFrame->GetState(), UEventFrame::STATE_RUNNING);
    EXPECT_EQ(mHub.drainIds(QlmMessage::INDEX_USB),
              (std::vector<std::uint32_t>{MSGID_UEVENT_SCAN_PREPARED, MSGID_UEVENT_SCAN_FINISHED}));
    // A marker packet sent after the scan is the next thing diagnosis sees.
    jorn::test::Peer marker(7);
    ASSERT_TRUE(marker.send(IPC_PEER_DIAG, "end"));
    auto next = mDiag.next();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->bytes, "end");
}

// A program that runs the whole service (a test build of the daemon) installs the source that
// the frames the service makes itself listen to.
TEST_F(EventFrameTest, FrameMadeWithoutASourceListensToTheInstalledOne)
{
    auto installed = std::make_shared<FedSource::Script>();
    UUeventSource::SetDefaultMaker([installed] { return std::make_unique<FedSource>(installed); });
    UEventFrame frame(mHub.interface(), mHub.queue(QlmMessage::INDEX_UEVENT), {});
    UUeventSource::SetDefaultMaker(nullptr);

    for (int pass = 0; pass < 3; ++pass) {
        frame.event_handler(0, 0, nullptr);
    }
    EXPECT_EQ(frame.GetState(), UEventFrame::STATE_RUNNING);
    EXPECT_EQ(installed->opens, 1);
    installed->datagrams.push_back(uevent("add", "/devices/virtual/misc/x", {{"SUBSYSTEM", "misc"}}));
    frame.event_handler(0, 0, nullptr);
    EXPECT_TRUE(installed->datagrams.empty());
    EXPECT_EQ(mScript->opens, 0) << "the source given to the other frame is its own";
    // The hub's queues belong to the process: the scan's notices are taken here, not left to
    // the next case.
    EXPECT_EQ(mHub.drainIds(QlmMessage::INDEX_USB),
              (std::vector<std::uint32_t>{MSGID_UEVENT_SCAN_PREPARED, MSGID_UEVENT_SCAN_FINISHED}));
}

// With VORSK_UEVENT_SOCKET the frame the service makes reads its uevents from that socket,
// where a test plays the kernel: its thread sleeps there until a datagram comes, takes only
// whole ones, and is woken to stop.
TEST_F(EventFrameTest, UeventsFromTheSettingsSocketWholeOnlyAndTheSleepingThreadStops)
{
    const std::string path = mRoot.file("uevents");
    const zorv::test::ScopedSetting ueventSocket("VORSK_UEVENT_SOCKET", path.c_str());
    UEventFrame frame(mHub.interface(), mHub.queue(QlmMessage::INDEX_UEVENT), {});
    ASSERT_TRUE(frame.run());
    std::set<std::uint32_t> scan;
    while (scan.size() < 2) {
        const std::optional<std::string> message = mHub.next(QlmMessage::INDEX_USB);
        ASSERT_TRUE(message);
        scan.insert(recordFrom<UMsgPort>(*message).header.msgId);
    }
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const int kernel = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const auto sendDatagram = [&](const std::string& bytes) {
        return ::sendto(kernel, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address) ==
               static_cast<ssize_t>(bytes.size());
    };
    // Longer than the service's buffer: cut, so dropped whole (its head alone is well-formed).
    std::string cut = uevent("add", "/devices/virtual/net/cut0", {{"SUBSYSTEM", "net"}});
    cut += "PAD=" + std::string(UNetLink::kBufferSize, 'x');
    cut.push_back('\0');
    ASSERT_TRUE(sendDatagram(cut));
    ASSERT_TRUE(sendDatagram(uevent("add", "/devices/virtual/net/t0", {{"SUBSYSTEM", "net"}})));
    const std::optional<std::string> added = mHub.next(QlmMessage::INDEX_USB);
    ASSERT_TRUE(added);
    EXPECT_EQ(recordFrom<UMsgPort>(*added).header.msgId, MSGID_USB_NET_ADD);
    EXPECT_EQ(USingleton<UListNode>::GetInstance()->FindNode("/devices/virtual/net/cut0"), nullptr);
    ::close(kernel);

    frame.Stop();  // returns although no uevent comes
}

} // namespace
} // namespace qlm::usb::test
