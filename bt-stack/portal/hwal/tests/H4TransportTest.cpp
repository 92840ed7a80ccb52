// The H4 transport between the stack kit and the serial port, against the fake controller on a
// pty: what the kit is handed for the bytes the controller writes, what reaches the controller
// for the packets the kit sends, and the transport's errors.

#include <stackkit/hci.h>
#include <stackkit/kit_control.h>
#include <stackkit/osapi.h>

#include <quenta/qjtime.h>
#include <quenta/qjuart.h>
#include <quenta/qjuarttran.h>

#include "bt-stack/testing/ControllerLine.h"
#include "bt-stack/testing/RuntimeFixture.h"

#include <atomic>
#include <memory>

namespace quenta::test {
namespace {

using zorv::test::waitFor;

// Drives the transport from both ends: the fake controller writes and reads raw bytes on the pty,
// while the kit's test controls hand packets in, take received ones out and report the last
// transport error, -1 when there was none. The fixture brings up the port, the kit's system layer
// and the transport around a test, and next() returns received packets in order, without the
// indicator byte. Since the transport works alongside the test, the tests wait for a call count, a
// packet or an error before going on.
struct Received {
    U8 type = 0;
    Bytes bytes;
};

class H4Transport : public RuntimeFixture {
protected:
    // The controller comes first because its pty path is what the port opens, and the port is
    // handed over before the kit's system layer and the transport start.
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        STACKKIT_Reset();
        STACKKIT_SetRadioPresent(FALSE);
        controller_ = std::make_unique<btcontroller::FakeController>();
        const QJUART_Config_t config{controller_->devicePath().c_str(), nullptr, 3000000};
        const QJUART_Operations_t* port = QJUART_Open(&config);
        ASSERT_NE(port, nullptr);
        QJUARTAL_UartPreInit(port);
        ASSERT_TRUE(OS_Init());
        ASSERT_TRUE(OS_StartProcessing());
        ASSERT_EQ(UARTTRAN_Init(nullptr), 0u);
    }

    // The transport stops before the port it uses closes, and the controller's end of the pty goes
    // only after that.
    void TearDown() override
    {
        UARTTRAN_Shutdown();
        OS_Deinit();
        QJUART_Close();
        controller_.reset();
        STACKKIT_Reset();
        RuntimeFixture::TearDown();
    }

    // Waits for the next packet the transport handed to the kit.
    Received next()
    {
        Received r;
        U8 data[4096];
        U16 length = 0;
        // Taking a packet removes it, so calls in a row give successive packets. If none comes in
        // time the length stays 0 and the result has no bytes, which makes the caller's comparison
        // fail.
        waitFor([&] { return (length = STACKKIT_TakeReceived(&r.type, data, sizeof data)) != 0; });
        r.bytes.assign(data, data + length);
        return r;
    }

    std::unique_ptr<btcontroller::FakeController> controller_;
};

TEST_F(H4Transport, AnEventWithoutParametersIsHandedOverAtOnceAndTheNextBytesFollow)
{
    // Both events go out in one write. The first has parameter length 0 and is complete with its
    // header, so the transport must not take the following 0x04 for a parameter.
    controller_->send({0x04, 0x10, 0x00, 0x04, 0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00});
    Received first = next();
    EXPECT_EQ(first.type, HCI_BUFTYPE_EVENT);
    EXPECT_EQ(first.bytes, (Bytes{0x10, 0x00}));
    Received second = next();
    EXPECT_EQ(second.bytes, (Bytes{0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00}));
}

TEST_F(H4Transport, AHungUpLineFailsTheTransportAtOnce)
{
    controller_->hangUp();
    ASSERT_TRUE(waitFor([] { return STACKKIT_LastTransportError() == QJUARTTRAN_ERROR_LINE_LOST; }));
    EXPECT_TRUE(logged("The controller's line hung up"));
    // One hang-up gives one error report, not one per failed read.
    EXPECT_EQ(STACKKIT_CallCount("HciTransportError"), 1u);
}

TEST_F(H4Transport, AclDataSplitAcrossReadsArrivesAsOnePacket)
{
    controller_->send({0x02, 0x40, 0x20, 0x05, 0x00, 0x01, 0x02});
    // The length field 05 00 promises five bytes and two have been sent. Waiting for the buffer
    // request shows the header was read before the rest goes out, so the packet really spans two
    // reads.
    ASSERT_TRUE(waitFor([] { return STACKKIT_CallCount("RXBUFF_Alloc") == 1; }));
    controller_->send({0x03, 0x04, 0x05});
    Received acl = next();
    EXPECT_EQ(acl.type, HCI_BUFTYPE_ACL_DATA);
    EXPECT_EQ(acl.bytes, (Bytes{0x40, 0x20, 0x05, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05}));
}

TEST_F(H4Transport, AnUnknownIndicatorFailsTheTransportAndLaterBytesAreDropped)
{
    // What follows the bad 0x07 would be a well-formed event on its own; the transport must not
    // pick the stream up again there.
    controller_->send({0x07, 0x04, 0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00});
    ASSERT_TRUE(waitFor([] { return STACKKIT_LastTransportError() == QJUARTTRAN_ERROR_BAD_INDICATOR; }));
    EXPECT_TRUE(logged("UATRAN(rxState) == 1 and UATRAN(buffType) == 7 when error 2 occurred."));
    controller_->send({0x04, 0x10, 0x00});
    ASSERT_TRUE(waitFor([] { return STACKKIT_CallCount("HCI_RegisterTransport") == 1; }));
    U8 type = 0;
    U8 data[16];
    EXPECT_EQ(STACKKIT_TakeReceived(&type, data, sizeof data), 0u);
    EXPECT_EQ(STACKKIT_CallCount("RXBUFF_Alloc"), 0u);
}

TEST_F(H4Transport, AnEmptyReceivePoolHoldsThePacketUntilTheKitHasBuffersAgain)
{
    QJLOG_SetLogLevel(QJLOG_LEVEL_VERBOSE);
    STACKKIT_SetRxBufferCount(1);
    controller_->send({0x04, 0x10, 0x01, 0xAA, 0x04, 0x10, 0x01, 0xBB});
    // The second request for a buffer comes while the first packet still holds the only one.
    // Taking that packet below gives the buffer back, and the held event must then arrive without
    // a transport error.
    ASSERT_TRUE(waitFor([] { return STACKKIT_CallCount("RXBUFF_Alloc") >= 2; }));
    Received first = next();
    EXPECT_EQ(first.bytes, (Bytes{0x10, 0x01, 0xAA}));
    Received second = next();
    EXPECT_EQ(second.bytes, (Bytes{0x10, 0x01, 0xBB}));
    EXPECT_TRUE(logged("Buffer Now Available"));
    EXPECT_EQ(STACKKIT_LastTransportError(), -1);
}

// Lengths past the packet type's limit or the controller's announced sizes fail the transport
// before any buffer is asked for; what the controller sends after them is dropped.
struct LengthCase {
    const char* name;
    Bytes announcement; // sent (and taken) first; empty for none
    Bytes header;       // indicator and header of the packet whose length lies
    const char* line;
};

class H4TransportLengths : public H4Transport, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(H4TransportLengths, APacketPastItsLimitIsATransportErrorNotACopy)
{
    const LengthCase& c = GetParam();
    // The announcement uses a buffer of its own, so the count after it is the baseline that the
    // bad packet must not raise.
    size_t allocations = 0;
    if (!c.announcement.empty()) {
        controller_->send(c.announcement);
        next();
        allocations = STACKKIT_CallCount("RXBUFF_Alloc");
    }
    Bytes bytes = c.header;
    bytes.insert(bytes.end(), 8, 0xEE);
    controller_->send(bytes);
    ASSERT_TRUE(waitFor([] { return STACKKIT_LastTransportError() == QJUARTTRAN_ERROR_BAD_LENGTH; }));
    EXPECT_TRUE(logged(c.line));
    EXPECT_EQ(STACKKIT_CallCount("RXBUFF_Alloc"), allocations);
    U8 type = 0;
    U8 data[16];
    EXPECT_EQ(STACKKIT_TakeReceived(&type, data, sizeof data), 0u);
}

// Read Buffer Size answered with ACL 100 and SCO 48 bytes.
const Bytes kAnnounced{0x04, 0x0E, 0x0B, 0x01, 0x05, 0x10, 0x00, 0x64, 0x00, 0x30, 0x08, 0x00, 0x01, 0x00};

// The lengths are little-endian: FC FF is 65532, which with the 4 header bytes would wrap to 0 in
// 16 bits, and 00 10 is 4096. Without an announcement the ACL limit is 1021; after it 0x65 is 101
// against 100, and the one-byte SCO length 0x31 is 49 against 48.
INSTANTIATE_TEST_SUITE_P(
    Cases, H4TransportLengths,
    ::testing::Values(
        LengthCase{"AclLengthWrappingSixteenBits", {}, {0x02, 0x01, 0x20, 0xFC, 0xFF},
                   "IND_ACL_DATA, length 65532 past the limit of 1021 bytes"},
        LengthCase{"AclOfFourKilobytes", {}, {0x02, 0x01, 0x20, 0x00, 0x10},
                   "IND_ACL_DATA, length 4096 past the limit of 1021 bytes"},
        LengthCase{"AclPastTheAnnouncedLength", kAnnounced, {0x02, 0x01, 0x20, 0x65, 0x00},
                   "IND_ACL_DATA, length 101 past the limit of 100 bytes"},
        LengthCase{"ScoPastTheAnnouncedLength", kAnnounced, {0x03, 0x01, 0x20, 0x31},
                   "IND_SCO_DATA, length 49 past the limit of 48 bytes"}),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

TEST_F(H4Transport, PacketsUpToTheAnnouncedLengthsArrive)
{
    controller_->send(kAnnounced);
    next();
    // Both packets sit exactly on the limits, 0x64 for 100 and 0x30 for 48, so a check that
    // refused equality would fail here.
    Bytes acl{0x02, 0x01, 0x20, 0x64, 0x00};
    acl.insert(acl.end(), 100, 0xAB);
    Bytes sco{0x03, 0x01, 0x20, 0x30};
    sco.insert(sco.end(), 48, 0xCD);
    controller_->send(acl);
    controller_->send(sco);
    EXPECT_EQ(next().bytes, Bytes(acl.begin() + 1, acl.end()));
    EXPECT_EQ(next().bytes, Bytes(sco.begin() + 1, sco.end()));
    EXPECT_EQ(STACKKIT_LastTransportError(), -1);
}

// Builds a command without parameters: opcode low byte first, then length 0, so 0x0C14 gives 14 0C
// 00.
HciPacket commandPacket(uint16_t opcode)
{
    HciPacket packet{};
    packet.flags = HCI_BUFTYPE_COMMAND;
    packet.header[0] = static_cast<U8>(opcode & 0xFF);
    packet.header[1] = static_cast<U8>(opcode >> 8);
    packet.header[2] = 0;
    return packet;
}

// Set from the timer's callback and polled by the test, hence atomic; it lives outside the test
// because the callback is a lambda without captures.
std::atomic<bool> probeTimerFired{false};

TEST_F(H4Transport, AnUnansweredCommandFailsTheTransportAfterTenSecondsButCompletedPacketsAreExempt)
{
    controller_->setSilent(true);
    HciPacket completedPackets = commandPacket(0x0C35);
    ASSERT_EQ(STACKKIT_SendPacket(&completedPackets), BT_STATUS_PENDING);
    // The clock may move only once the packet is out, or a watchdog started at its sending would
    // count from a later time and the check below would prove nothing.
    ASSERT_TRUE(waitFor([&] { return STACKKIT_SentCount(&completedPackets) == 1; }));
    // A timer of the library due just after a watchdog would be: when it has fired, the
    // watchdog would have too.
    probeTimerFired = false;
    const uint8_t probe = QJTIME_TimerRegister([](uint32_t, uint32_t) { probeTimerFired = true; }, 0);
    ASSERT_TRUE(QJTIME_TimerStart(probe, 0, 10001, FALSE));
    QJCLOCK_Advance(10001);
    ASSERT_TRUE(waitFor([] { return probeTimerFired.load(); }));
    QJTIME_TimerDeRegister(probe);
    EXPECT_EQ(STACKKIT_CallCount("timer fired"), 0u);

    HciPacket readName = commandPacket(0x0C14);
    ASSERT_EQ(STACKKIT_SendPacket(&readName), BT_STATUS_PENDING);
    ASSERT_TRUE(controller_->waitForCommand(0x0C14, zorv::test::kEventLimit));
    // The two steps add up to 10000 ms, counted from a command already seen on the line.
    QJCLOCK_Advance(9999);
    QJCLOCK_Advance(1);
    ASSERT_TRUE(waitFor([] { return STACKKIT_LastTransportError() == QJUARTTRAN_ERROR_COMMAND_TIMEOUT; }));
    EXPECT_TRUE(logged("HCI Command was not acknowledged with an event"));
}

TEST_F(H4Transport, APacketLongerThanTheStagingBufferGoesOutWholeAndEmptyFragmentsAreSkipped)
{
    Bytes payload(3000);
    for (size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<uint8_t>(i);
    }
    const Bytes tail{0xA1, 0xA2, 0xA3};
    HciPacket acl{};
    acl.flags = HCI_BUFTYPE_ACL_DATA;
    // 3000 + 3 bytes is 3003 or 0x0BBB, so the header carries BB 0B. The empty fragment adds
    // nothing to the length but is counted in fCount.
    const uint16_t length = static_cast<uint16_t>(payload.size() + tail.size());
    acl.header[0] = 0x40;
    acl.header[1] = 0x20;
    acl.header[2] = static_cast<U8>(length & 0xFF);
    acl.header[3] = static_cast<U8>(length >> 8);
    acl.fCount = 3;
    acl.f[0] = HciFragment{payload.data(), static_cast<U16>(payload.size())};
    acl.f[1] = HciFragment{nullptr, 0};
    acl.f[2] = HciFragment{tail.data(), static_cast<U16>(tail.size())};
    ASSERT_EQ(STACKKIT_SendPacket(&acl), BT_STATUS_PENDING);
    ASSERT_TRUE(controller_->waitForAcl(1, zorv::test::kEventLimit));
    ASSERT_TRUE(waitFor([&] { return STACKKIT_SentCount(&acl) == 1; }));
    Bytes expected{0x02, 0x40, 0x20, acl.header[2], acl.header[3]};
    expected.insert(expected.end(), payload.begin(), payload.end());
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(controller_->aclPackets().at(0), expected);
    EXPECT_TRUE(logged("Sending due to full TX buffer."));
    EXPECT_EQ(STACKKIT_LastTransportError(), -1);
}

} // namespace
} // namespace quenta::test
