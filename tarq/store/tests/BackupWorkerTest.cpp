// Tests of BackupWorker.
#include "tarq/store/schema/BackupWorker.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace tarq {
namespace {

TEST(StoreBackupWorker, RunsTasksInOrderAndFinishesThemBeforeItGoes)
{
    std::vector<int> ran;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::future<bool>> answers;
    {
        BackupWorker worker;
        // The first task holds the thread, so the others are still queued when the worker goes.
        answers.push_back(worker.run(std::packaged_task<bool()>([&ran, released] {
            released.wait();
            ran.push_back(0);
            return true;
        })));
        for (int task = 1; task < 4; ++task) {
            answers.push_back(worker.run(std::packaged_task<bool()>([&ran, task] {
                ran.push_back(task);
                return task % 2 == 0;
            })));
        }
        release.set_value();
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), ran);
    std::vector<bool> results;
    for (std::future<bool>& answer : answers) {
        results.push_back(answer.get());
    }
    EXPECT_EQ((std::vector<bool>{true, false, true, false}), results);
}

// A writer about to wait for its copy runs it itself when the worker's thread has not taken it
// up; a task the thread has taken stays with it and runs once.
TEST(StoreBackupWorker, TheCallerRunsTheTasksTheThreadHasNotTakenUp)
{
    BackupWorker worker;
    std::promise<std::thread::id> takenUp;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    int firstRuns = 0;
    std::future<bool> first = worker.run(std::packaged_task<bool()>([&] {
        ++firstRuns;
        takenUp.set_value(std::this_thread::get_id());
        released.wait();
        return true;
    }));
    const std::thread::id workerThread = takenUp.get_future().get();
    std::vector<std::thread::id> ranOn;
    std::vector<std::future<bool>> waiting;
    for (int task = 0; task < 2; ++task) {
        waiting.push_back(worker.run(std::packaged_task<bool()>([&ranOn, task] {
            ranOn.push_back(std::this_thread::get_id());
            return task == 1;
        })));
    }
    worker.runWaitingHere();
    EXPECT_EQ((std::vector<std::thread::id>{std::this_thread::get_id(), std::this_thread::get_id()}), ranOn);
    EXPECT_FALSE(waiting[0].get());
    EXPECT_TRUE(waiting[1].get());
    EXPECT_NE(workerThread, std::this_thread::get_id());
    release.set_value();
    EXPECT_TRUE(first.get());
    EXPECT_EQ(1, firstRuns);
    // Nothing is left for the thread, and a later task still goes to it.
    std::future<bool> later = worker.run(std::packaged_task<bool()>([] { return true; }));
    EXPECT_TRUE(later.get());
}

} // namespace
} // namespace tarq
