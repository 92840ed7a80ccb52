// Tests of QlmThreadMonitor: watches the daemon's three event-loop threads and its D-Bus name.
#include "testsupport/LogMatchers.h"
#include "tarq/runtime/monitor/QlmThreadMonitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/event/QlmEvent.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/util/QlmUtil.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/WaitFor.h"
#include "testsupport/ScopedSetting.h"

namespace {

using ::testing::HasSubstr;

// Kernel thread ids that no real thread of the test has; registered as the three event-loop
// threads when a test needs to declare them waiting.
constexpr std::array<int, THREAD_MAX> kFakeThreadIds = {900001, 900002, 900003};

// The event-loop threads as the monitor sees them: one handler per thread index, run on the
// test's own thread. A thread that answers calls sendAliveThread for each probe it runs.
class MonitoredThreads {
public:
    MonitoredThreads(const std::array<bool, THREAD_MAX>& answering) : mAnswering(answering)
    {
        for (int i = 0; i < THREAD_MAX; ++i) {
            mHandlers[i] = new QlmEventHandler([this, i](QlmEvent* event) {
                mReceived[i].push_back(event->getMessage());
                if (mAnswering[i] && event->getMessage() == 1) {
                    QlmThreadMonitor::getInstance()->sendAliveThread(static_cast<TARQ_THREAD_t>(i));
                }
                return EVT_DONE_OK;
            });
            EXPECT_TRUE(mUtilEvent.setEnvForEventTransfer(static_cast<TARQ_THREAD_t>(i), mHandlers[i]));
        }
    }
    ~MonitoredThreads()
    {
        for (int i = 0; i < THREAD_MAX; ++i) {
            mUtilEvent.clearEnvForEventTransfer(static_cast<TARQ_THREAD_t>(i));
        }
    }

    // Every thread runs what was posted to it.
    void runQueuedEvents()
    {
        for (QlmEventHandler* handler : mHandlers) {
            handler->run();
        }
    }

    const std::vector<int>& received(int thread) const { return mReceived[thread]; }

private:
    std::array<bool, THREAD_MAX> mAnswering;
    std::array<QlmEventHandler*, THREAD_MAX> mHandlers{};
    std::array<std::vector<int>, THREAD_MAX> mReceived;
    QlmUtilEvent mUtilEvent;
};

std::string stuckWarning(int thread, int count)
{
    return "Thread is going to stuck. Thread no:" + std::to_string(thread) + getTarqThreadName(thread) +
           " Count : " + std::to_string(count);
}

// The error line that names the thread, as a death test's pattern.
std::string stuckPattern(int thread)
{
    const std::string stuck = std::string("Thread has stuck. Thread no:") + std::to_string(thread) +
                              getTarqThreadName(thread);
    std::string pattern;
    for (char c : stuck) {
        if (c == '(' || c == ')' || c == '.') {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern;
}

void declareAllWaiting(QlmThreadMonitor* monitor)
{
    for (int i = 0; i < THREAD_MAX; ++i) {
        monitor->notifyThreadId(static_cast<TARQ_THREAD_t>(i), kFakeThreadIds[i]);
        monitor->notifyWaitingThreadId(kFakeThreadIds[i], true);
    }
}

// Its cases need a process of their own: the thread monitor is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("QlmThreadMonitorTest.*");

TEST(QlmThreadMonitorTest, ThreadsThatAnswerEveryProbeAreNeverWarned)
{
    QlmThreadMonitor* monitor = QlmThreadMonitor::getInstance();
    MonitoredThreads threads({true, true, true});
    QlmUtil().setDBusServiceRegistered(true);
    plumex::LogCapture capture;

    for (int cycle = 0; cycle < 10; ++cycle) {
        monitor->broadcastCheckEvent_l();
        threads.runQueuedEvents();
        monitor->checkAliveThread_l();
    }

    EXPECT_THAT(capture, zorv::test::LoggedTimes("Thread is going to stuck", 0U));
    for (int i = 0; i < THREAD_MAX; ++i) {
        EXPECT_EQ(threads.received(i), std::vector<int>(10, 1)) << "thread " << i;
    }
}

TEST(QlmThreadMonitorTest, ProbeAnsweredAfterItsCheckWarnsOnceWithCountOne)
{
    QlmThreadMonitor* monitor = QlmThreadMonitor::getInstance();
    MonitoredThreads threads({true, true, true});
    plumex::LogCapture capture;

    monitor->broadcastCheckEvent_l();
    monitor->checkAliveThread_l();
    for (int i = 0; i < THREAD_MAX; ++i) {
        EXPECT_THAT(capture, zorv::test::Logged(stuckWarning(i, 1)));
    }

    threads.runQueuedEvents();
    capture.clear();
    monitor->checkAliveThread_l();
    EXPECT_THAT(capture, zorv::test::LoggedTimes("Thread is going to stuck", 0U));
}

// One silent thread is warned at six checks with rising counts and ends the process with
// status 1 at the seventh; the threads that answer are never named.
class SilentThreadTest : public ::testing::TestWithParam<int> {};

// Its cases need a process of their own: the thread monitor is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("EachThread/SilentThreadTest.*");

TEST_P(SilentThreadTest, IsWarnedSixTimesThenEndsTheProcessWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int silent = GetParam();
    std::array<bool, THREAD_MAX> answering = {true, true, true};
    answering[silent] = false;
    QlmThreadMonitor* monitor = QlmThreadMonitor::getInstance();
    MonitoredThreads threads(answering);
    plumex::LogCapture capture;

    for (int count = 1; count <= QlmThreadMonitor::kMaxMissCount; ++count) {
        monitor->broadcastCheckEvent_l();
        threads.runQueuedEvents();
        monitor->checkAliveThread_l();
        EXPECT_THAT(capture, zorv::test::Logged(stuckWarning(silent, count))) << "count " << count;
    }
    EXPECT_THAT(capture, zorv::test::LoggedTimes("Thread is going to stuck", static_cast<size_t>(QlmThreadMonitor::kMaxMissCount)));

    monitor->broadcastCheckEvent_l();
    threads.runQueuedEvents();
    EXPECT_EXIT(monitor->checkAliveThread_l(), ::testing::ExitedWithCode(1), stuckPattern(silent));
}

INSTANTIATE_TEST_SUITE_P(EachThread, SilentThreadTest,
                         ::testing::Values(THREAD_COMMUNICATOR, THREAD_POLICY_MANAGER, THREAD_RECONNECT_MANAGER),
                         [](const ::testing::TestParamInfo<int>& info) { return "Thread" + std::to_string(info.param); });

// With a start-up allowance of ten short periods, a thread that has never answered is warned
// past the seventh check and ends the process at the tenth; one that answered once ends it at
// the seventh check after its last answer, as without the allowance.
struct StartUpCase {
    const char* name;
    bool answeredOnce;
    int checksSurvived;
};

class StartUpAllowanceTest : public ::testing::TestWithParam<StartUpCase> {};

// Its cases need a process of their own: the thread monitor is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("Cases/StartUpAllowanceTest.*");

TEST_P(StartUpAllowanceTest, SilentCommunicatorEndsTheProcessWhenItsAllowanceIsSpent)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const StartUpCase& param = GetParam();
    const zorv::test::ScopedSetting probePeriod("TARQ_ALIVE_PROBE_PERIOD_MS", "100");
    const zorv::test::ScopedSetting startUpAllowance("TARQ_ALIVE_START_UP_MS", "1000");
    QlmThreadMonitor* monitor = QlmThreadMonitor::getInstance();
    MonitoredThreads threads({false, true, true});
    plumex::LogCapture capture;

    if (param.answeredOnce) {
        monitor->broadcastCheckEvent_l();
        threads.runQueuedEvents();
        monitor->sendAliveThread(THREAD_COMMUNICATOR);
        monitor->checkAliveThread_l();
    }
    for (int count = 1; count <= param.checksSurvived; ++count) {
        monitor->broadcastCheckEvent_l();
        threads.runQueuedEvents();
        monitor->checkAliveThread_l();
        EXPECT_THAT(capture, zorv::test::Logged(stuckWarning(THREAD_COMMUNICATOR, count))) << "count " << count;
    }
    EXPECT_THAT(capture, zorv::test::LoggedTimes("Thread has stuck", 0U));

    monitor->broadcastCheckEvent_l();
    threads.runQueuedEvents();
    EXPECT_EXIT(monitor->checkAliveThread_l(), ::testing::ExitedWithCode(1), stuckPattern(THREAD_COMMUNICATOR));
}

INSTANTIATE_TEST_SUITE_P(Cases, StartUpAllowanceTest,
                         ::testing::Values(StartUpCase{"NeverAnswered", false, 9},
                                           StartUpCase{"AnsweredOnce", true, QlmThreadMonitor::kMaxMissCount}),
                         [](const ::testing::TestParamInfo<StartUpCase>& info) { return info.param.name; });

TEST(QlmThreadMonitorTest, ProbesThatCannotBePostedStillCountAndTheLowestIndexIsNamed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No thread has a target: every probe fails to post (and is freed, which the leak checker
    // of the sanitizer build verifies), yet counts as sent.
    QlmThreadMonitor* monitor = QlmThreadMonitor::getInstance();
    plumex::LogCapture capture;
    for (int count = 1; count <= QlmThreadMonitor::kMaxMissCount; ++count) {
        monitor->broadcastCheckEvent_l();
        monitor->checkAliveThread_l();
    }
    for (int i = 0; i < THREAD_MAX; ++i) {
        EXPECT_THAT(capture, zorv::test::Logged(stuckWarning(i, QlmThreadMonitor::kMaxMissCount)));
    }
    monitor->broadcastCheckEvent_l();
    EXPECT_EXIT(monitor->checkAliveThread_l(), ::testing::ExitedWithCode(1),
                "Thread has stuck\\. Thread no:0\\(THREAD_COMMUNICATOR\\)");
}

TEST(QlmThreadMonitorTest, WaitingThreadIsNotProbedAndResumesAfterRelease)
{
    QlmThreadMonitor* monitor = QlmThreadMonitor::getInstance();
    MonitoredThreads threads({false, false, false});
    monitor->notifyThreadId(THREAD_POLICY_MANAGER, kFakeThreadIds[1]);
    plumex::LogCapture capture;

    monitor->notifyWaitingThreadId(kFakeThreadIds[1], true);
    EXPECT_THAT(capture, zorv::test::Logged("thread:1(THREAD_POLICY_MANAGER) is in intentional waiting"));
    for (int cycle = 0; cycle < 3; ++cycle) {
        monitor->broadcastCheckEvent_l();
        threads.runQueuedEvents();
        monitor->checkAliveThread_l();
    }
    EXPECT_TRUE(threads.received(1).empty());
    EXPECT_THAT(capture, zorv::test::Logged(stuckWarning(0, 3)));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("Thread no:1(THREAD_POLICY_MANAGER)", 0U));

    monitor->notifyWaitingThreadId(kFakeThreadIds[1], false);
    EXPECT_THAT(capture, zorv::test::Logged("thread:1(THREAD_POLICY_MANAGER) is released."));
    monitor->broadcastCheckEvent_l();
    threads.runQueuedEvents();
    monitor->checkAliveThread_l();
    EXPECT_EQ(threads.received(1), std::vector<int>{1});
    EXPECT_THAT(capture, zorv::test::Logged(stuckWarning(1, 1)));
}

// A probe counted just before the thread declared its wait still gives one warning; from then
// on every broadcast holds the count at zero, however long the wait lasts, and the count it
// had before the wait is forgotten.
TEST(QlmThreadMonitorTest, WaitHoldsTheCountAtZeroAfterOneLateWarning)
{
    QlmThreadMonitor* monitor = QlmThreadMonitor::getInstance();
    MonitoredThreads threads({true, false, true});
    monitor->notifyThreadId(THREAD_POLICY_MANAGER, kFakeThreadIds[1]);
    plumex::LogCapture capture;

    for (int count = 1; count < QlmThreadMonitor::kMaxMissCount; ++count) {
        monitor->broadcastCheckEvent_l();
        threads.runQueuedEvents();
        monitor->checkAliveThread_l();
    }
    monitor->broadcastCheckEvent_l();
    monitor->notifyWaitingThreadId(kFakeThreadIds[1], true);
    threads.runQueuedEvents();
    monitor->checkAliveThread_l();
    EXPECT_THAT(capture, zorv::test::Logged(stuckWarning(1, QlmThreadMonitor::kMaxMissCount)));

    // Far more cycles than a silent thread survives: the waiting one is neither warned nor
    // ended, and gets no probe.
    capture.clear();
    const size_t probesBeforeWait = threads.received(1).size();
    for (int cycle = 0; cycle < 2 * QlmThreadMonitor::kMaxMissCount; ++cycle) {
        monitor->broadcastCheckEvent_l();
        threads.runQueuedEvents();
        monitor->checkAliveThread_l();
    }
    EXPECT_THAT(capture, zorv::test::LoggedTimes("Thread no:1(THREAD_POLICY_MANAGER)", 0U));
    EXPECT_EQ(threads.received(1).size(), probesBeforeWait);

    monitor->notifyWaitingThreadId(kFakeThreadIds[1], false);
    monitor->broadcastCheckEvent_l();
    threads.runQueuedEvents();
    monitor->checkAliveThread_l();
    EXPECT_THAT(capture, zorv::test::Logged(stuckWarning(1, 1)));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("Thread no:1(THREAD_POLICY_MANAGER)", 1U));
}

// A real thread of index 2 inside QlmUtil's timed wait: many more cycles than a silent thread
// survives pass without a probe or a warning for it; once woken it is probed again.
TEST(QlmThreadMonitorTest, ThreadInsideATimedWaitIsNotProbedUntilItLeavesIt)
{
    QlmThreadMonitor* monitor = QlmThreadMonitor::getInstance();
    MonitoredThreads threads({true, true, false});
    plumex::LogCapture capture;
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_t cond;
    pthread_cond_init(&cond, &attr);
    std::atomic<bool> woken{false};
    bool delivered = false;  // guarded by mutex

    std::thread waiter([&] {
        QlmUtil util;
        monitor->notifyThreadId(THREAD_RECONNECT_MANAGER, static_cast<int>(util.getThreadId()));
        woken = util.wait(&cond, &mutex, 60, &delivered, CLOCK_MONOTONIC);
    });
    ASSERT_TRUE(zorv::test::waitFor(
        [&] { return capture.contains("thread:2(THREAD_RECONNECT_MANAGER) is in intentional waiting"); }));

    for (int cycle = 0; cycle < 2 * QlmThreadMonitor::kMaxMissCount; ++cycle) {
        monitor->broadcastCheckEvent_l();
        threads.runQueuedEvents();
        monitor->checkAliveThread_l();
    }
    EXPECT_TRUE(threads.received(THREAD_RECONNECT_MANAGER).empty());
    EXPECT_THAT(capture, zorv::test::LoggedTimes("Thread no:2(THREAD_RECONNECT_MANAGER)", 0U));

    QlmUtil().wakeup(&cond, &mutex, &delivered);
    waiter.join();
    EXPECT_TRUE(woken);
    EXPECT_THAT(capture, zorv::test::Logged("thread:2(THREAD_RECONNECT_MANAGER) is released."));
    monitor->broadcastCheckEvent_l();
    threads.runQueuedEvents();
    monitor->checkAliveThread_l();
    EXPECT_EQ(threads.received(THREAD_RECONNECT_MANAGER), std::vector<int>{1});
    EXPECT_THAT(capture, zorv::test::Logged(stuckWarning(THREAD_RECONNECT_MANAGER, 1)));

    pthread_cond_destroy(&cond);
    pthread_condattr_destroy(&attr);
}

// Of several threads stuck at the same check, the one with the lowest index is named.
struct TwoStuckCase {
    int first;
    int second;
};

class TwoStuckThreadsTest : public ::testing::TestWithParam<TwoStuckCase> {};

// Its cases need a process of their own: the thread monitor is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("Pairs/TwoStuckThreadsTest.*");

TEST_P(TwoStuckThreadsTest, TheLowerIndexIsNamed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TwoStuckCase& param = GetParam();
    std::array<bool, THREAD_MAX> answering = {true, true, true};
    answering[param.first] = false;
    answering[param.second] = false;
    QlmThreadMonitor* monitor = QlmThreadMonitor::getInstance();
    MonitoredThreads threads(answering);

    for (int count = 1; count <= QlmThreadMonitor::kMaxMissCount + 1; ++count) {
        monitor->broadcastCheckEvent_l();
        threads.runQueuedEvents();
        if (count <= QlmThreadMonitor::kMaxMissCount) {
            monitor->checkAliveThread_l();
        }
    }
    const std::string named = "Thread has stuck\\. Thread no:" + std::to_string(param.first) + "\\(";
    EXPECT_EXIT(monitor->checkAliveThread_l(), ::testing::ExitedWithCode(1), named);
}

INSTANTIATE_TEST_SUITE_P(Pairs, TwoStuckThreadsTest,
                         ::testing::Values(TwoStuckCase{0, 1}, TwoStuckCase{0, 2}, TwoStuckCase{1, 2}),
                         [](const ::testing::TestParamInfo<TwoStuckCase>& info) {
                             return "Threads" + std::to_string(info.param.first) + "And" +
                                    std::to_string(info.param.second);
                         });

TEST(QlmThreadMonitorTest, WaitingDeclarationOfAnUnknownThreadChangesNothing)
{
    QlmThreadMonitor* monitor = QlmThreadMonitor::getInstance();
    MonitoredThreads threads({false, false, false});
    for (int i = 0; i < THREAD_MAX; ++i) {
        monitor->notifyThreadId(static_cast<TARQ_THREAD_t>(i), kFakeThreadIds[i]);
    }
    plumex::LogCapture capture;

    monitor->notifyWaitingThreadId(123456, true);
    monitor->broadcastCheckEvent_l();
    threads.runQueuedEvents();

    EXPECT_THAT(capture, zorv::test::LoggedTimes("[TH_M][notifyWaitingThreadId]", 1U));
    for (int i = 0; i < THREAD_MAX; ++i) {
        EXPECT_EQ(threads.received(i), std::vector<int>{1}) << "thread " << i;
    }
}

TEST(QlmThreadMonitorTest, UnownedBusNameIsRegisteredAgainAtTheSeventhCheck)
{
    QlmThreadMonitor* monitor = QlmThreadMonitor::getInstance();
    declareAllWaiting(monitor);
    MonitoredThreads threads({true, true, true});
    QlmUtil util;
    util.setDBusServiceRegistered(false);
    plumex::LogCapture capture;

    for (int count = 1; count <= QlmThreadMonitor::kMaxMissCount; ++count) {
        monitor->checkAliveThread_l();
        EXPECT_THAT(capture, zorv::test::Logged("D-Bus service name is not registered. Wait count : " + std::to_string(count)));
    }
    threads.runQueuedEvents();
    EXPECT_TRUE(threads.received(THREAD_COMMUNICATOR).empty());

    monitor->checkAliveThread_l();
    EXPECT_THAT(capture, zorv::test::Logged("D-Bus service name has not been registered. TARQ should re-register D-Bus service name"));
    threads.runQueuedEvents();
    EXPECT_EQ(threads.received(THREAD_COMMUNICATOR), std::vector<int>{2});

    capture.clear();
    monitor->checkAliveThread_l();
    EXPECT_THAT(capture, zorv::test::Logged("D-Bus service name is not registered. Wait count : 1"));

    util.setDBusServiceRegistered(true);
    monitor->checkAliveThread_l();
    EXPECT_THAT(capture, zorv::test::Logged("D-Bus service name is registered. mDBusServiceRegisteredRetryCount : 1"));
}

TEST(QlmThreadMonitorTest, OwnedCheckResetsTheUnownedCount)
{
    QlmThreadMonitor* monitor = QlmThreadMonitor::getInstance();
    declareAllWaiting(monitor);
    MonitoredThreads threads({true, true, true});
    QlmUtil util;
    plumex::LogCapture capture;

    // Short losses far apart never add up to a re-registration.
    for (int loss = 0; loss < 5; ++loss) {
        util.setDBusServiceRegistered(false);
        monitor->checkAliveThread_l();
        monitor->checkAliveThread_l();
        util.setDBusServiceRegistered(true);
        monitor->checkAliveThread_l();
    }

    EXPECT_THAT(capture, zorv::test::LoggedTimes("Wait count : 1", 5U));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("Wait count : 2", 5U));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("Wait count : 3", 0U));
    threads.runQueuedEvents();
    EXPECT_TRUE(threads.received(THREAD_COMMUNICATOR).empty());
    EXPECT_THAT(capture, zorv::test::Logged("mDBusServiceRegisteredRetryCount : 0"));
}

TEST(QlmThreadMonitorTest, ReRegistrationRequestWithoutCommunicatorIsDropped)
{
    // No communicator target: the request is freed by the post (checked by the leak checker
    // of the sanitizer build) and the count starts again.
    QlmThreadMonitor* monitor = QlmThreadMonitor::getInstance();
    declareAllWaiting(monitor);
    QlmUtil util;
    util.setDBusServiceRegistered(false);
    plumex::LogCapture capture;

    for (int check = 0; check <= QlmThreadMonitor::kMaxMissCount + 1; ++check) {
        monitor->checkAliveThread_l();
    }

    EXPECT_THAT(capture, zorv::test::LoggedTimes("TARQ should re-register D-Bus service name", 1U));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("Wait count : 1", 2U));
}

TEST(QlmThreadMonitorTest, AnswerOrIdForAnIndexOutsideTheThreadsIsRefused)
{
    QlmThreadMonitor* monitor = QlmThreadMonitor::getInstance();
    plumex::LogCapture capture;

    monitor->sendAliveThread(THREAD_MAX);
    monitor->notifyThreadId(THREAD_MAX, 42);

    EXPECT_THAT(capture, zorv::test::LoggedTimes("Unexpected _thread!", 2U));
}

struct ProbePeriodCase {
    const char* name;
    const char* setting;
    long expectedMs;
};

class ProbePeriodTest : public ::testing::TestWithParam<ProbePeriodCase> {};

// Its cases need a process of their own: the thread monitor is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("Values/ProbePeriodTest.*");

TEST_P(ProbePeriodTest, ReadsTheSettingOrKeepsTenSeconds)
{
    const ProbePeriodCase& param = GetParam();
    const zorv::test::ScopedSetting probePeriod("TARQ_ALIVE_PROBE_PERIOD_MS", param.setting);
    EXPECT_EQ(QlmThreadMonitor::readProbePeriod().count(), param.expectedMs);
}

INSTANTIATE_TEST_SUITE_P(Values, ProbePeriodTest,
                         ::testing::Values(ProbePeriodCase{"Unset", nullptr, 10000},
                                           ProbePeriodCase{"Empty", "", 10000},
                                           ProbePeriodCase{"Milliseconds", "250", 250},
                                           ProbePeriodCase{"Zero", "0", 10000},
                                           ProbePeriodCase{"Negative", "-5", 10000},
                                           ProbePeriodCase{"TrailingText", "12ms", 10000}),
                         [](const ::testing::TestParamInfo<ProbePeriodCase>& info) { return info.param.name; });

class StartUpAllowanceSettingTest : public ::testing::TestWithParam<ProbePeriodCase> {};

TEST_P(StartUpAllowanceSettingTest, ReadsTheSettingOrKeepsSevenPeriods)
{
    const ProbePeriodCase& param = GetParam();
    const zorv::test::ScopedSetting startUpAllowance("TARQ_ALIVE_START_UP_MS", param.setting);
    EXPECT_EQ(QlmThreadMonitor::readStartUpAllowance(std::chrono::milliseconds(250)).count(), param.expectedMs);
}

INSTANTIATE_TEST_SUITE_P(Values, StartUpAllowanceSettingTest,
                         ::testing::Values(ProbePeriodCase{"Unset", nullptr, 1750},
                                           ProbePeriodCase{"Milliseconds", "70000", 70000},
                                           ProbePeriodCase{"Zero", "0", 1750},
                                           ProbePeriodCase{"TrailingText", "5s", 1750}),
                         [](const ::testing::TestParamInfo<ProbePeriodCase>& info) { return info.param.name; });

} // namespace
