// Tests of QlmDiagChecker.
#include "testsupport/LogMatchers.h"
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


// Keeps, in capture order, the lines that begin with the method's whole prefix. Its closing
// bracket stops a longer method name from matching, and rfind from position 0 tests only the
// beginning of the text.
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

// Invalid and NotFound both mean that getSupportedPP returns false; only the text and level of the
// second log line tell them apart.
enum class Answer { Enabled, Invalid, NotFound };

struct SupportedCase {
    uint32_t technology;
    Answer answer;
};

class SupportedPPTable : public ::testing::TestWithParam<SupportedCase> {};

// The Enabled cases hold only while no earlier test in the process has left a technology disabled,
// because the checker is one shared instance.
TEST_P(SupportedPPTable, AnswersPerTechnologyWithItsLogLines)
{
    const SupportedCase& c = GetParam();
    QlmDiagChecker& checker = QlmDiagChecker::getInstance();
    plumex::LogCapture capture;

    EXPECT_EQ(checker.getSupportedPP(c.technology), c.answer == Answer::Enabled);

    const std::vector<plumex::LogLine> lines = checkerLines(capture, "getSupportedPP");
    // One line on entry and one for the outcome. The assertion is fatal because the indexing below
    // needs both.
    ASSERT_EQ(lines.size(), 2u);
    // The value is logged in decimal: 0x10001 appears as 65537.
    EXPECT_EQ(lines[0].text, "[QDGC][getSupportedPP] _technology:" + std::to_string(c.technology));
    EXPECT_EQ(lines[0].level, plumex::kTraceDebug);
    switch (c.answer) {
    case Answer::Enabled:
        EXPECT_EQ(lines[1].text, "[QDGC][getSupportedPP] Found Technology. Diag State is 1");
        EXPECT_EQ(lines[1].level, plumex::kTraceDebug);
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

// Also the questions of the concurrent test below. 0x10000 and 0x10201 lie just outside the two
// ends of the range. Each value must appear once, as the test names are made from them.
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
                             // Yields names such as x10001. The longest, xFFFFFFFF, takes ten
                             // bytes with its terminator, so it fits.
                             std::snprintf(name, sizeof(name), "x%X", info.param.technology);
                             return std::string(name);
                         });

// Concurrent first calls build exactly one instance. Runs in a fresh process so that the
// first call really is the first, whatever ran before in this program.
void buildFromSeveralThreadsAndExit()
{
    // Must exist before the threads start, or the constructor's lines could be missed.
    plumex::LogCapture capture;
    QlmDiagChecker* seen[4] = {};
    std::vector<std::thread> threads;
    for (QlmDiagChecker*& slot : seen) {
        // slot refers to the array element, not to the loop variable, so it stays valid after the
        // iteration. Each thread writes its own element and needs no lock.
        threads.emplace_back([&slot] { slot = &QlmDiagChecker::getInstance(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    bool ok = true;
    for (QlmDiagChecker* checker : seen) {
        ok = ok && checker == seen[0];
    }
    // One constructor line and one initialize_l line against four getInstance lines prove a single
    // construction. The four must be counted before the next getInstance call, which logs a fifth;
    // the last check shows that this call built nothing.
    ok = ok && checkerLines(capture, "QlmDiagChecker").size() == 1;
    ok = ok && checkerLines(capture, "initialize_l").size() == 1;
    ok = ok && checkerLines(capture, "getInstance").size() == 4;
    ok = ok && &QlmDiagChecker::getInstance() == seen[0];
    ok = ok && checkerLines(capture, "QlmDiagChecker").size() == 1;
    // Hands the verdict to the parent as the exit code and ends without running static destructors
    // or exit handlers.
    std::_Exit(ok ? 0 : 1);
}

TEST(QlmDiagCheckerInstance, ConcurrentFirstCallsBuildTheOneInstanceOnce)
{
    // This style starts the test program anew for the child instead of only forking, so the child
    // does not inherit a checker that earlier tests built.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(buildFromSeveralThreadsAndExit(), ::testing::ExitedWithCode(0), "");
}

TEST(QlmDiagCheckerInstance, ConcurrentQuestionsGetConsistentAnswers)
{
    QlmDiagChecker& checker = QlmDiagChecker::getInstance();
    std::vector<std::thread> threads;
    // One counter per thread, sized up front so that no element moves; distinct elements can be
    // written without a lock.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop goes on changing it. Each thread asks the 22 table cases
        // 100 times, 2200 questions in all.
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

namespace {

using ::testing::ElementsAreArray;

struct MaskCase {
    uint32_t mask;
    std::vector<uint32_t> values;
};

// The checker is the process's one instance: each case enables again every technology a
// control mode of it disabled, so that the next case, in any order, finds every technology
// enabled, as a new process has them.
class QlmDiagCheckerControlMode : public ::testing::Test {
protected:
    void TearDown() override
    {
        QlmDiagChecker& checker = QlmDiagChecker::getInstance();
        std::vector<uint32_t> technologies;
        // 0x1FFFF holds all twelve table values. Enabling an enabled technology changes nothing
        // and 0x18000 touches no record, so the answers below can be ignored.
        checker.getCmTechList(0x1FFFF, technologies);
        for (uint32_t technology : technologies) {
            checker.checkProcessControlModeOnDiag(0x20, technology, FUNC_DIAG);
        }
    }
};

// For 0x10005, the value 0x10002 drops out because the mask lacks bit 1; 0x0FFFF gives nothing
// because it lacks bit 16, which each value has.
TEST_F(QlmDiagCheckerControlMode, MaskSplitsIntoWholeValuesInTableOrder)
{
    const MaskCase cases[] = {
        {0x10005, {0x10001, 0x10004}},
        {0x100C0, {0x10040, 0x10080}},
        {0x18000, {0x18000}},
        {0x1FFFF, {0x10001, 0x10002, 0x10004, 0x10008, 0x10010, 0x10020, 0x10040, 0x10080, 0x10100, 0x10200,
                   0x11000, 0x18000}},
        {0x10000, {}},
        {0x0, {}},
        {0x0FFFF, {}},
        {0x12000, {}}, // HFP has no value of its own here
    };
    for (const MaskCase& c : cases) {
        std::vector<uint32_t> list{0xABC}; // appended to, never cleared
        // The list already holds an entry here, so the false answer for 0x10000 shows that only
        // values added by the call count.
        EXPECT_EQ(QlmDiagChecker::getInstance().getCmTechList(c.mask, list), !c.values.empty()) << c.mask;
        std::vector<uint32_t> expected{0xABC};
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        EXPECT_THAT(list, ElementsAreArray(expected)) << c.mask;
    }
}

TEST_F(QlmDiagCheckerControlMode, StateChangesAnswerTrueOnlyOnce)
{
    QlmDiagChecker& checker = QlmDiagChecker::getInstance();
    const VOSK_FUNC_ITEM_e diag = FUNC_DIAG;
    struct Step {
        uint32_t mode;
        bool answer;
        bool supportedAfter;
    };
    // The steps build on each other and must keep their order: the second 0x10 is refused only
    // because the first has already disabled 0x10004.
    const Step steps[] = {
        {0x20, false, true},  // already enabled
        {0x10, true, false},  // disabled
        {0x10, false, false}, // already disabled
        {0x30, true, true},   // both bits count as enable
        {0x00, false, true},  // neither bit
    };
    for (const Step& step : steps) {
        EXPECT_EQ(checker.checkProcessControlModeOnDiag(step.mode, 0x10004, diag), step.answer) << step.mode;
        EXPECT_EQ(checker.getSupportedPP(0x10004), step.supportedAfter) << step.mode;
    }
    // Another item is never carried out and changes nothing.
    EXPECT_FALSE(checker.checkProcessControlModeOnDiag(0x10, 0x10004, static_cast<VOSK_FUNC_ITEM_e>(diag + 1)));
    EXPECT_TRUE(checker.getSupportedPP(0x10004));
}

TEST_F(QlmDiagCheckerControlMode, BluetoothHasAStateButIsNoProjection)
{
    QlmDiagChecker& checker = QlmDiagChecker::getInstance();
    EXPECT_TRUE(checker.checkProcessControlModeOnDiag(0x10, 0x11000, FUNC_DIAG));
    EXPECT_FALSE(checker.checkProcessControlModeOnDiag(0x10, 0x11000, FUNC_DIAG));
    // Would be false in either diagnosis state: 0x11000 lies above the range, so getSupportedPP
    // returns before it looks up the record.
    EXPECT_FALSE(checker.getSupportedPP(0x11000));
}

TEST_F(QlmDiagCheckerControlMode, AllTechnologiesAlwaysRunsAndChangesNothing)
{
    QlmDiagChecker& checker = QlmDiagChecker::getInstance();
    plumex::LogCapture capture;
    EXPECT_TRUE(checker.checkProcessControlModeOnDiag(0x10, 0x18000, FUNC_DIAG));
    // Mode 0 asks for neither enable nor disable, yet the answer is true, since the check for all
    // technologies comes first.
    EXPECT_TRUE(checker.checkProcessControlModeOnDiag(0x0, 0x18000, static_cast<VOSK_FUNC_ITEM_e>(0)));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[QDGC][checkProcessControlModeOnDiag] VOSK_CM_TECH_ALL", 2u));
    for (uint32_t technology : {0x10001u, 0x10200u}) {
        EXPECT_TRUE(checker.getSupportedPP(technology));
    }
}

TEST_F(QlmDiagCheckerControlMode, ValueWithoutRecordIsRefusedWithItsError)
{
    plumex::LogCapture capture;
    // 0x10400 has no record, so the change stops at the state lookup. The log names
    // processOnDiagDisable_l because that method passes its own __func__ on to
    // processOnDiagChange_l.
    EXPECT_FALSE(QlmDiagChecker::getInstance().checkProcessControlModeOnDiag(0x10, 0x10400, FUNC_DIAG));
    EXPECT_THAT(capture, zorv::test::Logged("[QDGC][processOnDiagDisable_l] @@@ ERR. getStates_l false!"));
}

} // namespace
