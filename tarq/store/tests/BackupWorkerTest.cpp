// Tests of BackupWorker.
#include "tarq/store/schema/BackupWorker.h"

#include <gtest/gtest.h>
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

} // namespace
} // namespace tarq
