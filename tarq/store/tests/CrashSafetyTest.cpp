// Tests of CrashSafety.
#include "tarq/store/QlmDeviceProvider.h"

#include "tarq/store/tests/StoreTestSupport.h"
#include "testsupport/IsolatedCases.h"

#include <chrono>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tarq {
namespace {

using test::makeList;
using test::sameList;

constexpr int kRounds = 12;

// Writes the two lists in turn for ever, one byte to the pipe after each completed write.
[[noreturn]] void writeForever(int progress, const std::list<DEVICE>& first,
                               const std::list<DEVICE>& second)
{
    QlmDeviceProvider provider;
    for (unsigned long i = 0;; ++i) {
        if (provider.setDeviceList(DLIST_KNOWN, i % 2 == 0 ? second : first)) {
            const char done = 1;
            (void)::write(progress, &done, 1);
        }
    }
}

// In a process of its own (a later start): 0 when the stored known list is one of the two.
int readsOldOrNewList(const std::list<DEVICE>& first, const std::list<DEVICE>& second)
{
    return test::runInChild([&] {
        QlmDeviceProvider provider;
        std::list<DEVICE> read;
        if (!provider.getDeviceList(DLIST_KNOWN, read)) {
            return 1;
        }
        return sameList(read, first) || sameList(read, second) ? 0 : 2;
    });
}

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads (this process's data directory), and a case's earlier starts of the
// daemon are forked from a process that has not opened it yet.
ZORV_ISOLATED_CASES("StoreCrashSafety.*");

TEST(StoreCrashSafety, KilledWriterLeavesTheOldOrTheNewListWhole)
{
    const std::list<DEVICE> first = makeList("first-", 4, 1);
    const std::list<DEVICE> second = makeList("second-", 3, 60);
    ASSERT_EQ(0, test::storeInEarlierStart(first));

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(10, 150);
    int completedWrites = 0;
    for (int round = 0; round < kRounds; ++round) {
        int progress[2];
        ASSERT_EQ(0, ::pipe(progress));
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            ::close(progress[0]);
            writeForever(progress[1], first, second);
        }
        ::close(progress[1]);
        // Every other round counts its random delay from the writer's first completed write, so
        // that a loaded machine, where opening the store alone can outlast the delay, still
        // kills writers in the middle of later writes.
        if (round % 2 == 1) {
            char first = 0;
            if (::read(progress[0], &first, 1) == 1) {
                ++completedWrites;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        ASSERT_EQ(0, ::kill(writer, SIGKILL));
        int status = 0;
        ASSERT_EQ(writer, ::waitpid(writer, &status, 0));
        ::fcntl(progress[0], F_SETFL, O_NONBLOCK);
        char buffer[256];
        ssize_t count = 0;
        while ((count = ::read(progress[0], buffer, sizeof buffer)) > 0) {
            completedWrites += static_cast<int>(count);
        }
        ::close(progress[0]);

        ASSERT_EQ(0, readsOldOrNewList(first, second)) << "round " << round << ", random seed " << seed;

        // The backup copy, made at the same random moments, is just as whole: restored in place
        // of the database it gives one of the two lists. The database itself is put back after.
        const std::string kept = test::databasePath() + ".kept";
        ASSERT_TRUE(test::fileExists(test::backupPath())) << "round " << round << ", random seed " << seed;
        ASSERT_EQ(0, std::rename(test::databasePath().c_str(), kept.c_str()));
        EXPECT_EQ(0, readsOldOrNewList(first, second))
            << "backup, round " << round << ", random seed " << seed;
        ASSERT_EQ(0, std::rename(kept.c_str(), test::databasePath().c_str()));
    }
    EXPECT_GT(completedWrites, 0) << "the writer never got to write; random seed " << seed;
}

} // namespace
} // namespace tarq
