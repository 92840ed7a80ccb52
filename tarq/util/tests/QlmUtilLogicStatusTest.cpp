// Tests of QlmUtilLogicStatus.
#include "testsupport/LogMatchers.h"
#include "tarq/util/QlmUtil.h"

#include <gmock/gmock.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/util/tests/SecondsSince.h"
#include "testsupport/IsolatedCases.h"

namespace {

using std::chrono::steady_clock;

constexpr const char* kTimedOut = "checkStateChangeAvailable_l false.";

// Its cases need a process of their own: every item of QlmUtil is static (switches, modes, the
// logic status, waiters, prepared flags), with no reset, and each case starts from the values a
// new process has.
ZORV_ISOLATED_CASES("QlmUtilLogicStatus.*");

TEST(QlmUtilLogicStatus, StartsReady)
{
    QlmUtil util;
    EXPECT_EQ(util.getLogicStatus_l(), LSTATUS_READY);
}

TEST(QlmUtilLogicStatus, UpdatingFromReadyNeedsNoWait)
{
    QlmUtil util;
    plumex::LogCapture capture;
    util.setLogicStatus(LSTATUS_LIST_UPDATING);
    EXPECT_EQ(util.getLogicStatus_l(), LSTATUS_LIST_UPDATING);
    EXPECT_THAT(capture, zorv::test::Logged("[UTIL][setLogicStatus] Status changed to : 1"));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("call.. mUtil.wait() for ListUpdateDone")));
}

TEST(QlmUtilLogicStatus, ReadyIsSetAtOnceWhateverTheStatus)
{
    QlmUtil util;
    util.setLogicStatus(LSTATUS_LIST_UPDATING);
    plumex::LogCapture capture;
    util.setLogicStatus(LSTATUS_READY);
    EXPECT_EQ(util.getLogicStatus_l(), LSTATUS_READY);
    util.setLogicStatus(LSTATUS_READY);
    EXPECT_EQ(util.getLogicStatus_l(), LSTATUS_READY);
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("call.. mUtil.wait() for ListUpdateDone")));
}

TEST(QlmUtilLogicStatus, NextUpdateWaitsForTheConfirmationOfThePreviousOne)
{
    QlmUtil util;
    util.setLogicStatus(LSTATUS_LIST_UPDATING);
    plumex::LogCapture capture;
    std::atomic<bool> returned{false};
    std::thread update([&] {
        util.setLogicStatus(LSTATUS_LIST_UPDATING);
        returned = true;
    });
    ASSERT_THAT(capture, zorv::test::EventuallyLogged("start to wait ~"));
    EXPECT_FALSE(returned);
    util.callbackOnListUpdateDone();
    update.join();
    EXPECT_EQ(util.getLogicStatus_l(), LSTATUS_LIST_UPDATING);
    EXPECT_THAT(capture, zorv::test::Logged("[UTIL][setLogicStatus] Status changed to : 1"));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged(kTimedOut)));
}

// Without a confirmation the update goes on after the whole five-second wait, and it still
// marks its own notice as waiting for confirmation.
TEST(QlmUtilLogicStatus, MissingConfirmationStillSetsTheStatusAskedFor)
{
    const util_test::FastUtilClock clock(50);
    QlmUtil util;
    util.setLogicStatus(LSTATUS_LIST_UPDATING);
    plumex::LogCapture capture;
    const auto start = steady_clock::now();
    util.setLogicStatus(LSTATUS_LIST_UPDATING);
    EXPECT_GE(clock.secondsSince(start), static_cast<double>(QlmUtil::kListUpdateWaitSec));
    EXPECT_THAT(capture, zorv::test::Logged(kTimedOut));
    EXPECT_EQ(util.getLogicStatus_l(), LSTATUS_LIST_UPDATING);
    EXPECT_THAT(capture, zorv::test::Logged("Status changed to : 1"));
}

// Confirmations that race with the start of the wait are never lost: each update finds the
// confirmation of the previous one, however the two threads interleave.
TEST(QlmUtilLogicStatus, ConfirmationRacingTheWaitIsNotLost)
{
    QlmUtil util;
    plumex::LogCapture capture;
    util.setLogicStatus(LSTATUS_LIST_UPDATING);
    for (int round = 0; round < 30; ++round) {
        std::thread confirm([&util, round] {
            std::this_thread::sleep_for(std::chrono::microseconds(100 * (round % 10)));
            util.callbackOnListUpdateDone();
        });
        util.setLogicStatus(LSTATUS_LIST_UPDATING);
        confirm.join();
        ASSERT_THAT(capture, ::testing::Not(zorv::test::Logged(kTimedOut))) << "round " << round;
        ASSERT_EQ(util.getLogicStatus_l(), LSTATUS_LIST_UPDATING);
    }
}

// The whole lines of one list-update cycle, in their order, all at info: the update from
// ready, then the confirmation with nobody waiting, whose flag the next update finds and
// clears.
TEST(QlmUtilLogicStatus, LinesOfOneUpdateCycle)
{
    QlmUtil util;
    plumex::LogCapture capture;
    util.setLogicStatus(LSTATUS_LIST_UPDATING);
    util.callbackOnListUpdateDone();
    util.setLogicStatus(LSTATUS_LIST_UPDATING);

    const std::vector<std::string> expected = {
        "[UTIL][setLogicStatus] _status:1",
        "[UTIL][checkStateChangeAvailable_l] ",
        "[UTIL][clearDeviceStateSyncSignaled] mDeviceStateSyncSignaled:0",
        "[UTIL][getLogicStatus_l] mLogicStatus:0",
        "[UTIL][getLogicStatus_l] mLogicStatus:0",
        "[UTIL][setLogicStatus] Status changed to : 1",
        "[UTIL][callbackOnListUpdateDone] ",
        "[UTIL][resetLogicStatus_l] mLogicStatus(current):1",
        "[UTIL][callbackOnListUpdateDone] call.. wakeup() for ListUpdateDone",
        "[UTIL][setLogicStatus] _status:1",
        "[UTIL][checkStateChangeAvailable_l] ",
        "[UTIL][clearDeviceStateSyncSignaled] mDeviceStateSyncSignaled:1",
    };
    std::vector<std::string> logicLines;
    for (const plumex::LogLine& line : capture.lines()) {
        if (line.text.rfind("[UTIL][wakeup]", 0) != 0 && logicLines.size() < expected.size()) {
            logicLines.push_back(line.text);
            // The list-update handshake comes with every list notice, and so with many requests:
            // all of it is detail, its change of state too.
            EXPECT_EQ(line.level, plumex::kTraceDebug) << line.text;
        }
    }
    EXPECT_EQ(logicLines, expected);
}

// With no confirmation the update still goes on, and says so in an error line.
TEST(QlmUtilLogicStatus, MissingConfirmationIsAnErrorLine)
{
    const util_test::FastUtilClock clock(50);
    QlmUtil util;
    util.setLogicStatus(LSTATUS_LIST_UPDATING);
    plumex::LogCapture capture;
    util.setLogicStatus(LSTATUS_LIST_UPDATING);
    EXPECT_EQ(capture.levelOf("[UTIL][setLogicStatus] @@@ ERR. " + std::string(kTimedOut)),
              plumex::kTraceError);
    EXPECT_EQ(capture.levelOf("[UTIL][checkStateChangeAvailable_l] [UTIL] call.. "
                                          "mUtil.wait() for ListUpdateDone"),
              plumex::kTraceDebug);
}

TEST(QlmUtilLogicStatus, ConfirmationWithNobodyWaitingEndsTheUpdate)
{
    QlmUtil util;
    util.setLogicStatus(LSTATUS_LIST_UPDATING);
    util.callbackOnListUpdateDone();
    EXPECT_EQ(util.getLogicStatus_l(), LSTATUS_READY);
    plumex::LogCapture capture;
    util.setLogicStatus(LSTATUS_LIST_UPDATING);
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("call.. mUtil.wait() for ListUpdateDone")));
    EXPECT_EQ(util.getLogicStatus_l(), LSTATUS_LIST_UPDATING);
}

} // namespace
