// Tests of BackupWorker.
#include "tarq/store/schema/BackupWorker.h"

#include <gtest/gtest.h>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace tarq {
namespace {

// A task that tells when the worker took it up and holds the worker's thread until released.
struct HeldTask {
    std::promise<void> takenUp;
    std::promise<void> release;

    std::packaged_task<bool()> task(std::vector<int>& ran, int id)
    {
        std::shared_future<void> released = release.get_future().share();
        return std::packaged_task<bool()>([this, &ran, id, released] {
            takenUp.set_value();
            released.wait();
            ran.push_back(id);
            return true;
        });
    }
};

// A newer task takes the place of those still queued: they never run and their futures say so;
// the one the thread has taken up finishes, and the newest runs after it.
TEST(StoreBackupWorker, ANewerTaskTakesThePlaceOfTheQueuedOnes)
{
    std::vector<int> ran;
    HeldTask held;
    BackupWorker worker;
    std::future<bool> first = worker.runInstead(held.task(ran, 0));
    held.takenUp.get_future().wait();
    std::vector<std::future<bool>> moot;
    for (int task = 1; task < 3; ++task) {
        moot.push_back(worker.runInstead(std::packaged_task<bool()>([&ran, task] {
            ran.push_back(task);
            return true;
        })));
    }
    std::future<bool> newest = worker.runInstead(std::packaged_task<bool()>([&ran] {
        ran.push_back(3);
        return false;
    }));
    for (std::future<bool>& answer : moot) {
        EXPECT_THROW(answer.get(), std::future_error);
    }
    held.release.set_value();
    EXPECT_TRUE(first.get());
    EXPECT_FALSE(newest.get());
    EXPECT_EQ((std::vector<int>{0, 3}), ran);
}

// drain() returns only once the running task and the queued one have ended, and a worker that goes
// finishes what it holds.
TEST(StoreBackupWorker, DrainWaitsForTheRunningAndTheQueuedTask)
{
    std::vector<int> ran;
    HeldTask held;
    std::atomic<bool> drained{false};
    {
        BackupWorker worker;
        worker.runInstead(held.task(ran, 0));
        held.takenUp.get_future().wait();
        worker.runInstead(std::packaged_task<bool()>([&ran] {
            ran.push_back(1);
            return true;
        }));
        std::thread drainer([&] {
            worker.drain();
            drained = true;
        });
        // The running task is held: drain() cannot have returned.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(drained);
        held.release.set_value();
        drainer.join();
        EXPECT_TRUE(drained);
        EXPECT_EQ((std::vector<int>{0, 1}), ran);

        worker.runInstead(std::packaged_task<bool()>([&ran] {
            ran.push_back(2);
            return true;
        }));
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2}), ran);
}

} // namespace
} // namespace tarq
