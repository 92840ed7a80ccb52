// Tests of QlmUtilCounter.
#include "testsupport/LogMatchers.h"
#include "tarq/util/QlmUtil.h"

#include <gmock/gmock.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"

namespace {

// Checks that the QlmUtil counter helpers stop at 0 and 255 instead of wrapping, and that their
// log lines come in a fixed order. A table runs one change per row and compares the new value, the
// warning and the two surrounding lines. Further tests pin the warning texts, the levels around a
// refused change, and the pairing of lines when two threads write at once.
enum class Change { Increase, Decrease, Reset };

struct CountCase {
    Change change;
    unsigned char before;
    unsigned char after;
    // True only where a change is refused. Resetting a counter that is already 0 is no refusal.
    bool warning;
};

// The casts print numbers: an unsigned char would be written as a raw character. Increasing 254
// gives "0_on_254".
void PrintTo(const CountCase& c, std::ostream* os)
{
    *os << static_cast<int>(c.change) << "_on_" << static_cast<int>(c.before);
}

class SaturatingCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(SaturatingCount, StopsAtTheLimitsWithAWarning)
{
    QlmUtil util;
    plumex::LogCapture capture;
    unsigned char count = GetParam().before;
    switch (GetParam().change) {
    case Change::Increase: util.increaseCount(count); break;
    case Change::Decrease: util.decreaseCount(count); break;
    case Change::Reset: util.resetCount(count); break;
    }
    EXPECT_EQ(count, GetParam().after);
    // Compared with the flag, so rows within the limits also prove that no warning appears.
    EXPECT_EQ(capture.contains("@@@ WARN. "), GetParam().warning);
    EXPECT_THAT(capture, zorv::test::Logged("_count:" + std::to_string(GetParam().before)));
    EXPECT_THAT(capture, zorv::test::Logged("After:" + std::to_string(GetParam().after)));
}

// Plain unsigned char arithmetic would turn 255 into 0 and 0 into 255; the two warning rows
// require the old value to stay.
INSTANTIATE_TEST_SUITE_P(QlmUtil, SaturatingCount,
    ::testing::Values(CountCase{Change::Increase, 0, 1, false},
                      CountCase{Change::Increase, 254, 255, false},
                      CountCase{Change::Increase, 255, 255, true},
                      CountCase{Change::Decrease, 1, 0, false},
                      CountCase{Change::Decrease, 0, 0, true},
                      CountCase{Change::Decrease, 255, 254, false},
                      CountCase{Change::Reset, 0, 0, false},
                      CountCase{Change::Reset, 255, 0, false},
                      CountCase{Change::Reset, 17, 0, false}));

TEST(QlmUtilCounter, WarningLinesCarryTheirTexts)
{
    QlmUtil util;
    plumex::LogCapture capture;
    unsigned char full = 255;
    unsigned char empty = 0;
    util.increaseCount(full);
    util.decreaseCount(empty);
    EXPECT_THAT(capture, zorv::test::Logged("[UTIL][increaseCount] @@@ WARN. _count reached to UINT8_MAX. Do not more!"));
    EXPECT_THAT(capture, zorv::test::Logged("[UTIL][decreaseCount] @@@ WARN. _count reached to MIN. Do not more!"));
}

// The "_count:" and "After:" lines are debug lines (steps of the request that changes the
// counter), also around a refused change, whose warning sits between them.
TEST(QlmUtilCounter, LinesAroundARefusedChange)
{
    QlmUtil util;
    plumex::LogCapture capture;
    unsigned char full = 255;
    util.increaseCount(full);
    const std::vector<plumex::LogLine> lines = capture.lines();
    // Stops the test on a wrong count, since the indexing below needs three lines.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "[UTIL][increaseCount] _count:255");
    EXPECT_EQ(lines[0].level, plumex::kTraceDebug);
    EXPECT_EQ(lines[1].level, plumex::kTraceWarning);
    EXPECT_EQ(lines[2].text, "[UTIL][increaseCount] After:255");
    EXPECT_EQ(lines[2].level, plumex::kTraceDebug);
}

// Two threads change two counters at once: every "_count:" line is directly followed by the
// "After:" line of the same call, and no change is lost.
TEST(QlmUtilCounter, ConcurrentChangesNeverInterleave)
{
    QlmUtil util;
    plumex::LogCapture capture;
    unsigned char first = 0;
    unsigned char second = 0;
    auto raise = [&util](unsigned char& count) {
        // 200 stays below 255, so no warning line joins the pairs and the upper limit cannot hide
        // a lost change.
        for (int i = 0; i < 200; ++i) {
            util.increaseCount(count);
        }
    };
    // std::thread copies its arguments, so std::ref is needed to reach the real counter. Each
    // thread has its own, leaving only the log lines to compete.
    std::thread a(raise, std::ref(first));
    std::thread b(raise, std::ref(second));
    a.join();
    b.join();
    EXPECT_EQ(first, 200);
    EXPECT_EQ(second, 200);

    std::vector<std::string> lines;
    for (const std::string& text : capture.texts()) {
        if (text.rfind("[UTIL][increaseCount]", 0) == 0) {
            lines.push_back(text);
        }
    }
    // Two threads, 200 calls each and two lines per call make 800. An even count also keeps the i
    // + 1 below in range.
    ASSERT_EQ(lines.size(), 800u);
    for (size_t i = 0; i < lines.size(); i += 2) {
        EXPECT_THAT(lines[i], ::testing::HasSubstr("_count:"));
        EXPECT_THAT(lines[i + 1], ::testing::HasSubstr("After:"));
    }
}

} // namespace
