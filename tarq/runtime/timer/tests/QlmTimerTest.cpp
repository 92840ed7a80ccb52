// Tests of QlmTimer: a registry of the daemon's one-shot timers.
#include "testsupport/LogMatchers.h"
#include "tarq/runtime/timer/QlmTimer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/runtime/event/tests/MarkerLevels.h"
#include "tarq/runtime/timer/SignalDispatcher.h"
#include "tarq/runtime/timer/tests/ThreadName.h"
#include "testsupport/WaitFor.h"

namespace {

using timertest::currentThreadName;

// The signal numbers of the daemon's timers.
constexpr int kSyncherSignal = 37;
constexpr int kCoreSignal = 35;
constexpr int kBtSignal = 38;
constexpr int kUsbSignal = 39;
constexpr int kPermissionSignal = 46;

// POSIX timers of this process, as the kernel lists them; the timer with id
// 0 (a null handle) is never used for a running timer.
int kernelTimerCount() {
    std::ifstream timers("/proc/self/timers");
    int count = 0;
    std::string line;
    while (std::getline(timers, line)) {
        if (line.rfind("ID:", 0) == 0 && line != "ID: 0") {
            ++count;
        }
    }
    return count;
}

// Timer handlers are plain functions; they find their test state here. Each
// handler erases its own timer, as the daemon's handlers do.
struct Expiries {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, int> count;  // by signal number
    std::map<int, std::string> threadName;
    std::map<int, timer_t> erasedHandle;  // by signal number, as the erasing handler found it
    bool released = false;
};

Expiries* gExpiries = nullptr;
QlmTimer* gTimer = nullptr;
timer_t gTimerId = nullptr;
timer_t gOtherTimerId = nullptr;

void record(int signo) {
    std::lock_guard<std::mutex> lock(gExpiries->mutex);
    ++gExpiries->count[signo];
    gExpiries->threadName[signo] = currentThreadName();
    gExpiries->changed.notify_all();
}

void erasingHandler(int signo) {
    // The start stored the handle under the timer's lock, which the expiry took before this
    // call; the test thread reads it only through the record below.
    const timer_t running = gTimerId;
    gTimer->erase(gTimerId, true);
    {
        std::lock_guard<std::mutex> lock(gExpiries->mutex);
        gExpiries->erasedHandle[signo] = running;
    }
    record(signo);
}

void otherErasingHandler(int signo) {
    gTimer->erase(gOtherTimerId, true);
    record(signo);
}

// Keeps the signal thread busy until the test releases it.
void blockingHandler(int signo) {
    gTimer->erase(gOtherTimerId, true);
    record(signo);
    std::unique_lock<std::mutex> lock(gExpiries->mutex);
    gExpiries->changed.wait_for(lock, std::chrono::seconds(10), [] { return gExpiries->released; });
}

class QlmTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gExpiries = &mExpiries;
        gTimer = &mTimer;
        gTimerId = nullptr;
        gOtherTimerId = nullptr;
    }
    void TearDown() override {
        {
            std::lock_guard<std::mutex> lock(mExpiries.mutex);
            mExpiries.released = true;
            mExpiries.changed.notify_all();
        }
        if (gTimerId != nullptr) {
            mTimer.erase(gTimerId, false);
        }
        if (gOtherTimerId != nullptr) {
            mTimer.erase(gOtherTimerId, false);
        }
    }

    int expiries(int signo) {
        std::lock_guard<std::mutex> lock(mExpiries.mutex);
        return mExpiries.count[signo];
    }

    bool waitForExpiry(int signo, int count = 1) {
        return zorv::test::waitFor([&] { return expiries(signo) >= count; });
    }

    Expiries mExpiries;
    QlmTimer mTimer;
};

TEST_F(QlmTimerTest, ExpiryRunsTheHandlerInThreadContextAndTheHandlerErasesItsTimer) {
    plumex::LogCapture capture;
    ASSERT_TRUE(mTimer.start(erasingHandler, 20, &gTimerId, kSyncherSignal, "QlmSyncher::start"));
    ASSERT_TRUE(waitForExpiry(kSyncherSignal));
    EXPECT_EQ(gTimerId, nullptr);
    EXPECT_EQ(kernelTimerCount(), 0);
    {
        std::lock_guard<std::mutex> lock(mExpiries.mutex);
        EXPECT_NE(mExpiries.erasedHandle[kSyncherSignal], nullptr) << "the start stored no handle";
        EXPECT_EQ(mExpiries.threadName[kSyncherSignal], "QlmSignal");
    }
    const std::string startLine = "[QLMT][start] _msec:20, _pTimerId:" +
                                  std::to_string(reinterpret_cast<unsigned long>(&gTimerId)) +
                                  ", _signo:37, _owner:QlmSyncher::start";
    EXPECT_THAT(capture, zorv::test::Logged(startLine));
    const std::string setLine = "[QLMT][setTimer_l] _msec:20, _pTimerId:" +
                                std::to_string(reinterpret_cast<unsigned long>(&gTimerId)) + ", _signo:37";
    EXPECT_THAT(capture, zorv::test::Logged(setLine));
    EXPECT_THAT(capture, zorv::test::Logged("[QLMT][logTimerIdInfo_l] Function:QlmSyncher::start, mpTimerId:"));
    EXPECT_THAT(capture, zorv::test::Logged("[QLMT][removeTimerInfo_l] Found. Remove this."));
}

TEST_F(QlmTimerTest, ZeroMillisecondTimerFiresAtOnce) {
    ASSERT_TRUE(mTimer.start(erasingHandler, 0, &gTimerId, kCoreSignal, "setCoreTimer"));
    EXPECT_TRUE(waitForExpiry(kCoreSignal));
    EXPECT_EQ(gTimerId, nullptr);
}

TEST_F(QlmTimerTest, StartOnARegisteredVariableIsRefusedBeforeASecondTimerExists) {
    plumex::LogCapture capture;
    ASSERT_TRUE(mTimer.start(erasingHandler, 60000, &gTimerId, kBtSignal, "sendEventActionToBT"));
    const timer_t first = gTimerId;
    EXPECT_EQ(kernelTimerCount(), 1);

    EXPECT_FALSE(mTimer.start(erasingHandler, 0, &gTimerId, kBtSignal, "connectBTTechnology_l"));
    EXPECT_THAT(capture, zorv::test::Logged("[QLMT][start] @@@ ERR. The same _pTimerId was already registered! Return!"));
    EXPECT_EQ(gTimerId, first);
    EXPECT_EQ(kernelTimerCount(), 1);

    EXPECT_TRUE(mTimer.erase(gTimerId, true));
    EXPECT_EQ(gTimerId, nullptr);
    EXPECT_EQ(kernelTimerCount(), 0);
    EXPECT_EQ(expiries(kBtSignal), 0);
}

TEST_F(QlmTimerTest, TimerThatCannotBeArmedIsDeletedAndNotRegistered) {
    plumex::LogCapture capture;
    EXPECT_FALSE(mTimer.start(erasingHandler, -1, &gTimerId, kUsbSignal, "sendEventActionToVorsk"));
    EXPECT_THAT(capture, zorv::test::Logged("[QLMT][setTimer_l] @@@ ERR. timer_settime() failed! ret:-1"));
    EXPECT_THAT(capture, zorv::test::Logged("[QLMT][start] @@@ ERR.  setTimer_l() failed! Return!"));
    EXPECT_EQ(gTimerId, nullptr);
    EXPECT_EQ(kernelTimerCount(), 0);
    // The variable is free for the next start.
    EXPECT_TRUE(mTimer.start(erasingHandler, 60000, &gTimerId, kUsbSignal, "sendEventActionToVorsk"));
    EXPECT_EQ(kernelTimerCount(), 1);
}

TEST_F(QlmTimerTest, NullVariableOrUnknownSignalCreatesNothing) {
    plumex::LogCapture capture;
    EXPECT_FALSE(mTimer.start(erasingHandler, 10, nullptr, kUsbSignal, "owner"));
    EXPECT_THAT(capture, zorv::test::Logged("[QLMT][start] @@@ ERR.  (_pTimerId == nullptr) is true! Return!"));
    EXPECT_FALSE(mTimer.start(erasingHandler, 10, &gTimerId, SIGUSR1, "owner"));
    EXPECT_THAT(capture, zorv::test::Logged("[QLMT][setTimer_l] @@@ ERR. signal() failed!"));
    EXPECT_FALSE(mTimer.start(nullptr, 10, &gTimerId, kUsbSignal, "owner"));
    EXPECT_EQ(gTimerId, nullptr);
    EXPECT_EQ(kernelTimerCount(), 0);
}

std::atomic<int> gTerminations{0};

TEST_F(QlmTimerTest, TerminationSignalIsNeverTakenOverByATimer) {
    // The count is the program's: the case repeated counts its own termination only.
    gTerminations = 0;
    ASSERT_TRUE(SignalDispatcher::getInstance().setHandler(SIGTERM, [](const siginfo_t&) { ++gTerminations; }));
    ASSERT_TRUE(SignalDispatcher::getInstance().start());
    EXPECT_FALSE(mTimer.start(erasingHandler, 0, &gTimerId, SIGTERM, "owner"));
    EXPECT_EQ(gTimerId, nullptr);
    EXPECT_EQ(kernelTimerCount(), 0);

    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    EXPECT_TRUE(zorv::test::eventuallyMatches([] { return gTerminations.load(); }, ::testing::Eq(1)));
    EXPECT_EQ(expiries(SIGTERM), 0);
}

TEST_F(QlmTimerTest, DurationIsSplitIntoSecondsAndNanoseconds) {
    ASSERT_TRUE(mTimer.start(erasingHandler, 60999, &gTimerId, kUsbSignal, "owner"));
    itimerspec remaining{};
    ASSERT_EQ(timer_gettime(gTimerId, &remaining), 0);
    EXPECT_EQ(remaining.it_interval.tv_sec, 0);
    EXPECT_EQ(remaining.it_interval.tv_nsec, 0);
    EXPECT_EQ(remaining.it_value.tv_sec, 60) << "one-shot of 60.999 s";
    EXPECT_GT(remaining.it_value.tv_nsec, 0);
}

// An expiry still pending when its timer is erased must not reach the timer
// that is started next on the same variable and signal.
TEST_F(QlmTimerTest, PendingExpiryOfAnErasedTimerNeverHitsItsSuccessor) {
    // Keep the signal thread busy, so that the next expiry stays pending.
    ASSERT_TRUE(mTimer.start(blockingHandler, 0, &gOtherTimerId, kCoreSignal, "setCoreTimer"));
    ASSERT_TRUE(waitForExpiry(kCoreSignal));

    ASSERT_TRUE(mTimer.start(erasingHandler, 0, &gTimerId, kSyncherSignal, "first"));
    itimerspec remaining{};
    ASSERT_TRUE(zorv::test::waitFor([&] {
        timer_gettime(gTimerId, &remaining);
        return remaining.it_value.tv_sec == 0 && remaining.it_value.tv_nsec == 0;
    }));
    ASSERT_TRUE(mTimer.erase(gTimerId, true));
    ASSERT_TRUE(mTimer.start(erasingHandler, 60000, &gTimerId, kSyncherSignal, "successor"));
    const timer_t successor = gTimerId;

    {
        std::lock_guard<std::mutex> lock(mExpiries.mutex);
        mExpiries.released = true;
        mExpiries.changed.notify_all();
    }
    // Real-time signals are taken lowest number first: once this later one
    // has been handled, the pending expiry of signal 37 has been dealt with.
    ASSERT_TRUE(mTimer.start(otherErasingHandler, 0, &gOtherTimerId, kPermissionSignal, "onPermissionInfo"));
    ASSERT_TRUE(waitForExpiry(kPermissionSignal));

    EXPECT_EQ(expiries(kSyncherSignal), 0);
    EXPECT_EQ(gTimerId, successor);
    EXPECT_TRUE(mTimer.erase(gTimerId, true));
}

// Kernels before 6.13 still deliver an expiry that was pending when its
// timer was deleted; it reaches the process like this forged one, carrying
// a generation that is no longer registered.
TEST_F(QlmTimerTest, ExpiryCarryingAGenerationThatIsNoLongerRegisteredIsDropped) {
    plumex::LogCapture capture;
    ASSERT_TRUE(mTimer.start(erasingHandler, 60000, &gTimerId, kSyncherSignal, "successor"));
    const timer_t successor = gTimerId;
    for (int staleGeneration : {0, 0x7fffffff}) {
        sigval value{};
        value.sival_int = staleGeneration;
        ASSERT_EQ(sigqueue(getpid(), kSyncherSignal, value), 0);
    }
    ASSERT_TRUE(mTimer.start(otherErasingHandler, 0, &gOtherTimerId, kPermissionSignal, "onPermissionInfo"));
    ASSERT_TRUE(waitForExpiry(kPermissionSignal));

    EXPECT_EQ(expiries(kSyncherSignal), 0);
    EXPECT_EQ(gTimerId, successor);
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[QLMT][onSignal] @@@ WARN. Expiry of an erased timer. Drop it! signo:37", 2u));
}

TEST_F(QlmTimerTest, LatestInstalledHandlerServesTheSignal) {
    ASSERT_TRUE(mTimer.start(blockingHandler, 60000, &gOtherTimerId, kBtSignal, "first"));
    ASSERT_TRUE(mTimer.erase(gOtherTimerId, true));
    ASSERT_TRUE(mTimer.start(erasingHandler, 0, &gTimerId, kBtSignal, "second"));
    EXPECT_TRUE(waitForExpiry(kBtSignal));
    EXPECT_EQ(gTimerId, nullptr);
}

TEST_F(QlmTimerTest, EraseOnOneRegistryNeverFindsAnEntryOfAnother) {
    plumex::LogCapture capture;
    QlmTimer other;
    ASSERT_TRUE(mTimer.start(erasingHandler, 60000, &gTimerId, kUsbSignal, "handler timer"));
    const timer_t held = gTimerId;

    EXPECT_TRUE(other.erase(gTimerId, true));
    EXPECT_THAT(capture, zorv::test::Logged("[QLMT][erase] mTimerInfoList is empty! Return!"));
    EXPECT_EQ(gTimerId, held);

    timer_t otherId = nullptr;
    ASSERT_TRUE(other.start(erasingHandler, 60000, &otherId, kSyncherSignal, "syncher timer"));
    EXPECT_FALSE(other.erase(gTimerId, true));
    EXPECT_THAT(capture, zorv::test::Logged("[QLMT][removeTimerInfo_l] @@@ ERR. Not found!"));
    EXPECT_THAT(capture, zorv::test::Logged("[QLMT][erase] @@@ ERR. removeTimerInfo_l() failed! Return!"));
    EXPECT_EQ(gTimerId, held);

    EXPECT_TRUE(other.erase(otherId, false));
    EXPECT_TRUE(mTimer.erase(gTimerId, false));
    EXPECT_EQ(kernelTimerCount(), 0);
}

TEST_F(QlmTimerTest, RegistryDumpShowsOwnerAndStartTime) {
    plumex::LogCapture capture;
    ASSERT_TRUE(mTimer.start(erasingHandler, 60000, &gTimerId, kUsbSignal, "sendEventActionToVorsk"));
    ASSERT_TRUE(mTimer.start(otherErasingHandler, 60000, &gOtherTimerId, kBtSignal, "sendEventActionToBT"));
    ASSERT_TRUE(mTimer.erase(gTimerId, true));
    EXPECT_THAT(capture, zorv::test::Logged("[QLMT][logTimerIdInfo_l] mTimerInfoList.size():2"));
    std::string dumped;
    for (const std::string& text : capture.texts()) {
        if (text.find("Function:sendEventActionToBT") != std::string::npos) {
            dumped = text;
        }
    }
    ASSERT_FALSE(dumped.empty());
    const std::size_t start = dumped.find(", StartTime:");
    ASSERT_NE(start, std::string::npos);
    const std::string time = dumped.substr(start + 12);
    const std::size_t dot = time.find('.');
    ASSERT_NE(dot, std::string::npos);
    const std::string remainder = time.substr(dot + 1);
    EXPECT_FALSE(remainder.empty());
    EXPECT_TRUE(remainder == "0" || remainder[0] != '0') << "no leading zeros: " << remainder;
}

// Start, erase and every refusal, then their lines: exact texts and levels.
TEST_F(QlmTimerTest, LinesHaveTheirTextsAndLevels) {
    plumex::LogCapture capture;
    const std::string variable = std::to_string(reinterpret_cast<unsigned long>(&gTimerId));
    {
        QlmTimer other;
        EXPECT_TRUE(other.erase(gTimerId, true));
        ASSERT_TRUE(mTimer.start(erasingHandler, 2500, &gTimerId, kUsbSignal, "handleSuccessInVorskReq_l"));
        const std::string handle = std::to_string(reinterpret_cast<unsigned long>(gTimerId));
        EXPECT_FALSE(mTimer.erase(gOtherTimerId, true));
        EXPECT_FALSE(mTimer.start(erasingHandler, -2500, &gOtherTimerId, kBtSignal, "sendEventActionToBT"));
        ASSERT_TRUE(mTimer.erase(gTimerId, true));

        const struct {
            std::string text;
            int level;
        } cases[] = {
            {"[QLMT][QlmTimer] constructor", plumex::kTraceDebug},
            {"[QLMT][erase] mTimerInfoList is empty! Return!", plumex::kTraceDebug},
            {"[QLMT][start] _msec:2500, _pTimerId:" + variable + ", _signo:39, _owner:handleSuccessInVorskReq_l",
             plumex::kTraceDebug},
            {"[QLMT][setTimer_l] _msec:2500, _pTimerId:" + variable + ", _signo:39", plumex::kTraceDebug},
            {"[QLMT][addTimerInfo_l] _pTimerId:" + variable + ", _owner:handleSuccessInVorskReq_l",
             plumex::kTraceDebug},
            {"[QLMT][addTimerInfo_l] *_pTimerId:" + handle, plumex::kTraceDebug},
            {"[QLMT][getClockTime_l] ", plumex::kTraceDebug},
            {"[QLMT][erase] _timerId:0, &_timerId:", plumex::kTraceDebug},
            {"[QLMT][logTimerIdInfo_l] mTimerInfoList.size():1", plumex::kTraceDebug},
            {"[QLMT][logTimerIdInfo_l] Function:handleSuccessInVorskReq_l, mpTimerId:" + variable +
                 ", *mpTimerId:" + handle + ", StartTime:",
             plumex::kTraceDebug},
            {"[QLMT][removeTimerInfo_l] @@@ ERR. Not found!", plumex::kTraceError},
            {"[QLMT][erase] @@@ ERR. removeTimerInfo_l() failed! Return!", plumex::kTraceError},
            {"[QLMT][setTimer_l] @@@ ERR. timer_settime() failed! ret:-1", plumex::kTraceError},
            {"[QLMT][start] @@@ ERR.  setTimer_l() failed! Return!", plumex::kTraceError},
            {"[QLMT][erase] _timerId:" + handle + ", &_timerId:" + variable + ", _log:1", plumex::kTraceDebug},
            {"[QLMT][removeTimerInfo_l] Found. Remove this. it->mpTimerId:" + variable +
                 ", Function:handleSuccessInVorskReq_l",
             plumex::kTraceDebug},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(capture.levelOf(c.text), c.level) << c.text;
        }
    }
    EXPECT_EQ(capture.levelOf("[QLMT][~QlmTimer] destructor"), plumex::kTraceDebug);
    EXPECT_EQ(eventtest::linesWithWrongLevel(capture), std::vector<std::string>{});
}

TEST_F(QlmTimerTest, ClockCountsInUnitsOfAHundredMicroseconds) {
    timespec before{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    const uint32_t clock = mTimer.getClockTime_l();
    timespec after{};
    clock_gettime(CLOCK_MONOTONIC, &after);
    const uint32_t low = static_cast<uint32_t>(before.tv_sec) * 10000u + static_cast<uint32_t>(before.tv_nsec / 100000);
    const uint32_t high = static_cast<uint32_t>(after.tv_sec) * 10000u + static_cast<uint32_t>(after.tv_nsec / 100000);
    EXPECT_LE(clock - low, high - low);
}

// Negative durations cannot be armed, whatever their split into seconds and
// nanoseconds: nothing is registered and no kernel timer stays behind.
TEST_F(QlmTimerTest, NegativeDurationsCreateNothingThatLasts) {
    for (int ms : {-1, -999, -1000, -2500, std::numeric_limits<int>::min()}) {
        plumex::LogCapture capture;
        EXPECT_FALSE(mTimer.start(erasingHandler, ms, &gTimerId, kUsbSignal, "sendEventActionToVorsk")) << ms;
        EXPECT_THAT(capture, zorv::test::Logged("[QLMT][setTimer_l] @@@ ERR. timer_settime() failed! ret:-1")) << ms;
        EXPECT_EQ(gTimerId, nullptr) << ms;
        EXPECT_EQ(kernelTimerCount(), 0) << ms;
    }
    // The registry holds nothing: erasing finds it empty.
    plumex::LogCapture capture;
    EXPECT_TRUE(mTimer.erase(gTimerId, true));
    EXPECT_THAT(capture, zorv::test::Logged("[QLMT][erase] mTimerInfoList is empty! Return!"));
}

// The armed value is the duration split into whole seconds and the
// remaining milliseconds as nanoseconds. What is left of it can only have
// shrunk by the time that passed between start and the reading.
TEST_F(QlmTimerTest, ArmedValueIsTheDurationSplitIntoSecondsAndNanoseconds) {
    using std::chrono::nanoseconds;
    for (int ms : {1000, 2500, 60999, 1999500, std::numeric_limits<int>::max()}) {
        const auto before = std::chrono::steady_clock::now();
        ASSERT_TRUE(mTimer.start(erasingHandler, ms, &gTimerId, kUsbSignal, "owner")) << ms;
        itimerspec remaining{};
        ASSERT_EQ(timer_gettime(gTimerId, &remaining), 0) << ms;
        const auto elapsed = std::chrono::steady_clock::now() - before;

        const nanoseconds armed = std::chrono::milliseconds(ms);
        const nanoseconds left = std::chrono::seconds(remaining.it_value.tv_sec) + nanoseconds(remaining.it_value.tv_nsec);
        EXPECT_LE(left, armed) << ms;
        // A millisecond of slack for the two clocks' reading granularity.
        EXPECT_GE(left, armed - elapsed - std::chrono::milliseconds(1)) << ms;
        EXPECT_EQ(remaining.it_interval.tv_sec, 0) << ms;
        EXPECT_EQ(remaining.it_interval.tv_nsec, 0) << ms;
        ASSERT_TRUE(mTimer.erase(gTimerId, true)) << ms;
    }
    EXPECT_EQ(kernelTimerCount(), 0);
}

TEST_F(QlmTimerTest, OnlyTheRealTimeSignalsAreTimerSignals) {
    const struct {
        int signo;
        bool accepted;
    } cases[] = {{0, false},           {-1, false}, {SIGRTMIN - 1, false}, {SIGRTMIN, true},
                 {SIGRTMAX, true},     {SIGRTMAX + 1, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(mTimer.start(erasingHandler, 60000, &gTimerId, c.signo, "owner"), c.accepted) << c.signo;
        EXPECT_EQ(gTimerId != nullptr, c.accepted) << c.signo;
        EXPECT_EQ(kernelTimerCount(), c.accepted ? 1 : 0) << c.signo;
        if (c.accepted) {
            ASSERT_TRUE(mTimer.erase(gTimerId, true)) << c.signo;
        }
    }
}

// The kernel refuses new timers when the process may not queue another
// signal; the refusal leaves nothing behind and the next start works.
TEST_F(QlmTimerTest, TimerThatCannotBeCreatedLeavesNothingBehind) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_SIGPENDING, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_SIGPENDING, &none), 0);
    plumex::LogCapture capture;
    const bool started = mTimer.start(erasingHandler, 10, &gTimerId, kSyncherSignal, "QlmSyncher::start");
    ASSERT_EQ(setrlimit(RLIMIT_SIGPENDING, &saved), 0);

    EXPECT_FALSE(started);
    EXPECT_THAT(capture, zorv::test::Logged("[QLMT][setTimer_l] @@@ ERR. timer_create() failed! ret:-1"));
    EXPECT_THAT(capture, zorv::test::Logged("[QLMT][start] @@@ ERR.  setTimer_l() failed! Return!"));
    EXPECT_EQ(gTimerId, nullptr);
    EXPECT_EQ(kernelTimerCount(), 0);

    ASSERT_TRUE(mTimer.start(erasingHandler, 10, &gTimerId, kSyncherSignal, "QlmSyncher::start"));
    EXPECT_TRUE(waitForExpiry(kSyncherSignal));
    EXPECT_EQ(gTimerId, nullptr);
}

// A kernel timer that is gone already cannot be deleted: the entry is
// dropped, the variable keeps its value, and the variable can be started
// again.
TEST_F(QlmTimerTest, TimerThatCannotBeDeletedIsStillUnregistered) {
    plumex::LogCapture capture;
    ASSERT_TRUE(mTimer.start(erasingHandler, 60000, &gOtherTimerId, kBtSignal, "sendEventActionToBT"));
    ASSERT_TRUE(mTimer.start(erasingHandler, 60000, &gTimerId, kUsbSignal, "sendEventActionToVorsk"));
    const timer_t stale = gTimerId;
    ASSERT_EQ(timer_delete(gTimerId), 0);

    EXPECT_FALSE(mTimer.erase(gTimerId, true));
    EXPECT_THAT(capture, zorv::test::Logged("[QLMT][erase] @@@ ERR. timer_delete() failed! errno:" + std::to_string(EINVAL)));
    EXPECT_EQ(gTimerId, stale);
    EXPECT_FALSE(mTimer.erase(gTimerId, true));
    EXPECT_THAT(capture, zorv::test::Logged("[QLMT][removeTimerInfo_l] @@@ ERR. Not found!"));

    ASSERT_TRUE(mTimer.start(erasingHandler, 0, &gTimerId, kUsbSignal, "handleSuccessInVorskReq_l"));
    EXPECT_TRUE(waitForExpiry(kUsbSignal));
    EXPECT_EQ(gTimerId, nullptr);
    EXPECT_TRUE(mTimer.erase(gOtherTimerId, true));
    EXPECT_EQ(kernelTimerCount(), 0);
}

// Every signal of the daemon's timers at once, each with its own variable:
// each expiry reaches the handler of its number exactly once.
// Filled before any of them starts; the nodes of a map keep their address.
std::map<int, timer_t> gDaemonTimers;

void erasingOwnTimerHandler(int signo) {
    gTimer->erase(gDaemonTimers[signo], true);
    record(signo);
}

TEST_F(QlmTimerTest, AllDaemonTimersRunningAtOnceEachReachTheirOwnHandler) {
    const int signals[] = {35, 37, 38, 39, 42, 43, 44, 45, 46};
    for (int signo : signals) {
        gDaemonTimers[signo] = nullptr;
    }
    for (int signo : signals) {
        ASSERT_TRUE(mTimer.start(erasingOwnTimerHandler, 0, &gDaemonTimers[signo], signo, "daemon timer"));
    }
    for (int signo : signals) {
        EXPECT_TRUE(waitForExpiry(signo)) << signo;
    }
    for (int signo : signals) {
        EXPECT_EQ(expiries(signo), 1) << signo;
        EXPECT_EQ(gDaemonTimers[signo], nullptr) << signo;
    }
    EXPECT_EQ(kernelTimerCount(), 0);
    plumex::LogCapture capture;
    EXPECT_TRUE(mTimer.erase(gTimerId, true));
    EXPECT_THAT(capture, zorv::test::Logged("[QLMT][erase] mTimerInfoList is empty! Return!"));
}

// A timeout callback may start the next timer on the same variable from the
// expiry itself (the signal thread).
std::atomic<int> gRearmsLeft{0};

void rearmingHandler(int signo) {
    gTimer->erase(gTimerId, true);
    if (--gRearmsLeft > 0) {
        gTimer->start(rearmingHandler, 0, &gTimerId, signo, "rearm");
    }
    record(signo);
}

TEST_F(QlmTimerTest, HandlerMayStartItsNextTimerFromTheExpiry) {
    constexpr int kRuns = 20;
    gRearmsLeft = kRuns;
    ASSERT_TRUE(mTimer.start(rearmingHandler, 0, &gTimerId, kCoreSignal, "setCoreTimer"));
    EXPECT_TRUE(waitForExpiry(kCoreSignal, kRuns));
    EXPECT_EQ(expiries(kCoreSignal), kRuns);
    EXPECT_EQ(gTimerId, nullptr);
    EXPECT_EQ(kernelTimerCount(), 0);
}

// Starts and erases from several threads, on the same registry, while
// expiries erase from the signal thread: every timer ends up erased once,
// none stays behind.
TEST_F(QlmTimerTest, StartsAndErasesFromManyThreadsLeaveNoTimerBehind) {
    constexpr int kThreads = 3;
    constexpr int kRounds = 100;
    timer_t variables[kThreads] = {};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                if (!mTimer.start(record, round % 2 == 0 ? 0 : 60000, &variables[t], kBtSignal + t, "owner")) {
                    ++failures;
                }
                if (!mTimer.erase(variables[t], round % 10 == 0)) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, 0);
    for (timer_t variable : variables) {
        EXPECT_EQ(variable, nullptr);
    }
    EXPECT_EQ(kernelTimerCount(), 0);
    // The signal thread handles one expiry at a time: once this one has
    // been handled, no handler of the rounds above is still running.
    ASSERT_TRUE(mTimer.start(otherErasingHandler, 0, &gOtherTimerId, kPermissionSignal, "onPermissionInfo"));
    EXPECT_TRUE(waitForExpiry(kPermissionSignal));
}

TEST_F(QlmTimerTest, OwnerNamesOfAnyLengthAreKeptWhole) {
    for (const std::string& owner : {std::string(), std::string(255, 'o'), std::string(256, 'w')}) {
        plumex::LogCapture capture;
        ASSERT_TRUE(mTimer.start(erasingHandler, 60000, &gTimerId, kUsbSignal, owner)) << owner.size();
        ASSERT_TRUE(mTimer.erase(gTimerId, true)) << owner.size();
        EXPECT_THAT(capture, zorv::test::Logged("[QLMT][logTimerIdInfo_l] Function:" + owner + ", mpTimerId:")) << owner.size();
        EXPECT_THAT(capture, zorv::test::Logged("Found. Remove this. it->mpTimerId:" +
                                     std::to_string(reinterpret_cast<unsigned long>(&gTimerId)) +
                                     ", Function:" + owner))
            << owner.size();
    }
}

}  // namespace
