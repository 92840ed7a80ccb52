// The device-list semaphore between the daemon and its readers: bounded waits, signals, and
// holders that die while holding it.
#include "testsupport/LogMatchers.h"
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <pthread.h>
#include <semaphore.h>
#include <thread>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/DeviceListSemaphore.h"
#include "tarq/storage/QlmSharedMemory.h"
#include "tarq/storage/QlmStorageShm.h"
#include "tarq/storage/tests/StorageTestSupport.h"

using namespace storagetest;

namespace {

// Checks the one-token semaphore that guards the device lists, from the daemon's side and from a
// reader's. DaemonSide composes the shared objects, a SemaphoreHolder takes the token away, and
// each writer operation then runs against a dead holder, surplus tokens or a slow holder. A writer
// must end with the value back at 1, recovering the lock if it has to. A reader may only give up:
// it neither recovers nor creates the semaphore. The longest wait comes from
// TARQ_SEMAPHORE_TIMEOUT_MS, which the tests that hold the lock set before anything waits.
void postSemaphore(int times)
{
    sem_t* sema = sem_open(QlmConfig::mSEMAPHORE.c_str(), 0);
    // A failed ASSERT leaves only this helper, not the calling test; the caller notices through
    // its own check of the semaphore value.
    ASSERT_NE(sema, SEM_FAILED);
    for (int i = 0; i < times; ++i) {
        sem_post(sema);
    }
    sem_close(sema);
}

// The daemon's objects: the known-devices file, the discovered objects and the storage front.
struct DaemonSide {
    // A constructor cannot hold an ASSERT, so the result is kept in composed and each test must
    // check it before using the objects. The && stops at the first object that fails.
    DaemonSide()
    {
        composed = writer.shmComposeDeviceInfoOnBoot(known, SHM_OPEN_RWCREATE) &&
                   writer.shmComposeDeviceInfoOnBoot(records, SHM_OPEN_RWCREATE) &&
                   writer.shmComposeDeviceInfoOnBoot(meta, SHM_OPEN_RWCREATE);
    }

    QlmSharedMemory writer {false};
    DevShmInfo known = knownFileInfo();
    DevShmInfo records = discoveredRecordsInfo();
    DevShmInfo meta = discoveredMetaInfo();
    QlmStorageShm storage;
    bool composed = false;
};

// One way in which the daemon changes shared data. run returns whether the operation succeeded,
// and it must be repeatable on the same DaemonSide, because the recovery test calls it twice.
struct WriterOperation : LabelledCase {
    std::function<bool(DaemonSide&)> run;
};

const std::vector<unsigned char> kImage(kKnownDevicesFileSize, 0x11);

const WriterOperation kWriterOperations[] = {
    {"PublishDiscovered",
     [](DaemonSide& daemon) {
         std::list<DEVICE> devices = makeDevices(4);
         return daemon.writer.shmWriteDiscoverd(daemon.meta, daemon.records, &devices);
     }},
    {"WriteKnownDevicesFile",
     [](DaemonSide& daemon) { return daemon.writer.shmLockWrite(daemon.known, kImage.data(), kImage.size()); }},
    {"StoreDiscoveredThroughFront",
     [](DaemonSide& daemon) {
         std::list<DEVICE> devices = makeDevices(2);
         DEVICE_LIST_TYPE type = DLIST_DISCOVERED;
         return daemon.storage.doWrite(type, devices, true);
     }},
    {"ResetDiscoveredThroughFront", [](DaemonSide& daemon) { return daemon.storage.doDelete(DLIST_DISCOVERED); }},
};

class StorageSemaphoreWriters : public ::testing::TestWithParam<WriterOperation> {};

} // namespace

TEST_P(StorageSemaphoreWriters, HolderKilledWhileHoldingTheLockDoesNotHangTheDaemon)
{
    // Short, because the writer has to wait out the whole time before it may take the holder as
    // dead.
    setenv("TARQ_SEMAPHORE_TIMEOUT_MS", "300", 1);
    DaemonSide daemon;
    ASSERT_TRUE(daemon.composed);
    SemaphoreHolder holder;
    ASSERT_TRUE(holder.holding());
    holder.kill();
    // A POSIX semaphore is not given back when the process that holds it dies, so the value stays
    // 0 until someone posts.
    ASSERT_EQ(semaphoreValue(), 0) << "the dead holder never gave the lock back";
    plumex::LogCapture capture;

    EXPECT_TRUE(GetParam().run(daemon));

    EXPECT_THAT(capture, zorv::test::Logged("Its holder is taken as dead; recovered."));
    // Exactly 1: a value of 0 would block the next user, and 2 would let two processes in at once.
    EXPECT_EQ(semaphoreValue(), 1);
    EXPECT_TRUE(GetParam().run(daemon)) << "later writes need no recovery";
    EXPECT_EQ(semaphoreValue(), 1);
}

TEST_P(StorageSemaphoreWriters, SurplusTokensLeftByARecoveredHolderAreTakenBack)
{
    DaemonSide daemon;
    ASSERT_TRUE(daemon.composed);
    // The free semaphore stands at 1, so two more posts give 3 and three processes could hold the
    // lock together. The writer must take back 2 and still leave its own token behind.
    postSemaphore(2);
    ASSERT_EQ(semaphoreValue(), 3);
    plumex::LogCapture capture;

    EXPECT_TRUE(GetParam().run(daemon));

    EXPECT_THAT(capture, zorv::test::Logged("Surplus semaphore tokens taken back:2"));
    EXPECT_EQ(semaphoreValue(), 1);
}

TEST_P(StorageSemaphoreWriters, WriterWaitsForAHolderThatGivesTheLockBack)
{
    // Far longer than the 100 ms for which the lock is held, so a slow machine does not turn this
    // wait into a recovery.
    setenv("TARQ_SEMAPHORE_TIMEOUT_MS", "20000", 1);
    DaemonSide daemon;
    ASSERT_TRUE(daemon.composed);
    SemaphoreHolder holder;
    ASSERT_TRUE(holder.holding());
    std::thread releaser([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        holder.releaseAndExit();
    });
    plumex::LogCapture capture;

    // EXPECT rather than ASSERT: returning here would destroy a thread that has not been joined,
    // which ends the program.
    EXPECT_TRUE(GetParam().run(daemon));

    releaser.join();
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("recovered")));
    EXPECT_EQ(semaphoreValue(), 1);
}

INSTANTIATE_TEST_SUITE_P(StorageSemaphore, StorageSemaphoreWriters, ::testing::ValuesIn(kWriterOperations),
                         CaseName());

TEST(StorageSemaphore, ReaderGivesUpOnAHeldLockWithoutReadingOrRecovering)
{
    setenv("TARQ_SEMAPHORE_TIMEOUT_MS", "300", 1);
    DaemonSide daemon;
    ASSERT_TRUE(daemon.composed);
    std::list<DEVICE> devices = makeDevices(3);
    // Published before the holder takes the lock, since this write needs the semaphore itself.
    ASSERT_TRUE(daemon.writer.shmWriteDiscoverd(daemon.meta, daemon.records, &devices));
    SemaphoreHolder holder;
    ASSERT_TRUE(holder.holding());
    QlmSharedMemory reader(true);
    DevShmInfo records = discoveredRecordsInfo();
    DevShmInfo meta = discoveredMetaInfo();
    ASSERT_TRUE(reader.shmComposeDeviceInfoOnBoot(records, SHM_OPEN_RD));
    ASSERT_TRUE(reader.shmComposeDeviceInfoOnBoot(meta, SHM_OPEN_RD));
    std::list<DEVICE> list;
    char copy[8] = {};
    plumex::LogCapture capture;

    EXPECT_FALSE(reader.shmReadDiscoverd(meta, records, list));
    EXPECT_FALSE(reader.shmLockRead(copy, records.address, sizeof(copy)));

    EXPECT_TRUE(list.empty());
    // 110 is ETIMEDOUT on Linux. The two refused reads each wait out their 300 ms and log it once.
    EXPECT_THAT(capture, zorv::test::LoggedTimes("sem_wait() failed! errno:110", 2u));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("recovered")));
    EXPECT_EQ(semaphoreValue(), 0) << "a reader never takes a lock away from its holder";
    holder.releaseAndExit();
    EXPECT_TRUE(reader.shmReadDiscoverd(meta, records, list));
    EXPECT_EQ(list.size(), 3u);
}

namespace {

// An empty handler is needed: the default action of SIGUSR1 ends the process, and an ignored
// signal would not interrupt the wait.
void ignoreSignal(int) {}

} // namespace

TEST(StorageSemaphore, WaitCarriesOnWhenSignalsInterruptIt)
{
    setenv("TARQ_SEMAPHORE_TIMEOUT_MS", "20000", 1);
    struct sigaction action {};
    action.sa_handler = &ignoreSignal;  // without SA_RESTART: every signal interrupts the wait
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    DaemonSide daemon;
    ASSERT_TRUE(daemon.composed);
    SemaphoreHolder holder;
    ASSERT_TRUE(holder.holding());
    QlmSharedMemory reader(true);
    // The signals are aimed at this thread, the one that waits; a signal sent to the whole process
    // could be delivered to another thread.
    const pthread_t waiter = pthread_self();
    std::atomic<bool> done {false};
    std::thread interrupter([&] {
        // Up to 20 signals, 10 ms apart, keep interrupting for about 200 ms before the lock is
        // given back. done ends this early if the read has already returned, and the holder is
        // released either way.
        for (int i = 0; i < 20 && !done; ++i) {
            pthread_kill(waiter, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        holder.releaseAndExit();
    });
    const char source[4] = {1, 2, 3, 4};
    char copy[4] = {};

    const bool read = reader.shmLockRead(copy, const_cast<char*>(source), sizeof(copy));

    done = true;
    interrupter.join();
    // The old action returns only after the join, when no further signal can be sent; a late
    // SIGUSR1 would otherwise meet it and could end the process.
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_TRUE(read);
    EXPECT_EQ(copy[3], 4);
    EXPECT_EQ(semaphoreValue(), 1);
}

TEST(StorageSemaphore, ReaderDoesNotCreateAMissingSemaphoreAndNeverBlocks)
{
    QlmSharedMemory reader(true);
    DevShmInfo known = knownFileInfo();
    char copy[4] = {};
    char source[4] = {1, 2, 3, 4};

    // -1 stands for no semaphore. It is checked after the reader was made, so constructing one
    // must not create it either.
    EXPECT_EQ(semaphoreValue(), -1);
    EXPECT_FALSE(reader.shmLockRead(copy, source, sizeof(copy)));
    EXPECT_FALSE(reader.shmLockWrite(known, source, sizeof(source)));
    EXPECT_EQ(copy[0], 0);
}

namespace {

struct TimeoutCase : LabelledCase {
    const char* setting;  // null: unset
    long expectedMs;
};

class StorageSemaphoreTimeout : public ::testing::TestWithParam<TimeoutCase> {};

} // namespace

// A setting that names no usable time falls back to the default: a wait is always bounded.
TEST_P(StorageSemaphoreTimeout, SettingGivesTheLongestWait)
{
    // Unset and empty are separate cases, and setenv cannot be given a null value.
    if (GetParam().setting == nullptr) {
        unsetenv("TARQ_SEMAPHORE_TIMEOUT_MS");
    } else {
        setenv("TARQ_SEMAPHORE_TIMEOUT_MS", GetParam().setting, 1);
    }

    EXPECT_EQ(tarq::storage::semaphoreTimeoutMs(), GetParam().expectedMs);
}

// The whole text must be a positive number: 1 is accepted, while 12ms is refused as a whole and
// not read as 12. The out-of-range value has 20 digits and does not fit a 64-bit long.
INSTANTIATE_TEST_SUITE_P(StorageSemaphore, StorageSemaphoreTimeout,
                         ::testing::Values(TimeoutCase {"Unset", nullptr, 3000},
                                           TimeoutCase {"Empty", "", 3000},
                                           TimeoutCase {"Given", "250", 250},
                                           TimeoutCase {"One", "1", 1},
                                           TimeoutCase {"Zero", "0", 3000},
                                           TimeoutCase {"Negative", "-5", 3000},
                                           TimeoutCase {"TrailingText", "12ms", 3000},
                                           TimeoutCase {"NotANumber", "soon", 3000},
                                           TimeoutCase {"OutOfRange", "99999999999999999999", 3000}),
                         CaseName());
