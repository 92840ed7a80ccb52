// Tests the daemon's bridge: each id's queue record, short packets and device lists.

#include "vynd/jorn/AndroidAuto.h"
#include "testsupport/LogMatchers.h"
#include "vynd/jorn/CarLife.h"
#include "vynd/jorn/CarPlay.h"
#include "vynd/jorn/HiCar.h"
#include "vynd/jorn/Pontilo.h"
#include "vynd/jorn/tests/ReceiveTestSupport.h"

#include "platform/plumex/LogCapture.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

using test::packetOf;
using test::takeQueued;

// Hands packets directly to the daemon's bridge and checks the records that reach the shared
// queue, the log lines and the enabled flags of the technology bridges. A packet is a four-byte id
// followed by its payload, and takeQueued empties the queue after the packets under test. The
// bridges and the queue are shared by the whole process, so a test that leaves records behind
// would disturb the next one.
TEST(PontiloReceiveTest, EveryIdReachesItsQueueRecord)
{
    struct Case {
        int32_t id;
        std::size_t payloadBytes;
        int32_t type;  // -1: nothing queued
        int32_t subtype;
        int32_t length;
    };
    // The payload and the queued length agree except for id 1024, where 3 bytes become a record of
    // 5. The list sizes come from one count byte and 169 bytes for each device: 1 + 10 * 169 =
    // 1691 for id 1003 and 1 + 24 * 169 = 4057 for id 1004.
    const Case cases[] = {
        {1, 300, 2, 5, 300},     {4, 4, 2, 14, 4},       {6, 44, 2, 12, 44},      {8, 4, 2, 13, 4},
        {9, 4, 2, 11, 4},        {10, 44, 2, 10, 44},    {17, 5, 2, 15, 5},       {18, 0, 2, 17, 0},
        {19, 4, 2, 18, 4},       {20, 4, 2, 16, 4},      {1000, 262, 2, 2, 262},  {1001, 268, 2, 1, 268},
        {1002, 6, 2, 3, 6},      {1003, 1691, 2, 6, 1691}, {1004, 4057, 2, 7, 4057}, {1005, 12, 2, 0, 12},
        {1006, 1, 4, 1, 1},      {1007, 68, 2, 4, 68},   {1009, 5, 4, 2, 5},      {1012, 19, 4, 0, 19},
        {1014, 1, -1, 0, 0},     {1015, 1, -1, 0, 0},    {1016, 2, 2, 9, 2},      {1017, 64, 4, 3, 64},
        {1018, 7, 1, 28, 7},     {1019, 10, 2, 19, 10},  {1024, 3, 4, 4, 5},      {2, 300, -1, 0, 0},
        {1011, 6, -1, 0, 0},     {1021, 8, -1, 0, 0},
    };
    for (const Case& c : cases) {
        // Device lists with no devices: their counts are tested on their own.
        std::string packet = packetOf(c.id, c.payloadBytes, c.id == 1003 || c.id == 1004 ? 0 : 0x01);
        CPontilo::getInstance()->receiveMessage(packet.data(), static_cast<unsigned>(packet.size()));
        const auto taken = takeQueued();
        if (c.type < 0) {
            EXPECT_TRUE(taken.empty()) << c.id;
            continue;
        }
        // Must stop the test on a mismatch, since the checks below read the first element.
        ASSERT_EQ(taken.size(), 1u) << c.id;
        EXPECT_EQ(taken[0].type, c.type) << c.id;
        EXPECT_EQ(taken[0].subtype, c.subtype) << c.id;
        EXPECT_EQ(taken[0].len, c.length) << c.id;
        // Records from the daemon belong to no projection technology.
        EXPECT_EQ(taken[0].technology, technologyNone) << c.id;
    }
}

TEST(PontiloReceiveTest, UnknownIdsAndShortPacketsAreLogged)
{
    plumex::LogCapture log;
    std::string packet = packetOf(2, 4);
    CPontilo::getInstance()->receiveMessage(packet.data(), static_cast<unsigned>(packet.size()));
    EXPECT_EQ(log.levelOf("[VYN][Jorn][Pnto] unknown interface:2"), 160);
    CPontilo::getInstance()->receiveMessage(nullptr, 0);
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Jorn][Pnto] msg is null"));
    // Two bytes cannot hold the four-byte id, so the packet has to be dropped before the id is
    // read.
    std::string shortPacket("\x09\x00", 2);
    CPontilo::getInstance()->receiveMessage(shortPacket.data(), 2);
    EXPECT_THAT(log, zorv::test::Logged("has no id, dropped"));
    // Checked once at the end, so it covers the unknown id, the null message and the short packet
    // together.
    EXPECT_TRUE(takeQueued().empty());
}

// The daemon's permission request is 3 bytes: the queued 5-byte record ends in two zero bytes.
TEST(PontiloReceiveTest, AShortRecordIsQueuedZeroFilled)
{
    std::string packet = packetOf(1024, 3, 0x01);
    CPontilo::getInstance()->receiveMessage(packet.data(), static_cast<unsigned>(packet.size()));
    const auto taken = takeQueued();
    ASSERT_EQ(taken.size(), 1u);
    // The explicit length keeps the zero bytes in the expected string, which would otherwise end
    // at the first of them.
    EXPECT_EQ(std::string(taken[0].data, 5), std::string("\x01\x01\x01\x00\x00", 5));
}

TEST(PontiloReceiveTest, DeviceListCountsAreCutToTheLimitAndToWhatThePacketHolds)
{
    struct Case {
        int32_t id;
        uint8_t count;
        std::size_t devicesSent;
        uint8_t queuedCount;
        std::size_t deviceLines;
    };
    // The queued count is the smallest of the announced count, the list's limit (10 for id 1003,
    // 24 for id 1004) and the devices present. An announced 5 with 2 devices sent gives 2, and 30
    // with 24 sent gives 24.
    for (const Case& c : {Case{1003, 12, 10, 10, 10}, Case{1003, 3, 3, 3, 3}, Case{1003, 5, 2, 2, 2},
                          Case{1004, 30, 24, 24, 24}, Case{1004, 0, 0, 0, 0}}) {
        std::string packet = packetOf(c.id, 1 + c.devicesSent * sizeof(qlm::QlmBraxDevice), 0);
        // The count is the first payload byte, right behind the four id bytes.
        packet[4] = static_cast<char>(c.count);
        plumex::LogCapture log;
        CPontilo::getInstance()->receiveMessage(packet.data(), static_cast<unsigned>(packet.size()));
        const auto taken = takeQueued();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(static_cast<uint8_t>(taken[0].data[0]), c.queuedCount) << c.id << " " << int(c.count);
        EXPECT_THAT(log, zorv::test::LoggedTimes(c.id == 1003 ? "[VYN][Jorn][Pnto] dev" : "[VYN][pnto] ", c.deviceLines));
    }
}

TEST(PontiloReceiveTest, OnlyTheLatestDiscoveredListAndMergeRecordAreHandled)
{
    // The flag marks a record that a later one of the same id has overtaken. The first 1004 is
    // overtaken by the third packet, while the 1019 between them has no successor; all three stay
    // in the queue.
    for (int32_t id : {1004, 1019, 1004}) {
        std::string packet = packetOf(id, id == 1004 ? 1 : 10, 0);
        CPontilo::getInstance()->receiveMessage(packet.data(), static_cast<unsigned>(packet.size()));
    }
    const auto taken = takeQueued();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_TRUE(taken[0].flag);
    EXPECT_FALSE(taken[1].flag);
    EXPECT_FALSE(taken[2].flag);
}

TEST(PontiloReceiveTest, DiagnosisSetsTheEnabledFlags)
{
    struct Case {
        uint8_t diag[5];  // AA, CP, ML, CL, HC
        bool aa, cp, cl, hc;
    };
    // Values 1, 2 and 3 enable a technology here, while 0, 4 and 5 disable it: in the first case 4
    // turns Android Auto off and 2 turns HiCar on. The all-zero case comes last and leaves the
    // four shared flags off. The third byte, for MirrorLink, has no flag checked.
    for (const Case& c : {Case{{4, 1, 0, 0, 2}, false, true, false, true}, Case{{3, 5, 1, 1, 0}, true, false, true, false},
                          Case{{0, 0, 0, 0, 0}, false, false, false, false}}) {
        std::string packet = packetOf(1009, 0);
        packet.append(reinterpret_cast<const char*>(c.diag), 5);
        CPontilo::getInstance()->receiveMessage(packet.data(), static_cast<unsigned>(packet.size()));
        EXPECT_EQ(CAndroidauto::getInstance()->mIsEnabled.load(), c.aa);
        EXPECT_EQ(CCarplay::getInstance()->mIsEnabled.load(), c.cp);
        EXPECT_EQ(CCarlife::getInstance()->mIsEnabled.load(), c.cl);
        EXPECT_EQ(CHicar::getInstance()->mIsEnabled.load(), c.hc);
        EXPECT_EQ(takeQueued().size(), 1u);
    }
}

} // namespace
} // namespace vyn
