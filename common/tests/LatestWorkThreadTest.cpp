// Tests of LatestWorkThread.
#include "common/LatestWorkThread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zorv {
namespace {

using Work = LatestWorkThread::Work;

// Work that tells when the thread took it up and holds the thread until released.
struct HeldWork {
    std::promise<void> takenUp;
    std::promise<void> release;

    Work work(std::vector<int>& ran, int id)
    {
        std::shared_future<void> released = release.get_future().share();
        return Work([this, &ran, id, released] {
            takenUp.set_value();
            released.wait();
            ran.push_back(id);
        });
    }
};

Work recording(std::vector<int>& ran, int id)
{
    return Work([&ran, id] { ran.push_back(id); });
}

// Newer work of a key takes the place of that key's work still queued: the replaced never runs
// and its future says so; the work the thread has taken up finishes, and the newest runs after it.
TEST(LatestWorkThread, NewerWorkOfAKeyTakesThePlaceOfItsQueuedWork)
{
    std::vector<int> ran;
    HeldWork held;
    LatestWorkThread thread("TestLatest");
    thread.runInstead("file", held.work(ran, 0));
    held.takenUp.get_future().wait();
    std::vector<std::future<void>> moot;
    for (int id = 1; id < 3; ++id) {
        Work work = recording(ran, id);
        moot.push_back(work.get_future());
        thread.runInstead("file", std::move(work));
    }
    Work newest = recording(ran, 3);
    std::future<void> newestDone = newest.get_future();
    thread.runInstead("file", std::move(newest));
    for (std::future<void>& answer : moot) {
        EXPECT_THROW(answer.get(), std::future_error);
    }
    held.release.set_value();
    newestDone.get();
    EXPECT_EQ((std::vector<int>{0, 3}), ran);
}

// Work of other keys is kept: each key's newest runs, in the order the keys were first queued.
TEST(LatestWorkThread, WorkOfOtherKeysIsKeptInTheOrderAsked)
{
    std::vector<int> ran;
    HeldWork held;
    LatestWorkThread thread("TestLatest");
    thread.runInstead("a", held.work(ran, 0));
    held.takenUp.get_future().wait();
    thread.runInstead("b", recording(ran, 1));
    thread.runInstead("c", recording(ran, 2));
    thread.runInstead("b", recording(ran, 3));
    held.release.set_value();
    thread.drain();
    EXPECT_EQ((std::vector<int>{0, 3, 2}), ran);
}

// What replaced work holds (a descriptor, say) is given back by the time the newer work is
// queued, not kept until the thread gets round to it.
TEST(LatestWorkThread, ReplacedWorkIsDestroyedAtOnce)
{
    std::vector<int> ran;
    HeldWork held;
    LatestWorkThread thread("TestLatest");
    thread.runInstead("file", held.work(ran, 0));
    held.takenUp.get_future().wait();
    auto resource = std::make_shared<int>(7);
    std::weak_ptr<int> watched = resource;
    thread.runInstead("file", Work([resource = std::move(resource)] {}));
    EXPECT_FALSE(watched.expired());
    thread.runInstead("file", recording(ran, 1));
    EXPECT_TRUE(watched.expired());
    held.release.set_value();
    thread.drain();
    EXPECT_EQ((std::vector<int>{0, 1}), ran);
}

// drain() returns only once the running work and the queued work have ended, and a thread that
// goes finishes what it holds.
TEST(LatestWorkThread, DrainWaitsForTheRunningAndTheQueuedWork)
{
    std::vector<int> ran;
    HeldWork held;
    std::atomic<bool> drained{false};
    {
        LatestWorkThread thread("TestLatest");
        thread.runInstead("file", held.work(ran, 0));
        held.takenUp.get_future().wait();
        thread.runInstead("file", recording(ran, 1));
        std::thread drainer([&] {
            thread.drain();
            drained = true;
        });
        // The running work is held: drain() cannot have returned.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(drained);
        held.release.set_value();
        drainer.join();
        EXPECT_TRUE(drained);
        EXPECT_EQ((std::vector<int>{0, 1}), ran);

        thread.runInstead("file", recording(ran, 2));
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2}), ran);
}

// The work runs on a thread of its own name, not the caller's.
TEST(LatestWorkThread, TheWorkRunsOnItsOwnNamedThread)
{
    LatestWorkThread thread("TestLatestName");
    std::string name;
    std::thread::id id;
    Work work([&] {
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        id = std::this_thread::get_id();
    });
    std::future<void> done = work.get_future();
    thread.runInstead("file", std::move(work));
    done.get();
    EXPECT_EQ("TestLatestName", name);
    EXPECT_NE(std::this_thread::get_id(), id);
}

} // namespace
} // namespace zorv
