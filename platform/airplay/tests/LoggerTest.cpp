/*
 * Drives the logger through its control strings and print calls, and reads the outcome from
 * category levels or from messages caught by a callback. The fixture registers that callback
 * before each test and removes it afterwards, so a test inspects the exact text and level the
 * logger handed over.
 */
#include "platform/airplay/Logger.h"
#include "platform/airplay/Utilities.h"

#include "testsupport/IsolatedCases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The logger's rules and output callback are process-wide and only ever added to, as in the
// real library; each case starts from a fresh logger.
ZORV_ISOLATED_CASES("AirPlayLogger.*");

namespace {

struct Captured {
    std::vector<std::pair<int, std::string>> messages;
};

void capture(LogPrintContext* context, const char* data, size_t length, void* object)
{
    // The text is copied by its length, so the record stays valid after the callback returns and
    // needs no terminating zero.
    static_cast<Captured*>(object)->messages.emplace_back(context->level, std::string(data, length));
}

class AirPlayLogger : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(LogSetOutputCallback(0, 1, capture, &mCaptured), kNoErr); }
    // The callback holds a pointer to mCaptured, so it must be unhooked before the fixture is
    // destroyed.
    void TearDown() override { LogSetOutputCallback(0, 0, nullptr, nullptr); }

    Captured mCaptured;
};

TEST_F(AirPlayLogger, CategoryLevelIsTakenOnFirstUseFromTheRules)
{
    // The later LogControl call changes other.level directly, so the logger still reaches a
    // category after its first use. Static storage keeps both valid beyond the test body.
    static LogCategory early = AIRPLAY_LOG_CATEGORY_INIT("EarlyCategory", 30);
    static LogCategory other = AIRPLAY_LOG_CATEGORY_INIT("OtherCategory", 30);
    ASSERT_EQ(LogControl("Early.*:level=50"), kNoErr);
    // The rule set beforehand replaces the default of 30 with 50, so a message at 40 is off. For
    // the other category 30 against 30 is on: the comparison includes the level itself.
    EXPECT_FALSE(_LogCategory_Initialize(&early, 40));
    EXPECT_EQ(early.level, 50);
    EXPECT_TRUE(_LogCategory_Initialize(&other, 30));
    EXPECT_EQ(other.level, 30) << "the default, as no rule names it";

    // A later rule reaches categories already in use.
    ASSERT_EQ(LogControl("OtherCategory:level=error"), kNoErr);
    EXPECT_EQ(other.level, 90);
    // An unknown level name and an unknown key are told apart by their statuses.
    EXPECT_EQ(LogControl("x:level=loud"), kParamErr);
    EXPECT_EQ(LogControl("x:colour=red"), kUnsupportedErr);
}

TEST_F(AirPlayLogger, MessagesBelowTheLevelAreDroppedAndTheRestReachTheCallback)
{
    static LogCategory category = AIRPLAY_LOG_CATEGORY_INIT("PrintCategory", 30);
    LogPrintF(&category, "fn", 20, "dropped %s\n", "text");
    // 0x100 | 20 is 276, which would pass a plain comparison with 30. It is dropped because only
    // the low 8 bits, 20, are compared.
    LogPrintF(&category, "fn", 0x100 | 20, "dropped too\n");
    LogPrintF(&category, "fn", 0x100 | 50, "kept %d %s %#m\n", 5, "x", static_cast<int>(kTimeoutErr));
    ASSERT_EQ(mCaptured.messages.size(), 1u);
    EXPECT_EQ(mCaptured.messages[0].first, 50) << "the low 8 bits are the level";
    EXPECT_EQ(mCaptured.messages[0].second, "kept 5 x -6722/timeout\n");

    ASSERT_EQ(LogControl("PrintCategory:flags=prefix"), kNoErr);
    // %5.2f pads 1.5 to " 1.50", which together with the space after the prefix gives the two
    // spaces expected below.
    LogPrintF(&category, "fn", 90, "%5.2f|%-4s|%lld|%%\n", 1.5, "ab", 7LL);
    EXPECT_EQ(mCaptured.messages.back().second, "[PrintCategory]  1.50|ab  |7|%\n");

    // Console output takes over again.
    ASSERT_EQ(LogControl(".*:output=console"), kNoErr);
    LogPrintF(&category, "fn", 90, "to the console\n");
    // The count stays at 2, the "kept" line and the prefixed one, so console output replaces the
    // callback rather than adding to it.
    EXPECT_EQ(mCaptured.messages.size(), 2u);
}

TEST_F(AirPlayLogger, AssertionReportsGoThroughTheLogger)
{
    // The report arrives at level 90, with the formatted message after the function name and
    // kUnknownErr as the closing -6700.
    DebugPrintAssert(0, kUnknownErr, "handle != nullptr", "Loader.cpp", 43, "Loader::Loader()", "%s", "Dll handle is null.");
    ASSERT_EQ(mCaptured.messages.size(), 1u);
    EXPECT_EQ(mCaptured.messages[0].first, 90);
    EXPECT_EQ(mCaptured.messages[0].second,
              "### Assertion failed: handle != nullptr, Loader.cpp:43, Loader::Loader(): Dll handle is null. (status -6700)\n");
}

} // namespace
