// Tests of OwnerWake: the owning thread's wake-up, which no wake-up given after the ticket may miss.
#include "tarq/runtime/event/OwnerWake.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "testsupport/ThreadState.h"
#include "testsupport/WaitFor.h"

namespace {

// Where a wait of these tests would end if a wake-up were lost: the test then fails instead of
// hanging.
std::chrono::steady_clock::time_point lostWakeUpLimit() {
    return std::chrono::steady_clock::now() + zorv::test::kEventLimit;
}

TEST(OwnerWake, AWakeUpGivenAfterTheTicketEndsTheWaitEvenBeforeTheOwnerSleeps) {
    OwnerWake wake;
    const std::uint32_t ticket = wake.ticket();
    wake.wake();
    wake.wait(ticket);  // returns at once, or the test hangs
    wake.waitUntil(ticket, std::chrono::steady_clock::now() + std::chrono::hours(1));
    EXPECT_NE(wake.ticket(), ticket);
}

TEST(OwnerWake, AWaitWhoseDeadlineHasPassedReturns) {
    OwnerWake wake;
    for (const auto deadline : {std::chrono::steady_clock::now(), std::chrono::steady_clock::time_point{}}) {
        wake.waitUntil(wake.ticket(), deadline);
    }
}

TEST(OwnerWake, AWakeUpFromAnotherThreadEndsTheOwnersSleep) {
    OwnerWake wake;
    zorv::test::NotedThreadId ownerId;
    std::atomic<bool> ended{false};
    const std::uint32_t ticket = wake.ticket();
    std::thread owner([&] {
        ownerId.note();
        wake.waitUntil(ticket, lostWakeUpLimit());
        ended = true;
    });
    // Given only once the owner sleeps in the kernel: a wake-up that comes earlier ends the wait
    // by the changed word alone.
    ASSERT_TRUE(zorv::test::waitFor([&] { return zorv::test::threadAsleep(ownerId.get()); }));
    wake.wake();
    EXPECT_TRUE(zorv::test::waitFor([&] { return ended.load(); }, std::chrono::seconds(30)))
        << "the owner slept through the wake-up";
    owner.join();
}

// Posters and an owner that takes its ticket under the lock under which it found nothing, as an
// event loop does: every post is seen although most come while the owner is on its way to sleep.
TEST(OwnerWake, NoPostOfManyPostersIsSleptThrough) {
    constexpr int kPosters = 4;
    constexpr int kPostsEach = 2000;
    OwnerWake wake;
    std::mutex mutex;
    int pending = 0;
    int taken = 0;
    std::thread owner([&] {
        std::unique_lock<std::mutex> lock(mutex);
        while (taken < kPosters * kPostsEach) {
            if (pending > 0) {
                taken += pending;
                pending = 0;
                continue;
            }
            const std::uint32_t ticket = wake.ticket();
            lock.unlock();
            wake.waitUntil(ticket, lostWakeUpLimit());
            lock.lock();
        }
    });
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&] {
            for (int i = 0; i < kPostsEach; ++i) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    ++pending;
                }
                wake.wake();
            }
        });
    }
    for (std::thread& poster : posters) {
        poster.join();
    }
    const bool allTaken = zorv::test::waitFor(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return taken == kPosters * kPostsEach;
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(allTaken) << "the owner slept through a post";
    if (!allTaken) {
        // Ends the owner at its next look, which comes at the latest at its wait's limit.
        std::lock_guard<std::mutex> lock(mutex);
        taken = kPosters * kPostsEach;
    }
    owner.join();
}

}  // namespace
