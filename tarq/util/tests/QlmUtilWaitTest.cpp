// Tests of QlmUtilWait.
#include "testsupport/LogMatchers.h"
#include "tarq/util/QlmUtil.h"
#include "tarq/util/PreparedStateSignal.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/util/tests/SecondsSince.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/WaitFor.h"

namespace {

using std::chrono::steady_clock;

// A condition on the monotonic clock with its mutex and signal flag, as a waiter owns them.
struct WaitObjects {
    WaitObjects()
    {
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        pthread_cond_init(&cond, &attr);
        pthread_condattr_destroy(&attr);
        pthread_mutex_init(&mutex, nullptr);
    }
    ~WaitObjects()
    {
        pthread_cond_destroy(&cond);
        pthread_mutex_destroy(&mutex);
    }
    bool flagValue()
    {
        pthread_mutex_lock(&mutex);
        const bool value = flag;
        pthread_mutex_unlock(&mutex);
        return value;
    }

    pthread_cond_t cond;
    pthread_mutex_t mutex;
    bool flag = false;
};

using util_test::secondsSince;

bool waiterBlocked(const plumex::LogCapture& capture)
{
    return capture.contains("[UTIL][wait] start to wait ~ (1)");
}

TEST(QlmUtilWait, WakeUpBeforeTheWaitIsNotLost)
{
    QlmUtil util;
    WaitObjects objects;
    util.wakeup(&objects.cond, &objects.mutex, &objects.flag);
    EXPECT_TRUE(objects.flagValue());

    plumex::LogCapture capture;
    EXPECT_TRUE(util.wait(&objects.cond, &objects.mutex, 30, &objects.flag, CLOCK_MONOTONIC));
    EXPECT_FALSE(objects.flagValue());
    EXPECT_THAT(capture, zorv::test::Logged("Signal has already arrived. No need to wait ~"));
    EXPECT_FALSE(waiterBlocked(capture));
}

std::string flagName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "WithFlag" : "WithoutFlag";
}

class WakeUpDuringTheWait : public ::testing::TestWithParam<bool> {};

TEST_P(WakeUpDuringTheWait, EndsItAsSignalled)
{
    QlmUtil util;
    WaitObjects objects;
    bool* flag = GetParam() ? &objects.flag : nullptr;
    plumex::LogCapture capture;
    std::atomic<int> result{-1};
    std::thread waiter(
        [&] { result = util.wait(&objects.cond, &objects.mutex, 30, flag, CLOCK_MONOTONIC); });
    ASSERT_TRUE(zorv::test::waitFor([&] { return waiterBlocked(capture); }));
    util.wakeup(&objects.cond, &objects.mutex, flag);
    waiter.join();
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(objects.flagValue());
    EXPECT_THAT(capture, zorv::test::Logged("[UTIL][wait] [UTIL] successful wait exit."));
}

INSTANTIATE_TEST_SUITE_P(QlmUtil, WakeUpDuringTheWait, ::testing::Values(true, false), flagName);

// A signal of the condition that no wakeup() made (a spurious return) must not end the wait,
// with or without a flag: it runs on to its deadline and reports a time-out.
class BareSignal : public ::testing::TestWithParam<bool> {};

TEST_P(BareSignal, DoesNotCountAsWakeUp)
{
    const util_test::FastUtilClock clock(20);
    QlmUtil util;
    WaitObjects objects;
    bool* flag = GetParam() ? &objects.flag : nullptr;
    plumex::LogCapture capture;
    std::atomic<bool> done{false};
    std::atomic<int> result{-1};
    const auto start = steady_clock::now();
    std::thread waiter([&] {
        result = util.wait(&objects.cond, &objects.mutex, 2, flag, CLOCK_MONOTONIC);
        done = true;
    });
    ASSERT_TRUE(zorv::test::waitFor([&] { return waiterBlocked(capture); }));
    while (!done) {
        pthread_mutex_lock(&objects.mutex);
        pthread_cond_broadcast(&objects.cond);
        pthread_mutex_unlock(&objects.mutex);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    waiter.join();
    EXPECT_EQ(result, 0);
    EXPECT_GE(clock.secondsSince(start), 2.0);
    EXPECT_THAT(capture, zorv::test::Logged("[UTIL][wait] (error == ETIMEDOUT) is true!"));
}

INSTANTIATE_TEST_SUITE_P(QlmUtil, BareSignal, ::testing::Values(true, false), flagName);

// Bounds of waits that one case's wake-ups must reach (they outlast any delay of a loaded
// machine) and of waits meant to run into their time-out, on a clock ten times as fast.
constexpr unsigned kWaitClockRate = 10;
constexpr int kWokenWaitSec = 300;
constexpr int kTimedOutWaitSec = 1;

// Starts waiters one after the other, each once the one before blocks, so that the first ones
// are the oldest, whom wake-ups reach first; waiter i waits `bound(i)` seconds and counts how
// its wait ended.
template <typename Bound>
std::vector<std::thread> startWaitersInOrder(QlmUtil& util, WaitObjects& objects, const plumex::LogCapture& capture,
                                             int count, Bound bound, std::atomic<int>& woken,
                                             std::atomic<int>& timedOut)
{
    std::vector<std::thread> waiters;
    for (int i = 0; i < count; ++i) {
        waiters.emplace_back([&util, &objects, &woken, &timedOut, seconds = bound(i)] {
            if (util.wait(&objects.cond, &objects.mutex, seconds, nullptr, CLOCK_MONOTONIC)) {
                ++woken;
            } else {
                ++timedOut;
            }
        });
        EXPECT_TRUE(zorv::test::waitFor([&] {
            return capture.count("[UTIL][wait] start to wait ~ (1)") == static_cast<size_t>(i + 1);
        }));
    }
    return waiters;
}

// Flagless waiters on one condition: each wakeup() ends one wait, never more; a waiter that
// no wakeup() was left for runs into its time-out and reports it.
struct SharedConditionCase {
    int wakeUps;
    int woken;
};

void PrintTo(const SharedConditionCase& c, std::ostream* os)
{
    *os << c.wakeUps << "_wakeups";
}

class SharedCondition : public ::testing::TestWithParam<SharedConditionCase> {};

TEST_P(SharedCondition, EachWakeUpEndsOneWait)
{
    const util_test::FastUtilClock clock(kWaitClockRate);
    QlmUtil util;
    WaitObjects objects;
    plumex::LogCapture capture;
    std::atomic<int> woken{0};
    std::atomic<int> timedOut{0};
    std::vector<std::thread> waiters = startWaitersInOrder(
        util, objects, capture, 2, [expected = GetParam().woken](int i) { return i < expected ? kWokenWaitSec : kTimedOutWaitSec; },
        woken, timedOut);
    for (int i = 0; i < GetParam().wakeUps; ++i) {
        util.wakeup(&objects.cond, &objects.mutex, nullptr);
    }
    for (std::thread& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(woken, GetParam().woken);
    EXPECT_EQ(timedOut, 2 - GetParam().woken);
}

INSTANTIATE_TEST_SUITE_P(QlmUtil, SharedCondition,
                         ::testing::Values(SharedConditionCase{1, 1}, SharedConditionCase{2, 2},
                                           SharedConditionCase{3, 2}));

// Wake-ups made from several threads at once over many waiters: each ends exactly one wait,
// so as many waits end woken as wake-ups were made and the rest time out.
TEST(QlmUtilWait, ConcurrentWakeUpsEachEndOneOfManyWaits)
{
    constexpr int kWaiters = 6;
    constexpr int kWakeUps = 4;
    const util_test::FastUtilClock clock(kWaitClockRate);
    QlmUtil util;
    WaitObjects objects;
    plumex::LogCapture capture;
    std::atomic<int> woken{0};
    std::atomic<int> timedOut{0};
    std::vector<std::thread> waiters = startWaitersInOrder(
        util, objects, capture, kWaiters, [](int i) { return i < kWakeUps ? kWokenWaitSec : kTimedOutWaitSec; },
        woken, timedOut);
    std::vector<std::thread> wakers;
    for (int i = 0; i < kWakeUps; ++i) {
        wakers.emplace_back([&] { util.wakeup(&objects.cond, &objects.mutex, nullptr); });
    }
    for (std::thread& waker : wakers) {
        waker.join();
    }
    for (std::thread& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(woken, kWakeUps);
    EXPECT_EQ(timedOut, kWaiters - kWakeUps);
}

// The longest time a caller can ask for still gives a deadline that its wake-up ends.
TEST(QlmUtilWait, LongestWaitStillEndsOnItsWakeUp)
{
    QlmUtil util;
    WaitObjects objects;
    plumex::LogCapture capture;
    std::atomic<int> result{-1};
    std::thread waiter([&] {
        result = util.wait(&objects.cond, &objects.mutex, INT_MAX, nullptr, CLOCK_MONOTONIC);
    });
    ASSERT_TRUE(zorv::test::waitFor([&] { return waiterBlocked(capture); }));
    util.wakeup(&objects.cond, &objects.mutex, nullptr);
    waiter.join();
    EXPECT_EQ(result, 1);
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("pthread_cond_timedwait() failed!")));
}

// A wait that begins after a wakeup() must not take that wake-up from the thread that was
// waiting when it was made. The mutex is recursive so that this thread can hold it from the
// wakeup() through its own wait, the order in which a late waiter can get the mutex before
// the woken thread has it back.
TEST(QlmUtilWait, LateWaiterDoesNotTakeTheWakeUpOfAnEarlierOne)
{
    QlmUtil util;
    WaitObjects objects;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_destroy(&objects.mutex);
    pthread_mutex_init(&objects.mutex, &attr);
    pthread_mutexattr_destroy(&attr);

    plumex::LogCapture capture;
    std::atomic<int> earlier{-1};
    std::thread waiter(
        [&] { earlier = util.wait(&objects.cond, &objects.mutex, 10, nullptr, CLOCK_MONOTONIC); });
    ASSERT_TRUE(zorv::test::waitFor([&] { return waiterBlocked(capture); }));

    pthread_mutex_lock(&objects.mutex);
    util.wakeup(&objects.cond, &objects.mutex, nullptr);
    const bool later = util.wait(&objects.cond, &objects.mutex, 0, nullptr, CLOCK_MONOTONIC);
    pthread_mutex_unlock(&objects.mutex);
    waiter.join();

    EXPECT_FALSE(later);
    EXPECT_EQ(earlier, 1);
}

// A failure inside the wait still releases the mutex and ends the thread's waiting state at
// the thread monitor, or the monitor would never probe the thread again.
TEST(QlmUtilWait, FailureInsideTheWaitStillEndsTheWaitingState)
{
    QlmUtil util;
    WaitObjects objects;
    plumex::LogCapture capture;
    EXPECT_FALSE(util.waitFor(
        &objects.cond, &objects.mutex, 30,
        []() -> bool { throw std::system_error(std::make_error_code(std::errc::io_error)); },
        CLOCK_MONOTONIC));
    const std::string tid = std::to_string(util.getThreadId());
    EXPECT_THAT(capture, zorv::test::Logged("exception happened! e.what(): "));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("_threadId:" + tid + " _isWaiting:1", 1u));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("_threadId:" + tid + " _isWaiting:0", 1u));
    EXPECT_EQ(pthread_mutex_trylock(&objects.mutex), 0);
    pthread_mutex_unlock(&objects.mutex);
}

// A clock that cannot be read gives no deadline: the wait fails at once, with or without a
// flag, and leaves everything as a time-out would.
class UnreadableClock : public ::testing::TestWithParam<bool> {};

TEST_P(UnreadableClock, FailsAtOnceAndLeavesTheWaitCleanly)
{
    constexpr int kNoSuchClock = 99;
    QlmUtil util;
    WaitObjects objects;
    bool* flag = GetParam() ? &objects.flag : nullptr;
    plumex::LogCapture capture;
    EXPECT_FALSE(util.wait(&objects.cond, &objects.mutex, 30, flag, kNoSuchClock));
    const std::string tid = std::to_string(util.getThreadId());
    EXPECT_EQ(capture.levelOf("[UTIL][wait] @@@ ERR. clock_gettime() failed!"),
              plumex::kTraceError);
    EXPECT_FALSE(waiterBlocked(capture));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("_threadId:" + tid + " _isWaiting:0", 1u));
    EXPECT_EQ(pthread_mutex_trylock(&objects.mutex), 0);
    pthread_mutex_unlock(&objects.mutex);

    // The failed wait left nothing behind that a later one could take for its wake-up.
    std::atomic<int> result{-1};
    std::thread waiter(
        [&] { result = util.wait(&objects.cond, &objects.mutex, 30, flag, CLOCK_MONOTONIC); });
    ASSERT_TRUE(zorv::test::waitFor([&] { return waiterBlocked(capture); }));
    util.wakeup(&objects.cond, &objects.mutex, flag);
    waiter.join();
    EXPECT_EQ(result, 1);
}

INSTANTIATE_TEST_SUITE_P(QlmUtil, UnreadableClock, ::testing::Values(true, false), flagName);

// Any other exception is not the wait's to handle: it reaches the caller, and the wait is
// still left cleanly, with the mutex free and the thread no longer declared waiting.
TEST(QlmUtilWait, ForeignExceptionStillLeavesTheWaitCleanly)
{
    QlmUtil util;
    WaitObjects objects;
    plumex::LogCapture capture;
    EXPECT_THROW(util.waitFor(&objects.cond, &objects.mutex, 30,
                              []() -> bool { throw std::runtime_error("predicate failed"); },
                              CLOCK_MONOTONIC),
                 std::runtime_error);
    const std::string tid = std::to_string(util.getThreadId());
    EXPECT_THAT(capture, zorv::test::LoggedTimes("_threadId:" + tid + " _isWaiting:1", 1u));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("_threadId:" + tid + " _isWaiting:0", 1u));
    EXPECT_EQ(pthread_mutex_trylock(&objects.mutex), 0);
    pthread_mutex_unlock(&objects.mutex);
}

std::string objectsText(WaitObjects& objects)
{
    return "_cond:" + std::to_string(reinterpret_cast<unsigned long>(&objects.cond)) +
           ", _mutex:" + std::to_string(reinterpret_cast<unsigned long>(&objects.mutex));
}

size_t indexOf(const std::vector<std::string>& texts, const std::string& text)
{
    return static_cast<size_t>(std::find(texts.begin(), texts.end(), text) - texts.begin());
}

// The entry line names the objects, the time, the thread and, when there is one, the flag;
// the wait is left with two debug lines, the unlock line first.
TEST(QlmUtilWait, EntryAndLeavingLines)
{
    QlmUtil util;
    WaitObjects objects;
    const std::string tid = std::to_string(util.getThreadId());
    plumex::LogCapture capture;
    util.wakeup(&objects.cond, &objects.mutex, &objects.flag);
    util.wait(&objects.cond, &objects.mutex, 5, &objects.flag, CLOCK_MONOTONIC);
    util.wait(&objects.cond, &objects.mutex, 0, &objects.flag, CLOCK_MONOTONIC);
    util.wait(&objects.cond, &objects.mutex, 0, nullptr, CLOCK_MONOTONIC);

    const std::vector<std::string> texts = capture.texts();
    const std::string wakeupLine = "[UTIL][wakeup] " + objectsText(objects) + ", TID:" + tid;
    const std::string prefix = "[UTIL][wait] " + objectsText(objects);
    const std::string flagSet = prefix + ", _time_sec:5, TID:" + tid + ", *_signalDeliverState:true";
    const std::string flagClear =
        prefix + ", _time_sec:0, TID:" + tid + ", *_signalDeliverState:false";
    const std::string noFlag = prefix + ", _time_sec:0, TID:" + tid;
    for (const std::string& line : {wakeupLine, flagSet, flagClear, noFlag}) {
        EXPECT_EQ(std::count(texts.begin(), texts.end(), line), 1) << line;
        EXPECT_EQ(capture.levelOf(line), plumex::kTraceDebug) << line;
    }
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[UTIL][wait] call.. pthread_mutex_unlock()", 3u));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[UTIL][wait] QlmUtil::wait() [E]", 3u));
    EXPECT_EQ(capture.levelOf("call.. pthread_mutex_unlock()"), plumex::kTraceDebug);
    EXPECT_EQ(capture.levelOf("QlmUtil::wait() [E]"), plumex::kTraceDebug);
    EXPECT_LT(indexOf(texts, "[UTIL][wait] call.. pthread_mutex_unlock()"),
              indexOf(texts, "[UTIL][wait] QlmUtil::wait() [E]"));
    EXPECT_EQ(capture.levelOf("Signal has already arrived"), plumex::kTraceDebug);
    // A deadline reached is the caller's to judge (a pause that runs out by design, an answer
    // that never came): the wait itself writes it as a step.
    EXPECT_EQ(capture.levelOf("(error == ETIMEDOUT) is true!"), plumex::kTraceDebug);
}

// Without a flag a wake-up with nobody waiting is not kept for a later wait.
TEST(QlmUtilWait, WithoutAFlagAnEarlierWakeUpDoesNotEndALaterWait)
{
    const util_test::FastUtilClock clock(kWaitClockRate);
    QlmUtil util;
    WaitObjects objects;
    util.wakeup(&objects.cond, &objects.mutex, nullptr);
    EXPECT_FALSE(util.wait(&objects.cond, &objects.mutex, 1, nullptr, CLOCK_MONOTONIC));
}

TEST(QlmUtilWait, WaitForWithoutAPredicateIsAPlainTimedWait)
{
    QlmUtil util;
    WaitObjects objects;
    EXPECT_FALSE(util.waitFor(&objects.cond, &objects.mutex, 0, nullptr, CLOCK_MONOTONIC));
}

class WaitTimeout : public ::testing::TestWithParam<int> {};

// The deadline keeps the fraction of the current second: the wait never ends early.
TEST_P(WaitTimeout, LastsTheWholeTimeAskedFor)
{
    const util_test::FastUtilClock clock(kWaitClockRate);
    QlmUtil util;
    WaitObjects objects;
    plumex::LogCapture capture;
    const auto start = steady_clock::now();
    EXPECT_FALSE(
        util.wait(&objects.cond, &objects.mutex, GetParam(), &objects.flag, CLOCK_MONOTONIC));
    EXPECT_GE(clock.secondsSince(start), static_cast<double>(GetParam()));
    EXPECT_THAT(capture, zorv::test::Logged("(error == ETIMEDOUT) is true!"));
    EXPECT_FALSE(objects.flagValue());
}

INSTANTIATE_TEST_SUITE_P(QlmUtil, WaitTimeout, ::testing::Values(1, 2));

class WaitWithoutTime : public ::testing::TestWithParam<int> {};

TEST_P(WaitWithoutTime, TimesOutAtOnce)
{
    QlmUtil util;
    WaitObjects objects;
    plumex::LogCapture capture;
    EXPECT_FALSE(
        util.wait(&objects.cond, &objects.mutex, GetParam(), &objects.flag, CLOCK_MONOTONIC));
    EXPECT_THAT(capture, zorv::test::Logged("(error == ETIMEDOUT) is true!"));
}

INSTANTIATE_TEST_SUITE_P(QlmUtil, WaitWithoutTime, ::testing::Values(0, -1, -30));

TEST(QlmUtilWait, NullConditionOrMutexIsRefusedWithoutLockingOrTellingTheMonitor)
{
    QlmUtil util;
    WaitObjects objects;
    plumex::LogCapture capture;
    EXPECT_FALSE(util.wait(nullptr, &objects.mutex, 5, &objects.flag, CLOCK_MONOTONIC));
    EXPECT_FALSE(util.wait(&objects.cond, nullptr, 5, &objects.flag, CLOCK_MONOTONIC));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("((_restrict_cond == NULL) || (_restrict_mutex == NULL)) is true!", 2u));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("[TH_M][notifyWaitingThreadId]")));
    // The mutex was not left locked.
    EXPECT_EQ(pthread_mutex_trylock(&objects.mutex), 0);
    pthread_mutex_unlock(&objects.mutex);
}

TEST(QlmUtilWait, TellsTheMonitorWaitingAndThenNoLongerWaiting)
{
    QlmUtil util;
    WaitObjects objects;
    util.wakeup(&objects.cond, &objects.mutex, &objects.flag);
    plumex::LogCapture capture;
    util.wait(&objects.cond, &objects.mutex, 5, &objects.flag, CLOCK_MONOTONIC);
    util.wait(&objects.cond, &objects.mutex, 0, &objects.flag, CLOCK_MONOTONIC);
    const std::string tid = std::to_string(util.getThreadId());
    EXPECT_THAT(capture, zorv::test::LoggedTimes("_threadId:" + tid + " _isWaiting:1", 2u));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("_threadId:" + tid + " _isWaiting:0", 2u));
}

TEST(QlmUtilWait, WakeUpWithNobodyWaitingLeavesTheFlagSet)
{
    const util_test::FastUtilClock clock(kWaitClockRate);
    QlmUtil util;
    WaitObjects objects;
    util.wakeup(&objects.cond, &objects.mutex, &objects.flag);
    util.wakeup(&objects.cond, &objects.mutex, &objects.flag);
    EXPECT_TRUE(objects.flagValue());
    EXPECT_TRUE(util.wait(&objects.cond, &objects.mutex, 30, &objects.flag, CLOCK_MONOTONIC));
    // One wake-up ends one wait: the next one runs into its time-out.
    EXPECT_FALSE(util.wait(&objects.cond, &objects.mutex, 1, &objects.flag, CLOCK_MONOTONIC));
}

TEST(QlmUtilWait, WaitForEndsOnlyWhenThePredicateHolds)
{
    QlmUtil util;
    WaitObjects objects;
    plumex::LogCapture capture;
    int state = 0;
    std::atomic<int> result{-1};
    std::thread waiter([&] {
        result = util.waitFor(&objects.cond, &objects.mutex, 30, [&state] { return state == 2; },
                              CLOCK_MONOTONIC);
    });
    ASSERT_TRUE(zorv::test::waitFor([&] { return waiterBlocked(capture); }));
    for (int step = 1; step <= 2; ++step) {
        pthread_mutex_lock(&objects.mutex);
        state = step;
        pthread_cond_signal(&objects.cond);
        pthread_mutex_unlock(&objects.mutex);
        if (step == 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_EQ(result, -1) << "a return without the predicate ended the wait";
        }
    }
    waiter.join();
    EXPECT_EQ(result, 1);
}

TEST(QlmUtilWait, WaitForAnswersFalseWhenThePredicateNeverHolds)
{
    const util_test::FastUtilClock clock(kWaitClockRate);
    QlmUtil util;
    WaitObjects objects;
    const auto start = steady_clock::now();
    EXPECT_FALSE(util.waitFor(&objects.cond, &objects.mutex, 1, [] { return false; },
                              CLOCK_MONOTONIC));
    EXPECT_GE(clock.secondsSince(start), 1.0);
}

struct TickCase {
    unsigned long long seconds;
    unsigned long long nanoseconds;
    unsigned int ticks;
};

void PrintTo(const TickCase& c, std::ostream* os)
{
    *os << c.seconds << "s_" << c.nanoseconds << "ns";
}

class ClockTicks : public ::testing::TestWithParam<TickCase> {};

TEST_P(ClockTicks, CountsHundredMicrosecondUnitsModuloTwoToThe32)
{
    EXPECT_EQ(QlmUtil::clockTicks(GetParam().seconds, GetParam().nanoseconds), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(QlmUtil, ClockTicks,
    ::testing::Values(TickCase{0, 0, 0u}, TickCase{0, 99999, 0u}, TickCase{0, 100000, 1u},
                      TickCase{12, 900000000, 129000u},
                      TickCase{429496, 700000000, 4294967000u},
                      // 2^32 ticks are 429496.7296 seconds.
                      TickCase{429496, 729600000, 0u}, TickCase{429497, 0, 2704u}));

TEST(QlmUtilWait, TickDifferencesStayRightAcrossTheWrap)
{
    const unsigned int before = QlmUtil::clockTicks(429496, 700000000);
    const unsigned int after = QlmUtil::clockTicks(429497, 0);
    EXPECT_LT(after, before);
    EXPECT_EQ(after - before, 3000u);
}

TEST(QlmUtilWait, ClockTimeFollowsTheMonotonicClock)
{
    QlmUtil util;
    const unsigned int first = util.getClockTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const unsigned int second = util.getClockTime();
    EXPECT_GE(second - first, 200u);
}

// Readiness probes are plain function pointers; their state lives here.
std::atomic<int> gProbeCalls{0};
std::atomic<int> gProbeTrueFromCall{0};
std::string gProbeName;

bool countingProbe(std::string name)
{
    gProbeName = name;
    const int call = ++gProbeCalls;
    return gProbeTrueFromCall > 0 && call >= gProbeTrueFromCall;
}

// Its cases need a process of their own: every item of QlmUtil is static (switches, modes, the
// logic status, waiters, prepared flags), with no reset, and each case starts from the values a
// new process has.
ZORV_ISOLATED_CASES("QlmUtilPrepared.*");

TEST(QlmUtilPrepared, ProbeTrueAtOnceNeedsNoPolling)
{
    QlmUtil util;
    plumex::LogCapture capture;
    gProbeTrueFromCall = 1;
    EXPECT_TRUE(util.checkThreadPrepared(&countingProbe, "Communicator"));
    EXPECT_EQ(gProbeCalls, 1);
    EXPECT_EQ(gProbeName, "Communicator");
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("elapsed_msec:")));
}

TEST(QlmUtilPrepared, PollsUntilTheProbeAnswersTrue)
{
    QlmUtil util;
    plumex::LogCapture capture;
    gProbeTrueFromCall = 4;
    const auto start = steady_clock::now();
    EXPECT_TRUE(util.checkThreadPrepared(&countingProbe, "PolicyManager"));
    EXPECT_EQ(gProbeCalls, 4);
    // Three sleeps of 100 ms lie between the four calls.
    EXPECT_GE(secondsSince(start), 0.3);
    EXPECT_THAT(capture, zorv::test::LoggedTimes("elapsed_msec:", 3u));
    EXPECT_THAT(capture, zorv::test::Logged(", expire_msec:6000"));
}

// The progress line after a false answer: both readings in ticks, and the time between them
// in milliseconds, a tenth of their difference.
TEST(QlmUtilPrepared, ProgressLineShowsTheElapsedTime)
{
    QlmUtil util;
    plumex::LogCapture capture;
    gProbeTrueFromCall = 2;
    EXPECT_TRUE(util.checkThreadPrepared(&countingProbe, "PolicyManager"));
    const std::vector<std::string> texts = capture.texts();
    const auto progress = std::find_if(texts.begin(), texts.end(), [](const std::string& text) {
        return text.find("elapsed_msec:") != std::string::npos;
    });
    ASSERT_NE(progress, texts.end());
    unsigned long begin = 0;
    unsigned long current = 0;
    unsigned long elapsed = 0;
    ASSERT_EQ(std::sscanf(progress->c_str(),
                          "[UTIL][checkWithTimeStamp_l] begin:%lu, current:%luelapsed_msec:%lu",
                          &begin, &current, &elapsed),
              3)
        << *progress;
    EXPECT_EQ(*progress, "[UTIL][checkWithTimeStamp_l] begin:" + std::to_string(begin) +
                             ", current:" + std::to_string(current) +
                             "elapsed_msec:" + std::to_string(elapsed) + ", expire_msec:6000");
    EXPECT_EQ(elapsed, static_cast<unsigned int>(current - begin) / 10u);
    EXPECT_EQ(capture.levelOf("elapsed_msec:"), plumex::kTraceDebug);
}

TEST(QlmUtilPrepared, GivesUpAfterTheSixSecondLimit)
{
    const util_test::FastUtilClock clock(20);
    QlmUtil util;
    plumex::LogCapture capture;
    gProbeTrueFromCall = 0;
    const auto start = steady_clock::now();
    EXPECT_FALSE(util.checkThreadPrepared(&countingProbe, "PolicyManager"));
    EXPECT_GT(clock.secondsSince(start), 6.0);
    // At least 100 ms between calls: never more than the 61 calls of an unloaded run.
    EXPECT_GE(gProbeCalls, 2);
    EXPECT_LE(gProbeCalls, 62);
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. (elapsed_msec > expire_msec) is true!"));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. timeout ! During check getPreparedState()"));
}

// A thread that becomes ready while the poll pauses is seen at once: its change of state ends
// the pause instead of the interval.
bool becomesReadyDuringItsFirstAnswer(std::string)
{
    const int call = ++gProbeCalls;
    if (call == 1) {
        PreparedStateSignal::announceChange();
        return false;
    }
    return true;
}

TEST(QlmUtilPrepared, AChangeOfStateEndsThePauseBeforeTheNextProbe)
{
    QlmUtil util;
    plumex::LogCapture capture;
    const auto start = steady_clock::now();
    EXPECT_TRUE(util.checkThreadPrepared(&becomesReadyDuringItsFirstAnswer, "Communicator"));
    EXPECT_EQ(gProbeCalls, 2);
    EXPECT_THAT(capture, zorv::test::LoggedTimes("elapsed_msec:", 1u));
    // Nothing waited: the second probe came without the 100 ms pause.
    EXPECT_LT(secondsSince(start), QlmUtil::kPreparedPollIntervalMsec / 1000.0);
}

TEST(PreparedStateSignal, AWaitEndsWithAChangeAnnouncedBeforeOrDuringIt)
{
    // Announced before the wait began: it returns at once.
    const PreparedStateSignal::Count seen = PreparedStateSignal::changes();
    PreparedStateSignal::announceChange();
    const auto start = steady_clock::now();
    PreparedStateSignal::waitForChangeAfter(seen, std::chrono::minutes(1));

    // Announced by another thread while it waits.
    const PreparedStateSignal::Count later = PreparedStateSignal::changes();
    EXPECT_EQ(later, seen + 1);
    std::thread announcer([] { PreparedStateSignal::announceChange(); });
    PreparedStateSignal::waitForChangeAfter(later, std::chrono::minutes(1));
    announcer.join();
    EXPECT_LT(secondsSince(start), 60.0);
    EXPECT_EQ(PreparedStateSignal::changes(), later + 1);
}

TEST(PreparedStateSignal, WithoutAChangeTheWaitLastsItsLimit)
{
    const auto start = steady_clock::now();
    PreparedStateSignal::waitForChangeAfter(PreparedStateSignal::changes(), std::chrono::milliseconds(50));
    EXPECT_GE(secondsSince(start), 0.05);
}

TEST(QlmUtilPrepared, NullProbeIsRefused)
{
    QlmUtil util;
    plumex::LogCapture capture;
    EXPECT_FALSE(util.checkThreadPrepared(nullptr, "Communicator"));
    EXPECT_FALSE(util.checkWithTimeStamp_l(nullptr, "Communicator"));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ ERR. (_func == NULL) is true!", 2u));
}

} // namespace
