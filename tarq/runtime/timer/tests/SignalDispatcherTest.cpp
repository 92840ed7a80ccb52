// Tests of SignalDispatcher: the daemon's one receiver of process-directed signals.
#include "testsupport/LogMatchers.h"
#include "tarq/runtime/timer/SignalDispatcher.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/timer/tests/ThreadName.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/WaitFor.h"

namespace {

using timertest::currentThreadName;

struct Received {
    std::mutex mutex;
    std::vector<int> values;
    std::string threadName;
};

// Its cases need a process of their own: the timer signal dispatcher is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("SignalDispatcher.*");

TEST(SignalDispatcher, QueuedSignalReachesItsHandlerInTheReceivingThread) {
    SignalDispatcher& dispatcher = SignalDispatcher::getInstance();
    ASSERT_TRUE(dispatcher.start());
    Received received;
    const int signo = SIGRTMIN + 5;
    ASSERT_TRUE(dispatcher.setHandler(signo, [&received](const siginfo_t& info) {
        // Ordinary thread context: locking is allowed here.
        std::lock_guard<std::mutex> lock(received.mutex);
        received.values.push_back(info.si_value.sival_int);
        received.threadName = currentThreadName();
    }));
    for (int value : {7, 8, 9}) {
        sigval sv{};
        sv.sival_int = value;
        ASSERT_EQ(sigqueue(getpid(), signo, sv), 0);
    }
    EXPECT_TRUE(zorv::test::waitFor([&] {
        std::lock_guard<std::mutex> lock(received.mutex);
        return received.values.size() == 3;
    }));
    std::lock_guard<std::mutex> lock(received.mutex);
    EXPECT_EQ(received.values, (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(received.threadName, "QlmSignal");
}

TEST(SignalDispatcher, TerminationRequestIsHandledWithoutEndingTheProcess) {
    SignalDispatcher& dispatcher = SignalDispatcher::getInstance();
    std::atomic<int> terms{0};
    ASSERT_TRUE(dispatcher.setHandler(SIGTERM, [&terms](const siginfo_t&) { ++terms; }));
    ASSERT_TRUE(dispatcher.start());
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return terms.load(); }, ::testing::Eq(1)));
}

TEST(SignalDispatcher, HandlerIsReplacedAndSignalsWithoutHandlerAreDropped) {
    plumex::LogCapture capture;
    SignalDispatcher& dispatcher = SignalDispatcher::getInstance();
    ASSERT_TRUE(dispatcher.start());
    const int unhandled = SIGRTMIN + 6;
    const int handled = SIGRTMIN + 7;
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    ASSERT_TRUE(dispatcher.setHandler(handled, [&first](const siginfo_t&) { ++first; }));
    ASSERT_TRUE(dispatcher.setHandler(handled, [&second](const siginfo_t&) { ++second; }));
    ASSERT_EQ(kill(getpid(), unhandled), 0);
    ASSERT_EQ(kill(getpid(), handled), 0);
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return second.load(); }, ::testing::Eq(1)));
    EXPECT_EQ(first, 0);
    EXPECT_THAT(capture, zorv::test::Logged("[QSIG][dispatch] @@@ WARN. No handler! signo:" + std::to_string(unhandled)));
}

TEST(SignalDispatcher, HandlerThatThrowsDoesNotStopTheReceiver) {
    const struct {
        const char* name;
        std::function<void()> raise;
        const char* logged;
    } cases[] = {
        {"std exception", [] { throw std::runtime_error("handler broke"); }, "handler broke"},
        {"other exception", [] { throw 42; }, "[QSIG][dispatch] @@@ ERR. Unknown exception occurred! signo:"},
    };
    SignalDispatcher& dispatcher = SignalDispatcher::getInstance();
    ASSERT_TRUE(dispatcher.start());
    int signo = SIGRTMIN + 8;
    for (const auto& c : cases) {
        plumex::LogCapture capture;
        const int throwing = signo++;
        const int after = signo++;
        std::atomic<int> handled{0};
        ASSERT_TRUE(dispatcher.setHandler(throwing, [&c](const siginfo_t&) { c.raise(); }));
        ASSERT_TRUE(dispatcher.setHandler(after, [&handled](const siginfo_t&) { ++handled; }));
        ASSERT_EQ(kill(getpid(), throwing), 0);
        ASSERT_EQ(kill(getpid(), after), 0);
        EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return handled.load(); }, ::testing::Eq(1))) << c.name;
        EXPECT_THAT(capture, zorv::test::Logged(c.logged)) << c.name;
    }
}

TEST(SignalDispatcher, OnlyTerminationAndRealTimeSignalsAreManaged) {
    SignalDispatcher& dispatcher = SignalDispatcher::getInstance();
    for (int signo : {SIGUSR1, SIGINT, SIGKILL, 0, SIGRTMAX + 1}) {
        EXPECT_FALSE(dispatcher.setHandler(signo, [](const siginfo_t&) {})) << signo;
    }
    EXPECT_TRUE(SignalDispatcher::isManaged(SIGTERM));
    EXPECT_TRUE(SignalDispatcher::isManaged(SIGRTMIN));
    EXPECT_TRUE(SignalDispatcher::isManaged(SIGRTMAX));
}

// Every thread, also one started before the dispatcher, blocks the timer
// signals from load on.
TEST(SignalDispatcher, RealTimeSignalsAreBlockedInEveryThreadFromLoadOn) {
    sigset_t mask;
    sigemptyset(&mask);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &mask), 0);
    EXPECT_EQ(sigismember(&mask, SIGRTMIN + 1), 1);
    EXPECT_EQ(sigismember(&mask, SIGRTMAX), 1);
}

// The program installs its SIGTERM handling on the main thread, possibly
// after a timer has started the dispatcher from another thread: SIGTERM must
// then still be blocked on the main thread, or it would end the process there
// by its default action instead of reaching the handler.
TEST(SignalDispatcher, EveryStartBlocksTheManagedSignalsInItsCallingThread) {
    std::thread first([] { EXPECT_TRUE(SignalDispatcher::getInstance().start()); });
    first.join();
    ASSERT_TRUE(SignalDispatcher::getInstance().setHandler(SIGTERM, [](const siginfo_t&) {}));
    ASSERT_TRUE(SignalDispatcher::getInstance().start());
    sigset_t mask;
    sigemptyset(&mask);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &mask), 0);
    EXPECT_EQ(sigismember(&mask, SIGTERM), 1);
    EXPECT_EQ(sigismember(&mask, SIGRTMIN), 1);
}

// A timer may start the dispatcher before the program has installed its
// SIGTERM handling; SIGTERM must still end the process then, as it would
// without the dispatcher.
TEST(SignalDispatcherDeathTest, TerminationWithoutHandlerEndsTheProcessAsByDefault) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ASSERT_TRUE(SignalDispatcher::getInstance().start());
            kill(getpid(), SIGTERM);
            // Stays alive only when SIGTERM was swallowed.
            zorv::test::waitFor([] { return false; });
            _exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
