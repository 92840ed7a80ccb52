#include "tarq/handlers/diag/QlmDiagChecker.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"

namespace {

using ::testing::ElementsAre;


std::vector<plumex::LogLine> checkerLines(const plumex::LogCapture& capture, const std::string& method)
{
    const std::string start = "[QDGC][" + method + "] ";
    std::vector<plumex::LogLine> result;
    for (const plumex::LogLine& line : capture.lines()) {
        if (line.text.rfind(start, 0) == 0) {
            result.push_back(line);
        }
    }
    return result;
}

enum class Answer { Enabled, Invalid, NotFound };

struct SupportedCase {
    uint32_t technology;
    Answer answer;
};

class SupportedPPTable : public ::testing::TestWithParam<SupportedCase> {};

TEST_P(SupportedPPTable, AnswersPerTechnologyWithItsLogLines)
{
    const SupportedCase& c = GetParam();
    QlmDiagChecker& checker = QlmDiagChecker::getInstance();
    plumex::LogCapture capture;

    EXPECT_EQ(checker.getSupportedPP(c.technology), c.answer == Answer::Enabled);

    const std::vector<plumex::LogLine> lines = checkerLines(capture, "getSupportedPP");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "[QDGC][getSupportedPP] _technology:" + std::to_string(c.technology));
    EXPECT_EQ(lines[0].level, plumex::kTraceInfo);
    switch (c.answer) {
    case Answer::Enabled:
        EXPECT_EQ(lines[1].text, "[QDGC][getSupportedPP] Found Technology. Diag State is 1");
        EXPECT_EQ(lines[1].level, plumex::kTraceInfo);
        break;
    case Answer::Invalid:
        EXPECT_EQ(lines[1].text, "[QDGC][getSupportedPP] @@@ WARN. Invalided Projection");
        EXPECT_EQ(lines[1].level, plumex::kTraceWarning);
        break;
    case Answer::NotFound:
        EXPECT_EQ(lines[1].text, "[QDGC][getSupportedPP] getSupportedPP() Projection Not Found");
        EXPECT_EQ(lines[1].level, plumex::kTraceInfo);
        break;
    }
}

const SupportedCase kSupportedCases[] = {
    // The ten projection technologies: enabled from start-up.
    {0x10001, Answer::Enabled},
    {0x10002, Answer::Enabled},
    {0x10004, Answer::Enabled},
    {0x10008, Answer::Enabled},
    {0x10010, Answer::Enabled},
    {0x10020, Answer::Enabled},
    {0x10040, Answer::Enabled},
    {0x10080, Answer::Enabled},
    {0x10100, Answer::Enabled},
    {0x10200, Answer::Enabled},
    // Outside the projection range, Bluetooth and "all technologies" included.
    {0x0, Answer::Invalid},
    {0x1, Answer::Invalid},
    {0x10000, Answer::Invalid},
    {0x10201, Answer::Invalid},
    {0x10400, Answer::Invalid},
    {0x11000, Answer::Invalid},
    {0x18000, Answer::Invalid},
    {0xFFFFFFFF, Answer::Invalid},
    // Inside the range but no single technology: the lookup is exact, no bit matching.
    {0x10003, Answer::NotFound},
    {0x10005, Answer::NotFound},
    {0x100C0, Answer::NotFound},
    {0x101FF, Answer::NotFound},
};

INSTANTIATE_TEST_SUITE_P(Technologies, SupportedPPTable, ::testing::ValuesIn(kSupportedCases),
                         [](const ::testing::TestParamInfo<SupportedCase>& info) {
                             char name[16];
                             std::snprintf(name, sizeof(name), "x%X", info.param.technology);
                             return std::string(name);
                         });

// Concurrent first calls build exactly one instance. Runs in a fresh process so that the
// first call really is the first, whatever ran before in this program.
void buildFromSeveralThreadsAndExit()
{
    plumex::LogCapture capture;
    QlmDiagChecker* seen[4] = {};
    std::vector<std::thread> threads;
    for (QlmDiagChecker*& slot : seen) {
        threads.emplace_back([&slot] { slot = &QlmDiagChecker::getInstance(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    bool ok = true;
    for (QlmDiagChecker* checker : seen) {
        ok = ok && checker == seen[0];
    }
    ok = ok && checkerLines(capture, "QlmDiagChecker").size() == 1;
    ok = ok && checkerLines(capture, "initialize_l").size() == 1;
    ok = ok && checkerLines(capture, "getInstance").size() == 4;
    ok = ok && &QlmDiagChecker::getInstance() == seen[0];
    ok = ok && checkerLines(capture, "QlmDiagChecker").size() == 1;
    std::_Exit(ok ? 0 : 1);
}

TEST(QlmDiagCheckerInstance, ConcurrentFirstCallsBuildTheOneInstanceOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(buildFromSeveralThreadsAndExit(), ::testing::ExitedWithCode(0), "");
}

TEST(QlmDiagCheckerInstance, ConcurrentQuestionsGetConsistentAnswers)
{
    QlmDiagChecker& checker = QlmDiagChecker::getInstance();
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&checker, &wrong, t] {
            for (int round = 0; round < 100; ++round) {
                for (const SupportedCase& c : kSupportedCases) {
                    if (checker.getSupportedPP(c.technology) != (c.answer == Answer::Enabled)) {
                        ++wrong[t];
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_THAT(wrong, ElementsAre(0, 0, 0, 0));
}

} // namespace
