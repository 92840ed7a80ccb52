// Tests of the iAP2 log.

#include "libtundra/Sources/LOG/iAP2Log.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Iap2Log : public ::testing::Test {
protected:
    void TearDown() override { setLogLevel(0); }
    plumex::LogCapture capture;
};

TEST_F(Iap2Log, LevelLettersAndTraceLevels)
{
    struct Case {
        int level;
        char letter;
        int traceLevel;
    };
    const Case cases[] = {{0, 'V', 32},  {20, 'D', 32},  {21, 'U', 64},  {40, 'I', 128},
                          {55, 'U', 160}, {60, 'W', 160}, {90, 'E', 192}};
    for (const Case& c : cases) {
        capture.clear();
        logPrint(c.level, "IAP2", "dir/sub/File.cpp", 17, "level %d", c.level);
        const auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u) << c.level;
        EXPECT_EQ(lines[0].text[0], c.letter) << c.level;
        EXPECT_EQ(lines[0].level, c.traceLevel) << c.level;
        EXPECT_EQ(lines[0].channel, 2048);
        EXPECT_NE(lines[0].text.find("level " + std::to_string(c.level)), std::string::npos);
    }
}

TEST_F(Iap2Log, FileColumnIsTheLastComponentRightAligned)
{
    logPrint(40, "IAP2", "/a/b/Receiver.cpp", 7, "x");
    logPrint(40, "IAP2", "Plain.cpp", 12345, "y");
    logPrint(40, "IAP2", nullptr, 1, "z");
    const auto texts = capture.texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].rfind("I IAP2 " + std::string(10, ' ') + "Receiver.cpp     7 ", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1].rfind("I IAP2 " + std::string(13, ' ') + "Plain.cpp 12345 ", 0), 0u) << texts[1];
    // Without a file: letter, tag, time ("HH:MM:SS:mmm"), message.
    ASSERT_EQ(texts[2].size(), std::string("I IAP2 00:00:00:000 z").size()) << texts[2];
    EXPECT_EQ(texts[2].rfind("I IAP2 ", 0), 0u);
    EXPECT_EQ(texts[2].back(), 'z');
}

TEST_F(Iap2Log, ThresholdAndUpperBound)
{
    setLogLevel(60);
    logPrint(40, "IAP2", nullptr, 0, "info");
    logPrint(20, "IAP2", nullptr, 0, "debug");
    logPrint(60, "IAP2", nullptr, 0, "warning");
    logPrint(90, "IAP2", nullptr, 0, "error");
    logPrint(91, "IAP2", nullptr, 0, "beyond");
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("info")));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("debug")));
    EXPECT_THAT(capture, zorv::test::Logged("warning"));
    EXPECT_THAT(capture, zorv::test::Logged("error"));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("beyond")));
}

TEST_F(Iap2Log, LongMessageIsCutTo1023Characters)
{
    const std::string message(2000, 'm');
    logPrint(40, "IAP2", "File.cpp", 1, "%s", message.c_str());
    const auto texts = capture.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].size(), 1023u);
    EXPECT_EQ(texts[0].back(), 'm');
}

TEST_F(Iap2Log, InitTerminatePairAnswersZeroAndStartsNoWriter)
{
    EXPECT_EQ(iAP2initExternelLog(3), 0);
    EXPECT_EQ(iAP2TerminateExternelLog(3), 0);
    // The writer was not started: a queued line is dropped.
    iAp2ExternelLogWriteAddQueue(40, "never written", 13);
    iAp2ExternelLogWriteStop();
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("never written")));
}

TEST_F(Iap2Log, ExternalWriterHandsQueuedLinesToTheTraceLibrary)
{
    ASSERT_EQ(iAp2ExternelLogWriteInit(), 0);
    ASSERT_EQ(iAp2ExternelLogWriteInit(), 0);
    iAp2ExternelLogWriteAddQueue(90, "queued line one", 15);
    iAp2ExternelLogWriteAddQueue(40, "queued line two", 15);
    const bool written = [&] {
        for (int i = 0; i < 12000 && !capture.contains("queued line two"); ++i) {
            struct timespec pause {0, 10000000};
            nanosleep(&pause, nullptr);
        }
        return capture.contains("queued line two");
    }();
    iAp2ExternelLogWriteStop();
    ASSERT_TRUE(written);
    EXPECT_EQ(capture.levelOf("queued line one"), 192);
}

} // namespace
