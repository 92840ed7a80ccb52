// Tests of the thread object and the mutex.

#include "libtundra/Sources/UTILS/iAP2Mutex.h"
#include "libtundra/Sources/UTILS/iAP2Thread.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>

namespace {

// Runs until asked to stop; reads its system name when asked, which the test does only after
// start() has returned (start() names the thread after creating it).
class Worker : public iAP2Thread {
public:
    explicit Worker(const char* name) : iAP2Thread(name) {}
    ~Worker() override { stop(); }
    void run() override
    {
        started = true;
        while (!getStopVal()) {
            if (nameAsked && !nameRead) {
                char name[32] = {};
                pthread_getname_np(pthread_self(), name, sizeof(name));
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    systemName = name;
                }
                nameRead = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::string nameSeen()
    {
        nameRead = false;
        nameAsked = true;
        EXPECT_TRUE(zorv::test::waitFor([&] { return nameRead.load(); }));
        nameAsked = false;
        std::lock_guard<std::mutex> lock(mutex);
        return systemName;
    }
    std::atomic<bool> started{false};

private:
    std::atomic<bool> nameAsked{false};
    std::atomic<bool> nameRead{false};
    // Guards systemName: the thread under test writes it, the test's thread reads; a leaf.
    std::mutex mutex;
    std::string systemName;
};

class Finisher : public iAP2Thread {
public:
    Finisher() : iAP2Thread("finisher") {}
    ~Finisher() override { join(); }
    void run() override {}
};

TEST(Iap2Thread, OperationsBeforeStartAnswerNotRunning)
{
    Worker worker("idle");
    EXPECT_TRUE(worker.getStopVal());
    EXPECT_EQ(worker.stop(), iAP2Thread::kNotRunning);
    EXPECT_EQ(worker.join(), iAP2Thread::kNotRunning);
    EXPECT_EQ(worker.detach(), iAP2Thread::kNotRunning);
    EXPECT_EQ(worker.cancel(), iAP2Thread::kNotRunning);
    EXPECT_FALSE(worker.isRunning());
}

// The thread object along its life: each step's call, its answer, and what the object reports
// afterwards (unset: not looked at).
TEST(Iap2Thread, StateTable)
{
    struct Step {
        const char* what;
        uint32_t (iAP2Thread::*call)();
        uint32_t result;
        std::optional<bool> running;
        std::optional<bool> stopFlag;
        const char* logged;  // a line the step logs, or null
        bool afterRunSeen;   // the step waits until the run has begun under the object's name
    };
    const Step steps[] = {
        {"start", &iAP2Thread::start, iAP2Thread::kDone, true, false, nullptr, false},
        {"start while running", &iAP2Thread::start, iAP2Thread::kDone, std::nullopt, std::nullopt,
         "worker:start: reject, already running", false},
        {"stop", &iAP2Thread::stop, iAP2Thread::kDone, false, true, nullptr, true},
        // Joined objects start again.
        {"start after the join", &iAP2Thread::start, iAP2Thread::kDone, std::nullopt, std::nullopt, nullptr, false},
        {"stop again", &iAP2Thread::stop, iAP2Thread::kDone, std::nullopt, std::nullopt, nullptr, false},
    };
    plumex::LogCapture capture;
    Worker worker("worker");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.afterRunSeen) {
            ASSERT_TRUE(zorv::test::waitFor([&] { return worker.started.load(); }));
            EXPECT_EQ(worker.nameSeen(), "worker");
        }
        EXPECT_EQ((worker.*step.call)(), step.result);
        if (step.running) {
            EXPECT_EQ(worker.isRunning(), *step.running);
        }
        if (step.stopFlag) {
            EXPECT_EQ(worker.getStopVal(), *step.stopFlag);
        }
        if (step.logged != nullptr) {
            EXPECT_THAT(capture, zorv::test::Logged(step.logged));
        }
    }
}

TEST(Iap2Thread, StopRightAfterStartIsSeenByRun)
{
    Worker worker("quick");
    ASSERT_EQ(worker.start(), iAP2Thread::kDone);
    EXPECT_EQ(worker.stop(), iAP2Thread::kDone);
}

TEST(Iap2Thread, RunReturningSetsTheStopFlagButKeepsRunning)
{
    Finisher finisher;
    ASSERT_EQ(finisher.start(), iAP2Thread::kDone);
    ASSERT_TRUE(zorv::test::waitFor([&] { return finisher.getStopVal(); }));
    EXPECT_TRUE(finisher.isRunning());
    EXPECT_EQ(finisher.join(), iAP2Thread::kDone);
    EXPECT_FALSE(finisher.isRunning());
}

TEST(Iap2Thread, JoinAfterDetachWarnsAndAnswersDone)
{
    plumex::LogCapture capture;
    Finisher finisher;
    ASSERT_EQ(finisher.start(), iAP2Thread::kDone);
    EXPECT_EQ(finisher.detach(), iAP2Thread::kDone);
    EXPECT_EQ(finisher.join(), iAP2Thread::kDone);
    EXPECT_THAT(capture, zorv::test::Logged("join: thread detached!!"));
    EXPECT_TRUE(finisher.isRunning());
    // The object must outlive its detached thread.
    ASSERT_TRUE(zorv::test::waitFor([&] { return finisher.getStopVal(); }));
}

TEST(Iap2Thread, Names)
{
    plumex::LogCapture capture;
    Worker unnamed(nullptr);
    ASSERT_EQ(unnamed.start(), iAP2Thread::kDone);
    ASSERT_TRUE(zorv::test::waitFor([&] { return unnamed.started.load(); }));
    EXPECT_EQ(unnamed.nameSeen(), "iAP2.noname");
    unnamed.stop();

    Worker longName("a-name-of-twenty-ch");
    EXPECT_EQ(longName.start(), iAP2Thread::kDone);
    EXPECT_THAT(capture, zorv::test::Logged("a-name-of-twenty-ch:setiAP2ThreadName: pthread_setname_np fail"));
    ASSERT_TRUE(zorv::test::waitFor([&] { return longName.started.load(); }));
    EXPECT_NE(longName.nameSeen(), "a-name-of-twenty-ch");
}

TEST(Iap2Mutex, TrylockFailsWhileHeldElsewhere)
{
    // The lock under test: held by the test's thread while another thread tries it.
    iAP2Mutex mutex;
    mutex.iAP2Lock();
    bool acquired = true;
    std::thread other([&] { acquired = mutex.trylock(); });
    other.join();
    EXPECT_FALSE(acquired);
    mutex.unlock();
    EXPECT_TRUE(mutex.trylock());
    mutex.unlock();
}

} // namespace
