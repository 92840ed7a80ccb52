#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/NotifySocketListener.h"
#include "testsupport/PacketMutator.h"
#include "testsupport/PacketBytes.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

using zorv::test::ChildProcess;

std::string contentOf(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An empty file at `path`; the path.
std::string emptyFile(const std::string& path)
{
    std::ofstream(path) << "";
    return path;
}

// dravo on the engine double, in this test program's IPC id space, with an existing boot-marker
// file, a shortened watchdog period and its notices going to a listener of the fixture.
class HiCarServiceProcess : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mNotify.waitFor("READY=1")) << mService.output(); }

    zorv::test::TempDir mDir;
    // Made before the service starts: it writes its markers only into a file that exists.
    const std::string mMarkerFile = emptyFile(mDir.path() + "/kpi_values");
    zorv::test::NotifySocketListener mNotify;
    ChildProcess mService{DRAVO_PROGRAM,
                          {},
                          {"DRAVO_BOOT_KPI_FILE=" + mMarkerFile, "DRAVO_WATCHDOG_PERIOD_MS=10",
                           "PLUMEX_LOG_LEVEL=verbose"}};
};

TEST_F(HiCarServiceProcess, ReportsReadyAfterBothMarkersThenFeedsTheWatchdog)
{
    ASSERT_TRUE(zorv::test::eventually(
        [&] { return zorv::test::answerShowing(mNotify.count("WATCHDOG=1") >= 3, mNotify.messages()); }));
    const auto messages = mNotify.messages();
    EXPECT_EQ(messages.front(), "READY=1");
    EXPECT_EQ(mNotify.count("READY=1"), 1U);
    EXPECT_EQ(contentOf(mMarkerFile), "[Startup] HiCar start[Startup] HiCar ready");
    EXPECT_TRUE(mService.running());
}

TEST_F(HiCarServiceProcess, SecondInstanceWithoutItsIdExitsWithFailureAndIsNeverReady)
{
    zorv::test::NotifySocketListener secondNotify;
    ChildProcess second(DRAVO_PROGRAM, {}, {"DRAVO_BOOT_KPI_FILE=" + mMarkerFile});
    const auto status = second.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    EXPECT_NE(status->code, 0);
    EXPECT_EQ(second.countLines("[HC] cannot open IPC id 1020; HiCar service ends"), 1U);
    EXPECT_EQ(secondNotify.count("READY=1"), 0U);
    EXPECT_TRUE(mService.running());
}

TEST_F(HiCarServiceProcess, PacketsGoToTheirSendersEndpoint)
{
    struct Case {
        unsigned short source;
        std::string line;  // empty: dropped without a line
    };
    const Case cases[] = {
        {57, ""},
        {26, "[HC]event_handler unknown :26"},
        {2, "[HC]event_handler unknown :2"},
        {63, "[Power]===receive_message=== 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        jorn::test::Peer peer{c.source};
        ASSERT_TRUE(peer.send(1020, bytesOf(int32_t{1})));
        if (!c.line.empty()) {
            EXPECT_TRUE(mService.waitForLine(c.line));
        }
    }
    // Packets are handled in arrival order: once the last one is seen, the CAN gateway's was
    // handled too, without a line.
    EXPECT_EQ(mService.countLines("unknown :57"), 0U);
}

// A packet too short to hold its message id is dropped with a line naming its sender's endpoint.
TEST_F(HiCarServiceProcess, PacketsWithoutAMessageIdAreDroppedWithALine)
{
    struct Case {
        unsigned short source;
        std::string bytes;
        std::string line;
    };
    const Case cases[] = {
        {8, std::string("\x01\x02\x03", 3), "[BT] packet of 3 bytes without a message id dropped"},
        {12, std::string("\x01", 1), "[QLM] packet of 1 bytes without a message id dropped"},
        {40, std::string("\x0a\x00", 2), "[HMI] packet of 2 bytes without a message id dropped"},
        {63, std::string("\x01\x00\x00", 3), "[Power] packet of 3 bytes without a message id dropped"},
        {6003, std::string("ab", 2), "[XPM] packet of 2 bytes without a message id dropped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        jorn::test::Peer peer{c.source};
        ASSERT_TRUE(peer.send(1020, c.bytes));
        EXPECT_TRUE(mService.waitForLine(c.line));
        ASSERT_TRUE(peer.send(1020, bytesOf(int32_t{1})));
    }
    EXPECT_TRUE(mService.waitForLine("[Power]===receive_message=== 1"));
    EXPECT_TRUE(mService.running());
}

// A flag byte other than 0 or 1 in the projection service's speech records (speech state 10,
// speech grant 35) reads as set; the service goes on answering its peers.
TEST_F(HiCarServiceProcess, FlagBytesOtherThanZeroOrOneReadAsSet)
{
    jorn::test::Peer projection{40};
    ASSERT_TRUE(projection.send(1020, bytesOfHex("0a000000020000000000000000000000")));
    EXPECT_TRUE(mService.waitForLine("[HMI] active:1, permission:0( req:0 | revoked:1 | granted:2 ), type:0"));
    ASSERT_TRUE(projection.send(1020, bytesOfHex("23000000ff0000000100000002000000")));
    EXPECT_TRUE(mService.waitForLine("active:1, permission:1( req:0 | revoked:1 | granted:2 ), type:2"));

    jorn::test::Peer power{63};
    ASSERT_TRUE(power.send(1020, bytesOf(int32_t{1})));
    EXPECT_TRUE(mService.waitForLine("[Power]===receive_message=== 1"));
    EXPECT_TRUE(mService.running());
}

// dravo takes 20,000 faulty packets from each of its peers (records of its fuzz corpus with
// random bytes written over them, bits flipped, cut or grown up to 64 KiB) and still answers.
TEST(HiCarServicePeerSurvival, TakesFaultyPacketsFromEveryPeerAndStillAnswers)
{
    zorv::test::TempDir dir;
    const std::string markers = emptyFile(dir.path() + "/kpi_values");
    std::map<unsigned short, std::unique_ptr<jorn::test::Peer>> peers;
    for (unsigned short id : {8, 12, 26, 40, 57, 59, 63, 6003}) {
        peers[id] = std::make_unique<jorn::test::Peer>(id);
        ASSERT_TRUE(peers[id]->isOpen()) << id;
    }
    jorn::test::Peer probe{4};
    zorv::test::NotifySocketListener notify;
    // Every probe line counts: none may be held back as a repeat.
    ChildProcess service{DRAVO_PROGRAM, {}, {"DRAVO_BOOT_KPI_FILE=" + markers, "PLUMEX_LOG_LEVEL=info", "PLUMEX_LOG_REPEATS=0"}};
    ASSERT_TRUE(notify.waitFor("READY=1")) << service.output();

    // The frame has taken everything sent before the probe once the probe's line is there.
    const std::string probeLine = "[HC]event_handler unknown :4";
    const auto catchUp = [&] {
        const std::size_t before = service.countLines(probeLine);
        return probe.send(1020, bytesOf(int32_t{1})) &&
               zorv::test::waitFor([&] { return service.countLines(probeLine) > before; });
    };
    zorv::test::PacketMutator mutator(1020);
    for (auto& [id, peer] : peers) {
        SCOPED_TRACE(id);
        jorn::test::Peer& from = *peer;
        ASSERT_TRUE(zorv::test::sendFaultyPackets(
            mutator, zorv::test::corpusPackets(DRAVO_FUZZ_CORPUS, id), zorv::test::survivalPacketCount(),
            [&](const std::string& bytes) { from.send(1020, bytes); }, catchUp))
            << service.output();
        ASSERT_TRUE(service.running());
    }

    const std::string powerLine = "[Power]===receive_message=== 1";
    const std::size_t before = service.countLines(powerLine);
    ASSERT_TRUE(peers[63]->send(1020, bytesOf(int32_t{1})));
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return service.countLines(powerLine); }, ::testing::Gt(before)))
        << service.output();
    EXPECT_TRUE(service.running());
}

} // namespace
