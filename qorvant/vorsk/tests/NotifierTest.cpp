// Checks what the notifier sends and what it withholds.
#include "qorvant/vorsk/src/base/UNotifier.h"

#include "common/IpcPeerId.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/plumex/LogCapture.h"
#include "qorvant/vorsk/src/USingleton.h"
#include "qorvant/vorsk/tests/VorskTest.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace qlm::usb::test {
namespace {

using Queue = UOutput::Queue;

// Builds the raw bytes of a port message. A length above the header's size is padded with zeros, a
// smaller one cuts the header off; the min() keeps the copy inside both buffers.
std::string message(std::uint32_t id, std::uint8_t port, std::size_t length = sizeof(UMsgPort))
{
    std::string bytes(length, '\0');
    UMsgPort header{};
    header.header.origin = MSG_ORIGIN_UEVENT;
    header.header.msgId = id;
    header.port = port;
    std::memcpy(bytes.data(), &header, std::min(length, sizeof header));
    return bytes;
}

class NotifierTest : public VorskTest {
protected:
    void SetUp() override
    {
        mOutput = std::make_shared<RecordingOutput>();
        mNotifier = std::make_unique<UNotifier>(mOutput);
        // The process-wide settings that the notifier reads, so changing them here opens and
        // closes its gates.
        mSetting = USingleton<USetting>::GetInstance();
    }

    std::shared_ptr<RecordingOutput> mOutput;
    std::unique_ptr<UNotifier> mNotifier;
    std::shared_ptr<USetting> mSetting;
};

// Its cases need a process of their own: the settings blocks the notifier reads and the peer's
// fixed IPC id are the process's.
ZORV_ISOLATED_CASES("NotifierTest.*");

// Two gates stand before this queue: the port must be active and the coding must be valid. Scan
// notices pass both.
TEST_F(NotifierTest, DaemonMessagesPassOnlyActivePortsAndValidCodingExceptScanNotices)
{
    struct Case {
        const char* what;
        E_USB_CODING coding;
        std::uint32_t id;
        std::uint8_t port;
        bool reaches;
    };
    // Port 12 follows port 2 because the last digit names the head-unit port, just as 23 stands
    // for port 2 of a hub on head-unit port 3. The cases with coding 0 or 1 use ports that are
    // active or zero, so there the coding alone decides.
    const Case cases[] = {
        {"detect on active port", USB_CODING_3, MSGID_USB_DETECT_ADD, 1, true},
        {"detect on deactivated port 2", USB_CODING_3, MSGID_USB_DETECT_ADD, 2, false},
        {"port 12 is gated as port 2", USB_CODING_3, MSGID_USB_CHMODE_RESULT_AA, 12, false},
        {"port 5 is beyond the hub interfaces", USB_CODING_3, MSGID_USB_DETECT_REMOVE, 5, true},
        {"scan notice on deactivated port", USB_CODING_3, MSGID_USB_SCAN_PREPARED, 2, true},
        {"coding 1 withholds detect", USB_CODING_1, MSGID_USB_DETECT_ADD, 1, false},
        {"coding 0 withholds results", USB_CODING_0, MSGID_USB_CHMODE_RESULT_CP, 1, false},
        {"coding 0 lets scan finished pass", USB_CODING_0, MSGID_USB_SCAN_FINISHED, 0, true},
        {"coding 2 is valid", USB_CODING_2, MSGID_USB_DETECT_ADD, 3, true},
    };
    // Set once before the loop: port 2 stays inactive for every case, while the coding changes
    // with each.
    mSetting->SetUsbAdaption(2, USB_ADAPTION_INACTIVE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mOutput->clear();
        mSetting->SetUsbCoding(c.coding);
        const std::string bytes = message(c.id, c.port);
        plumex::LogCapture log;
        mNotifier->Push2TARQ(kInternalMsgEventType, static_cast<unsigned int>(bytes.size()), bytes.data());
        ASSERT_EQ(mOutput->pushed().size(), c.reaches ? 1u : 0u);
        if (c.reaches) {
            EXPECT_EQ(mOutput->pushed()[0].queue, Queue::TARQ);
            EXPECT_EQ(mOutput->pushed()[0].bytes, bytes);
        } else {
            // The same line is logged when the coding withholds a message, so it does not tell
            // which gate closed.
            EXPECT_THAT(log, zorv::test::Logged("not send because of not active port"));
        }
    }
}

TEST_F(NotifierTest, OwnQueueWithholdsDeactivatedPortsButNeverTheScanMessages)
{
    mSetting->SetUsbAdaption(4, USB_ADAPTION_INACTIVE);
    mSetting->SetUsbCoding(USB_CODING_0);  // the own queue ignores the coding
    // Each id is pushed for the active port 1 and then for the deactivated port 4, so an id that
    // appears twice in the result has passed the gate for both.
    for (std::uint32_t id : {MSGID_UEVENT_SCAN_PREPARED, MSGID_UEVENT_SCAN_FINISHED, MSGID_USB_NODE_ADD}) {
        for (std::uint8_t port : {1, 4}) {
            const std::string bytes = message(id, port);
            mNotifier->Push2USB(kInternalMsgEventType, static_cast<unsigned int>(bytes.size()), bytes.data());
        }
    }
    // Ids 22 and 23, the scan messages, arrive for both ports. Id 10, the added node, arrives for
    // port 1 alone.
    EXPECT_EQ(mOutput->pushedIds(Queue::USB),
              (std::vector<std::uint32_t>{22, 22, 23, 23, 10}));

    plumex::LogCapture log;
    // Cut to 11 bytes on an active port, so the size is the one reason left for dropping it.
    const std::string shortMessage = message(MSGID_USB_NODE_ADD, 1, 11);
    mNotifier->Push2USB(kInternalMsgEventType, 11, shortMessage.data());
    EXPECT_THAT(log, zorv::test::Logged("wrong size(11)"));
    // The five messages from above are still recorded, and the short one added nothing.
    EXPECT_EQ(mOutput->pushed().size(), 5u);
}

TEST_F(NotifierTest, PacketsGoToTheirReceiversAndMediaOnlyThroughBothGates)
{
    st_storage_pkt storage{};
    storage.origin = 3;
    storage.port = 1;
    st_usb_pkt usbPacket{};
    usbPacket.port = 12;  // packets are gated by the full byte: 12 counts as active

    mSetting->SetUsbAdaption(2, USB_ADAPTION_INACTIVE);
    // Port 2 is inactive, so this packet would be withheld if its port 12 were reduced to 2 as it
    // is for the daemon's queue.
    mNotifier->Send(&storage);
    mNotifier->Send(&usbPacket);
    mSetting->SetUsbCoding(USB_CODING_1);
    // With coding 1 the storage packet still goes out, but to a shorter list of receivers. The two
    // sends after it leave nothing behind, which is why three packets are expected from five
    // calls.
    mNotifier->Send(&storage);
    mNotifier->Send(&usbPacket);
    mNotifier->Send(static_cast<unsigned char>(1), VOLTAGE_SECTION_CRITICAL);

    const std::vector<Sent> sent = mOutput->sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].ids, (std::vector<unsigned short>{41, 14, 21, 43, 45, 42, 23, 38, 25, 1006}));
    EXPECT_EQ(sent[0].bytes.size(), 136u);
    EXPECT_EQ(sent[1].ids, (std::vector<unsigned short>{23, 38}));
    EXPECT_EQ(sent[1].bytes.size(), 360u);
    // Compared with the first list, 23, 38 and 25 have dropped out. The USB packet had just 23 and
    // 38, so with the gate closed it has no receiver left and is not sent.
    EXPECT_EQ(sent[2].ids, (std::vector<unsigned short>{41, 14, 21, 43, 45, 42, 1006}));
}

TEST_F(NotifierTest, VoltageSectionGoesToMediaAndTheProjectionServices)
{
    // One call gives two sends with different records: a packet for the media service, then a
    // notice that 9 and 1013 share. Both carry the section as the number 3.
    mNotifier->Send(static_cast<unsigned char>(0), VOLTAGE_SECTION_NON_CRITICAL_2_1);
    const auto media = mOutput->sentTo(IPC_PEER_MEDIA);
    ASSERT_EQ(media.size(), 1u);
    const auto packet = recordFrom<UVoltagePkt>(media[0]);
    EXPECT_EQ(packet.cmd, 19);
    EXPECT_EQ(packet.devType, 6);
    EXPECT_EQ(packet.section, 3);
    const auto sent = mOutput->sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].ids, (std::vector<unsigned short>{9, 1013}));
    const auto notice = recordFrom<UVoltageNotice>(sent[1].bytes);
    EXPECT_EQ(notice.msgId, 5000);
    EXPECT_EQ(notice.section, 3);
}

TEST_F(NotifierTest, DiagnosisPacketsHaveTheirBytesWhateverTheGates)
{
    // Closes the coding gate and then all four ports, so any packet that still arrives shows that
    // diagnosis goes past both.
    mSetting->SetUsbCoding(USB_CODING_0);
    for (std::uint8_t port = 1; port <= 4; ++port) {
        mSetting->SetUsbAdaption(port, USB_ADAPTION_INACTIVE);
    }
    StDiagUsbDeviceStateData state;
    state.power = 1;
    state.speed = 2;
    state.interfaceClass = 8;
    state.interfaceSubclass = 6;
    state.interfaceProtocol = 0x50;
    state.vid = 0x0930;
    state.pid = 0x6545;
    state.state = 1;

    struct Case {
        std::function<void()> send;
        // Empty means that nothing may be sent to anyone.
        std::vector<unsigned char> bytes;
    };
    // The lambdas run in the loop below, after the record is cleared. Flags are not coded alike:
    // true is 0xFF for over-current, 0x01 for faulty communication and 0x00 for hub support.
    // Vendor and product ids go low byte first, so 0x0930 becomes 0x30, 0x09. Sockets 5 and 0 have
    // no packet.
    const Case cases[] = {
        {[&] { mNotifier->SendExternalOpticalStatus(); }, {0x01, 0x60, 0x22, 0x51, 0xEC, 0xFF}},
        {[&] { mNotifier->SendExternalOpticalErrorCode(); }, {0x01, 0x60, 0x22, 0x10, 0x05, 0xFF, 0xFF, 0xFF}},
        {[&] { mNotifier->SendStatusCommunication(true); }, {0x01, 0x60, 0x22, 0x18, 0xE8, 0x01}},
        {[&] { mNotifier->SendDeviceState(state); },
         {0x01, 0x60, 0x22, 0x18, 0x5D, 1, 2, 8, 6, 0x50, 0x30, 0x09, 0x45, 0x65, 1, 0xFF}},
        {[&] { mNotifier->SendOverCurrent(true); }, {0x01, 0x60, 0x22, 0x24, 0x7C, 0xFF}},
        {[&] { mNotifier->SendOverCurrent(false); }, {0x01, 0x60, 0x22, 0x24, 0x7C, 0x00}},
        {[&] { mNotifier->SendFaultyCommunication(true); }, {0x01, 0x60, 0x19, 0x06, 0x65, 0x01}},
        {[&] { mNotifier->SendSocketOpenCircuit(3, true); }, {0x01, 0x60, 0x19, 0x06, 0x6A, 0x01}},
        {[&] { mNotifier->SendSocketShortCircuit(4, false); }, {0x01, 0x60, 0x19, 0x06, 0x6D, 0x00}},
        {[&] { mNotifier->SendDiagnosisTestResult(false); }, {0x01, 0x60, 0x31, 0x80, 0xAA, 0x02}},
        {[&] { mNotifier->SendDiagHubSupport(true); }, {0x01, 0x60, 0x22, 0x80, 0xAA, 0x00}},
        {[&] { mNotifier->SendSocketOpenCircuit(5, true); }, {}},
        {[&] { mNotifier->SendSocketShortCircuit(0, true); }, {}},
    };
    for (const Case& c : cases) {
        mOutput->clear();
        c.send();
        const auto packets = mOutput->sentTo(IPC_PEER_DIAG);
        if (c.bytes.empty()) {
            // Looks at all receivers, since a packet sent to the wrong one would not show up in
            // the diagnosis list.
            EXPECT_TRUE(mOutput->sent().empty());
            continue;
        }
        ASSERT_EQ(packets.size(), 1u);
        // Compared as unsigned char, because a plain char may be signed and would then hold 0xFF
        // as -1.
        EXPECT_EQ(std::vector<unsigned char>(packets[0].begin(), packets[0].end()), c.bytes);
    }

    mOutput->clear();
    mNotifier->SendMountCheckResult(true, "/tmp/USB/PORT2/PART1/");
    const auto answer = mOutput->sentTo(IPC_PEER_TESTIFACE);
    ASSERT_EQ(answer.size(), 1u);
    // Four leading bytes and 32 for the path. The 21 characters used here leave room for the
    // terminating zero, where the string comparison below stops.
    ASSERT_EQ(answer[0].size(), 36u);
    EXPECT_EQ(answer[0].substr(0, 4), std::string("\x82\x31\x01\x01", 4));
    EXPECT_STREQ(answer[0].c_str() + 4, "/tmp/USB/PORT2/PART1/");
}

// The output over the platform: pushes reach the queues, packets reach other IPC ids.
TEST_F(NotifierTest, JornOutputReachesQueuesAndPeers)
{
    auto interface = jorn::Interface::open(IPC_PEER_QLM);
    ASSERT_TRUE(interface);
    // The output keeps pointers to these queues, so they are declared before the notifier and
    // outlive it.
    frame::Message usb;
    frame::Message tarq;
    frame::Message umonitor;
    UNotifier notifier(std::make_shared<UJornOutput>(interface, &usb, &tarq, &umonitor));
    // A scan notice passes whatever the settings are, so this test does not depend on the gates.
    const std::string scan = message(MSGID_USB_SCAN_FINISHED, 0);
    notifier.Push2TARQ(kInternalMsgEventType, static_cast<unsigned int>(scan.size()), scan.data());
    ASSERT_EQ(tarq.size(), 1u);
    EXPECT_EQ(usb.size(), 0u);

    jorn::test::Peer diagnosis(IPC_PEER_DIAG);
    ASSERT_TRUE(diagnosis.isOpen());
    notifier.SendFaultyCommunication(false);
    const auto packet = diagnosis.next();
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->source, IPC_PEER_QLM);
    // The explicit length is needed because the last byte is zero and would otherwise end the
    // string.
    EXPECT_EQ(packet->bytes, std::string("\x01\x60\x19\x06\x65\x00", 6));
}

// A reader asleep on one of the hub's queues until it takes one message; `took` once it has.
struct QueueReader {
    explicit QueueReader(frame::Message& queue)
        : thread([this, &queue] {
              frame::Message::Item item;
              if (queue.take(item, stop)) {
                  // The bytes are stored before the flag is set. A test that has seen `took` as
                  // true can therefore read `got` without a lock.
                  got.assign(item.bytes.data(), item.length);
                  took = true;
              }
          })
    {
    }
    // Sets `stop` before joining, so that a reader that got no message can leave take(). The queue
    // must outlive the reader, because the thread uses it until the join.
    ~QueueReader()
    {
        stop = true;
        thread.join();
    }
    std::atomic<bool> stop{false};
    std::atomic<bool> took{false};
    std::string got;
    // Declared last on purpose: members are initialised in this order, and the thread uses the
    // three above as soon as it starts.
    std::thread thread;
};

// Held wakes: what the holding thread pushes is queued at once, in order, and its readers take
// it once the outermost hold ends; its packets go at once; another thread's push wakes its
// reader while the hold lasts.
TEST_F(NotifierTest, HeldWakesQueueAtOnceAndWakeTheReadersWhenTheHoldEnds)
{
    auto interface = jorn::Interface::open(IPC_PEER_QLM);
    ASSERT_TRUE(interface);
    frame::Message usb;
    frame::Message tarq;
    frame::Message umonitor;
    // Used directly, without a notifier, so no gate can withhold a message.
    UJornOutput output(interface, &usb, &tarq, &umonitor);
    const auto push = [&output](Queue queue, const std::string& bytes) {
        output.Push(queue, kInternalMsgEventType, static_cast<unsigned int>(bytes.size()), bytes.data());
    };
    jorn::test::Peer diagnosis(IPC_PEER_DIAG);
    ASSERT_TRUE(diagnosis.isOpen());
    // The three messages differ in their port, so a reader that got the wrong one is noticed.
    const std::string first = message(MSGID_USB_SCAN_FINISHED, 0);
    const std::string second = message(MSGID_USB_SCAN_FINISHED, 1);
    const std::string other = message(MSGID_USB_SCAN_FINISHED, 2);
    {
        QueueReader usbReader(usb);
        QueueReader tarqReader(tarq);
        {
            const QueueWakesHeld outer;
            {
                // The end of this inner hold must not count as the end of the hold, since `outer`
                // still stands.
                const QueueWakesHeld inner;
                push(Queue::USB, first);
            }
            push(Queue::TARQ, second);
            const unsigned short diag = IPC_PEER_DIAG;
            output.Send(&diag, 1, static_cast<unsigned int>(other.size()), other.data());
            // Received while `outer` is still in force, which shows that packets do not wait for
            // it.
            const auto packet = diagnosis.next();
            ASSERT_TRUE(packet.has_value());
            EXPECT_EQ(packet->bytes, other);

            // Created after `outer` and so destroyed before it: this reader has to be woken and
            // joined while the hold lasts.
            QueueReader umonitorReader(umonitor);
            // The hold belongs to the thread that made it, so the push has to come from another
            // one. Joining at once makes sure the push is done before the wait starts.
            std::thread([&] { push(Queue::UMONITOR, other); }).join();
            EXPECT_TRUE(zorv::test::waitFor([&] { return umonitorReader.took.load(); }))
                << "another thread's push wakes its reader while this one holds";
        }
        // The readers wake on their own threads, so the result has to be waited for even after the
        // hold has ended.
        EXPECT_TRUE(zorv::test::waitFor([&] { return usbReader.took.load() && tarqReader.took.load(); }));
        EXPECT_EQ(usbReader.got, first);
        EXPECT_EQ(tarqReader.got, second);
    }
    // Without a hold a push wakes at once, as before.
    QueueReader usbReader(usb);
    push(Queue::USB, other);
    EXPECT_TRUE(zorv::test::waitFor([&] { return usbReader.took.load(); }));
    EXPECT_EQ(usbReader.got, other);
}

} // namespace
} // namespace qlm::usb::test
