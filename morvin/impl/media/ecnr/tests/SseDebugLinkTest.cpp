// Tests of the SSE debug link.

#include "morvin/impl/media/ecnr/sse_integration_rtk52.h"
#include "morvin/impl/media/ecnr/sse_main.h"
#include "platform/plumex/LogCapture.h"
#include "platform/sse/SseStandIn.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

#include "testsupport/FreePort.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/ScopedSetting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <unistd.h>

namespace {

TEST(SseRingbuffer, HoldsWhatItWasMadeForAndNoMore)
{
    Ringbuffer* ring = nullptr;
    ASSERT_EQ(createRingbuffer(&ring, 4), 0);
    Ringbuffer* kept = ring;
    EXPECT_EQ(createRingbuffer(&ring, 8), -1);
    EXPECT_EQ(ring, kept);
    EXPECT_EQ(getFreeBytesRingbuffer(ring), 4);

    EXPECT_EQ(insertIntoRingbuffer(ring, "abcdef", 6), 4);
    EXPECT_EQ(insertIntoRingbuffer(ring, "g", 1), 0);
    char out[10] = {};
    EXPECT_EQ(extractFromRingbuffer(ring, out, 10), 4);
    EXPECT_STREQ(out, "abcd");
    EXPECT_EQ(getFreeBytesRingbuffer(ring), 4);
    // Across the wrap.
    EXPECT_EQ(insertIntoRingbuffer(ring, "xyz", 3), 3);
    EXPECT_EQ(extractFromRingbuffer(ring, out, 2), 2);
    EXPECT_EQ(insertIntoRingbuffer(ring, "123", 3), 3);
    std::memset(out, 0, sizeof out);
    EXPECT_EQ(extractFromRingbuffer(ring, out, 10), 4);
    EXPECT_STREQ(out, "z123");

    EXPECT_EQ(insertIntoRingbuffer(nullptr, "a", 1), -1);
    EXPECT_EQ(insertIntoRingbuffer(ring, "a", -1), -1);
    EXPECT_EQ(extractFromRingbuffer(ring, nullptr, 1), -1);
    Ringbuffer* none = nullptr;
    EXPECT_EQ(createRingbuffer(&none, 0), -1);
    EXPECT_EQ(destroyRingbuffer(&ring), 0);
    EXPECT_EQ(ring, nullptr);
    EXPECT_EQ(destroyRingbuffer(&ring), -1);
}

int connectTo(uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int ringBytes(Ringbuffer* ring)
{
    return static_cast<int>(ring->size) - 1 - getFreeBytesRingbuffer(ring);
}

// The debug link is set up once per process and never torn down: each case needs a fresh one.
ZORV_ISOLATED_CASES("SseDebugLink.*");

class SseDebugLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        mBase = zorv::test::freeLoopbackPort();
        mSettings.set("SSE_DEBUG_PORT_BASE", std::to_string(mBase));
        mSettings.set("SSE_DATASET_DIR", mData.file("data"));
        mSettings.set("SSE_DATASET_DEFAULT_DIR", mData.file("ro"));
        mSettings.set("SSE_DEBUG_ADDRESS", nullptr);
    }

    // The receive thread listens from its start and again after each tool has gone.
    ::testing::AssertionResult waitUntilListening(std::size_t times)
    {
        const bool listening =
            zorv::test::waitFor([this, times] { return mLog.count("Waiting for connection on port") >= times; });
        return zorv::test::answerShowing(listening, mLog.texts());
    }

    zorv::test::TempDir mData;
    // This case's settings, put back as they were when it ends.
    zorv::test::ScopedSettings mSettings;
    plumex::LogCapture mLog;
    uint16_t mBase = 0;
};

TEST_F(SseDebugLink, AToolOnLoopbackIsHeardAndMayComeBack)
{
    initSSE(kSseUsecaseDebugOnly);
    ASSERT_EQ(port_number, mBase); // use cases other than 2 to 4 take the base port
    ASSERT_NE(sShared.debug.rxRing, nullptr);
    ASSERT_NE(sShared.debug.txRing, nullptr);

    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ASSERT_EQ(getsockname(sShared.debug.listenSocket, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    EXPECT_EQ(ntohl(bound.sin_addr.s_addr), INADDR_LOOPBACK);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(waitUntilListening(round + 1));
        const int tool = connectTo(port_number);
        ASSERT_GE(tool, 0);
        ASSERT_TRUE(zorv::test::eventuallyMatches([] { return sShared.debug.connected.load(); }, ::testing::Eq(1)));
        const std::string bytes(100, static_cast<char>('a' + round));
        ASSERT_EQ(write(tool, bytes.data(), bytes.size()), 100);
        ASSERT_TRUE(zorv::test::eventuallyMatches([] { return ringBytes(sShared.debug.rxRing); }, ::testing::Eq(100)));
        char received[100];
        ASSERT_EQ(extractFromRingbuffer(sShared.debug.rxRing, received, 100), 100);
        EXPECT_EQ(std::string(received, 100), bytes);
        close(tool);
        ASSERT_TRUE(zorv::test::eventually([this, round] {
            return zorv::test::answerShowing(
                mLog.count("recv() failed. Try new connection") == static_cast<std::size_t>(round + 1), mLog.texts());
        }));
    }
}

TEST_F(SseDebugLink, OutputPostedBeforeAConnectionIsSentToTheNextTool)
{
    initSSE(kSseUsecaseDebugOnly);
    ASSERT_NE(sShared.debug.txSema, nullptr);
    const std::string output = "tuning answer";
    ASSERT_EQ(insertIntoRingbuffer(sShared.debug.txRing, output.data(), static_cast<int>(output.size())),
              static_cast<int>(output.size()));
    ASSERT_EQ(sseDbgSemaPost(sShared.debug.txSema), 0);

    ASSERT_TRUE(waitUntilListening(1));
    const int tool = connectTo(port_number);
    ASSERT_GE(tool, 0);
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return sShared.debug.connected.load(); }, ::testing::Eq(1)));
    ASSERT_EQ(sseDbgSemaPost(sShared.debug.txSema), 0);
    char received[64] = {};
    ASSERT_EQ(read(tool, received, sizeof received), static_cast<ssize_t>(output.size()));
    EXPECT_EQ(std::string(received), output);
    close(tool);
}

TEST_F(SseDebugLink, TheTelephonyUseCaseListensOnTheNextPort)
{
    std::filesystem::create_directories(mData.file("data"));
    std::ofstream(mData.file("data") + "/RTK52V_HF_CARPLAY_TEL-WB.scd") << "x";
    SSEShared* shared = initSSE(kSseUsecaseCarPlayTelephony);
    EXPECT_EQ(shared, &sShared);
    EXPECT_EQ(port_number, mBase + 1);
    EXPECT_EQ(IsSseinitialized, 1);
    EXPECT_EQ(GetSSEMode(), kSseUsecaseCarPlayTelephony);
    ASSERT_TRUE(waitUntilListening(1));
    const int tool = connectTo(port_number);
    EXPECT_GE(tool, 0);
    close(tool);

    // The debug-only use case leaves the processing alone.
    initSSE(kSseUsecaseDebugOnly);
    EXPECT_EQ(GetSSEMode(), kSseUsecaseCarPlayTelephony);
    EXPECT_EQ(IsSseinitialized, 1);
    closeSSE();
}

TEST_F(SseDebugLink, StartUpCopiesTheDatasetsOnlyForAnotherVersion)
{
    const std::string versionFile = mData.file("version");
    file_sse_dataset_version = versionFile.c_str();
    std::filesystem::create_directories(mData.file("ro"));
    std::ofstream(mData.file("ro") + "/RTK52V_HF_CARPLAY_TEL-WB.scd") << "new";
    std::ofstream(versionFile, std::ios::binary) << '\x07';
    initSSEControl();
    EXPECT_FALSE(std::filesystem::exists(mData.file("data") + "/RTK52V_HF_CARPLAY_TEL-WB.scd"));
    EXPECT_THAT(mLog, zorv::test::Logged("sse_dataset_version [tar_board:7 sw:7]"));
    EXPECT_EQ(port_number, mBase);

    std::ofstream(versionFile, std::ios::binary) << '\x06';
    initSSEControl();
    EXPECT_THAT(mLog, zorv::test::Logged("New file_sse_dataset_version[prev:6 new:7] copy new dataset"));
    EXPECT_TRUE(std::filesystem::exists(mData.file("data") + "/RTK52V_HF_CARPLAY_TEL-WB.scd"));
    EXPECT_THAT(mLog, zorv::test::LoggedTimes("Init Debug interface", 1u));
}

} // namespace
