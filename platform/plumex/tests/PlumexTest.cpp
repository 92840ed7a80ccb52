#include "platform/plumex/LogCapture.h"
#include "platform/plumex/plumex.h"

#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 8;
constexpr int kLinesPerThread = 200;

std::string expectedText(int thread, int line)
{
    return "thread " + std::to_string(thread) + " line " + std::to_string(line) +
           " with a body long enough to be split by a careless writer";
}

void writeLinesFromThreads()
{
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLinesPerThread; ++i) {
                zq_log_print(__FILE__, "writer", __LINE__, 128, 2816, 0, "%s", expectedText(t, i).c_str());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
}

} // namespace

TEST(PlumexCapture, KeepsTextLevelAndChannelOfEachLine)
{
    plumex::LogCapture capture;
    zq_log_print("f.cpp", "fn", 1, 192, 2816, 0, "value %d and %s", 42, "text");
    zq_log_print("f.cpp", "fn", 2, 64, 3584, 0, "plain");

    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "value 42 and text");
    EXPECT_EQ(lines[0].level, 192);
    EXPECT_EQ(lines[0].channel, 2816);
    EXPECT_EQ(lines[1].text, "plain");
    EXPECT_EQ(lines[1].channel, 3584);
    EXPECT_TRUE(capture.contains("42 and"));
    EXPECT_EQ(capture.count("a"), 2u);
}

TEST(PlumexCapture, CapturesOnlyWhileAlive)
{
    zq_log_print("f.cpp", "fn", 1, 128, 2816, 0, "before");
    plumex::LogCapture capture;
    {
        plumex::LogCapture inner;
        zq_log_print("f.cpp", "fn", 1, 128, 2816, 0, "both");
        EXPECT_EQ(inner.texts(), std::vector<std::string>{"both"});
    }
    zq_log_print("f.cpp", "fn", 1, 128, 2816, 0, "outer only");
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"both", "outer only"}));
    capture.clear();
    EXPECT_TRUE(capture.texts().empty());
}

TEST(PlumexCapture, ConcurrentLinesArriveWhole)
{
    plumex::LogCapture capture;
    writeLinesFromThreads();
    std::set<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLinesPerThread; ++i) {
            expected.insert(expectedText(t, i));
        }
    }
    const auto texts = capture.texts();
    EXPECT_EQ(texts.size(), expected.size());
    EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()), expected);
}

// Run by the next test in a child process whose log file and threshold are set.
TEST(PlumexChild, DISABLED_WritesLinesFromThreads)
{
    zq_log_print(__FILE__, "writer", __LINE__, 64, 2816, 0, "%s", "below the threshold");
    writeLinesFromThreads();
}

TEST(PlumexFile, ConcurrentLinesLandWholeInTheFileAboveTheThreshold)
{
    zorv::test::TempDir dir;
    const std::string logFile = dir.file("trace.log");
    zorv::test::ChildProcess child("/proc/self/exe",
                                   {"--gtest_also_run_disabled_tests",
                                    "--gtest_filter=PlumexChild.DISABLED_WritesLinesFromThreads"},
                                   {"PLUMEX_LOG_FILE=" + logFile, "PLUMEX_LOG_LEVEL=info"});
    const auto status = child.waitForExit(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << child.output();
    ASSERT_TRUE(status->exited && status->code == 0) << child.output();

    std::ifstream in(logFile);
    std::set<std::string> seen;
    std::string line;
    size_t count = 0;
    while (std::getline(in, line)) {
        ++count;
        EXPECT_NE(line.find(" INFO  [2816] thread "), std::string::npos) << line;
        seen.insert(line.substr(line.find("thread ")));
    }
    EXPECT_EQ(count, static_cast<size_t>(kThreads * kLinesPerThread));
    EXPECT_EQ(seen.size(), count);
    EXPECT_EQ(seen.count(expectedText(3, 17)), 1u);
}
