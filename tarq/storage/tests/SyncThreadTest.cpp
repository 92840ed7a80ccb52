// The daemon's list writes never wait for the disk on the daemon's thread: the syncs of the
// database, its copy and the known-devices file run on the store's own threads, behind the
// write, and still run.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tarq/storage/QlmSharedMemory.h"
#include "tarq/storage/QlmStorageDb.h"
#include "tarq/storage/tests/StorageTestSupport.h"
#include "testsupport/IsolatedCases.h"

using namespace storagetest;

namespace {

// The syncs of this program, each with the thread that made it, while a case records them.
std::mutex gSyncsMutex;
std::vector<std::thread::id> gSyncThreads;
std::atomic<bool> gRecording{false};

void recordSync()
{
    if (gRecording.load()) {
        std::lock_guard<std::mutex> lock(gSyncsMutex);
        gSyncThreads.push_back(std::this_thread::get_id());
    }
}

class RecordedSyncs {
public:
    RecordedSyncs()
    {
        std::lock_guard<std::mutex> lock(gSyncsMutex);
        gSyncThreads.clear();
        gRecording = true;
    }
    ~RecordedSyncs() { gRecording = false; }
    RecordedSyncs(const RecordedSyncs&) = delete;
    RecordedSyncs& operator=(const RecordedSyncs&) = delete;

    // Syncs made on the thread, and on any other.
    std::size_t on(std::thread::id thread) const
    {
        std::lock_guard<std::mutex> lock(gSyncsMutex);
        return countOn(thread);
    }
    std::size_t elsewhere(std::thread::id thread) const
    {
        std::lock_guard<std::mutex> lock(gSyncsMutex);
        return gSyncThreads.size() - countOn(thread);
    }

private:
    static std::size_t countOn(std::thread::id thread)
    {
        std::size_t count = 0;
        for (const std::thread::id& made : gSyncThreads) {
            count += made == thread ? 1 : 0;
        }
        return count;
    }
};

} // namespace

// The program's own sync calls come before the C library's, for the store's code and SQLite's
// alike: each is recorded and passed on to the kernel as the library would.
extern "C" int fsync(int fd)
{
    recordSync();
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    recordSync();
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

extern "C" int msync(void* address, std::size_t length, int flags)
{
    recordSync();
    return static_cast<int>(::syscall(SYS_msync, address, length, flags));
}

namespace {

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads, and each case starts from none.
ZORV_ISOLATED_CASES("Writers/StorageSyncs.*");

struct WriterCase : LabelledCase {
    // Writes a changed known list twice, as the daemon does on its thread, then lets the
    // writer's syncs end (its store or mapping goes).
    std::function<void(const std::function<void()>& written)> writeTwiceThenEnd;
};

class StorageSyncs : public ::testing::TestWithParam<WriterCase> {};

TEST_P(StorageSyncs, AListWriteLeavesEveryDiskSyncToAnotherThreadWhichStillMakesIt)
{
    const std::thread::id writer = std::this_thread::get_id();
    RecordedSyncs syncs;
    std::size_t onTheWriter = 0;
    GetParam().writeTwiceThenEnd([&] { onTheWriter = syncs.on(writer); });
    EXPECT_EQ(onTheWriter, 0u);
    EXPECT_EQ(syncs.on(writer), 0u);
    EXPECT_GT(syncs.elsewhere(writer), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, StorageSyncs,
    ::testing::Values(
        WriterCase{{"database"},
                   [](const std::function<void()>& written) {
                       DEVICE_LIST_TYPE type = DLIST_KNOWN;
                       std::list<DEVICE> first = makeDevices(2, "first");
                       std::list<DEVICE> second = makeDevices(3, "second");
                       {
                           QlmStorageDb storage;
                           ASSERT_TRUE(storage.doWrite(type, first, true));
                           ASSERT_TRUE(storage.doWrite(type, second, true));
                           written();
                       }
                       // What the syncs made durable is the last list, whole.
                       QlmStorageDb start;
                       std::list<DEVICE> read;
                       ASSERT_TRUE(start.doRead(read));
                       ASSERT_EQ(read.size(), 3u);
                       EXPECT_EQ(deviceId(read.front()), "second0");
                   }},
        WriterCase{{"knownDevicesFile"},
                   [](const std::function<void()>& written) {
                       QlmSharedMemory writer(false);
                       DevShmInfo known = knownFileInfo();
                       ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(known, SHM_OPEN_RWCREATE));
                       ASSERT_TRUE(writer.shmLockWriteKnownRecords(known, makeDevices(2, "first")));
                       ASSERT_TRUE(writer.shmLockWriteKnownRecords(known, makeDevices(3, "second")));
                       written();
                       writer.shmWaitForSyncs();
                       EXPECT_TRUE(writer.shmClose(known));
                   }}),
    CaseName());

} // namespace
