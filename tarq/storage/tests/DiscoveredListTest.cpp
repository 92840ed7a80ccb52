// The discovered-device list published by the daemon and read by client processes.
#include "testsupport/LogMatchers.h"
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/QlmSharedMemory.h"
#include "tarq/storage/tests/StorageTestSupport.h"
#include "testsupport/ScopedSetting.h"
#include "testsupport/WaitFor.h"

using namespace storagetest;

namespace {

// The defaults describe a failed read, so a child that died or sent too little output comes back
// as not ended, not ok and with no devices, and a test that looks at these fields fails instead of
// passing on leftovers.
struct ReadResult {
    bool childEnded = false;  // ended normally, not by a signal such as SIGBUS
    bool ok = false;
    std::vector<DEVICE> devices;
    std::string log;
};

// A client process: opens everything read-only, reads the list into `initial` and reports.
ReadResult readInReaderProcess(const std::list<DEVICE>& initial = {})
{
    // The child answers in one byte stream: one byte for ok, a four-byte count, the records as raw
    // bytes, then the captured log lines. With 7 records the log begins at 5 + 7 * 12568 = 87981.
    // The parsing below follows the same order, so a change to one side needs the same change to
    // the other.
    const ChildResult child = runInChild([&initial](int out) {
        plumex::LogCapture capture;
        QlmSharedMemory reader(true);
        DevShmInfo records = discoveredRecordsInfo();
        DevShmInfo meta = discoveredMetaInfo();
        std::list<DEVICE> list = initial;
        // The conditions stop at the first failure: without both objects composed the list is not
        // read at all, ok becomes 0 and the list stays as it was handed in.
        const bool composed = reader.shmComposeDeviceInfoOnBoot(records, SHM_OPEN_RD) &&
                              reader.shmComposeDeviceInfoOnBoot(meta, SHM_OPEN_RD);
        const char ok = (composed && reader.shmReadDiscoverd(meta, records, list)) ? 1 : 0;
        writeAll(out, &ok, 1);
        // The list is sent after a refused read as well, which lets a test check that a refusal
        // left the caller's earlier entries untouched.
        const uint32_t count = static_cast<uint32_t>(list.size());
        writeAll(out, &count, sizeof(count));
        for (const DEVICE& device : list) {
            writeAll(out, &device, sizeof(DEVICE));
        }
        for (const std::string& line : capture.texts()) {
            writeAll(out, line.data(), line.size());
            writeAll(out, "\n", 1);
        }
        return 0;
    });
    ReadResult result;
    result.childEnded = !child.signaled && child.exitCode == 0;
    // Fewer than five bytes means that the child ended before its header was complete, so there is
    // nothing to parse and the failure defaults stand.
    if (child.output.size() < 1 + sizeof(uint32_t)) {
        return result;
    }
    result.ok = child.output[0] == 1;
    uint32_t count = 0;
    // The count begins at byte 1 of the output, which is not aligned for a uint32_t, so it is
    // copied out rather than read through a cast pointer.
    std::memcpy(&count, child.output.data() + 1, sizeof(count));
    std::size_t offset = 1 + sizeof(count);
    // The second condition stops at the last whole record when the output is cut short. It also
    // keeps offset within the output, which the substr call after the loop relies on, since substr
    // throws for a start beyond the end.
    for (uint32_t i = 0; i < count && offset + sizeof(DEVICE) <= child.output.size(); ++i) {
        DEVICE device;
        std::memcpy(&device, child.output.data() + offset, sizeof(DEVICE));
        result.devices.push_back(device);
        offset += sizeof(DEVICE);
    }
    result.log = child.output.substr(offset);
    return result;
}

// The daemon's side: one writer instance with both objects composed at start.
class StorageDiscoveredList : public ::testing::Test {
protected:
    // An object that cannot be composed is a fatal failure here, and GoogleTest then skips the
    // test body, so the tests can take both objects as present.
    void SetUp() override
    {
        ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(records, SHM_OPEN_RWCREATE));
        ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(meta, SHM_OPEN_RWCREATE));
    }

    // The list is taken by value because the writer wants a pointer to a mutable list. The test's
    // own list stays as it was and can serve as the expected value afterwards.
    bool publish(std::list<DEVICE> devices) { return writer.shmWriteDiscoverd(meta, records, &devices); }

    bool reset()
    {
        return writer.shmResetDiscoverd(meta, records);
    }

    // GoogleTest builds a new fixture for each test, so the writer and both descriptions start
    // afresh. The descriptions are also results: the calls leave the descriptor and written_size
    // in them, and some tests read these or close the descriptor on purpose.
    QlmSharedMemory writer {false};
    DevShmInfo records = discoveredRecordsInfo();
    DevShmInfo meta = discoveredMetaInfo();
};

// The size check comes first because actual is indexed while expected is walked. On a mismatch it
// returns from this helper alone, and the calling test goes on.
void expectSameDevices(const std::vector<DEVICE>& actual, const std::list<DEVICE>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    std::size_t index = 0;
    for (const DEVICE& device : expected) {
        EXPECT_TRUE(sameBytes(actual[index], device)) << "record " << index;
        ++index;
    }
}

} // namespace

TEST_F(StorageDiscoveredList, ReaderProcessGetsThePublishedRecordsByteForByte)
{
    const std::list<DEVICE> devices = makeDevices(7);

    ASSERT_TRUE(publish(devices));
    const ReadResult read = readInReaderProcess();

    ASSERT_TRUE(read.childEnded);
    EXPECT_TRUE(read.ok) << read.log;
    expectSameDevices(read.devices, devices);
    // The block is read back raw as well, so that the stored numbers are checked and not just what
    // a reader makes of them: 7 records give a totalSize of 7 * 12568 = 87976 bytes.
    const DevShmMetaInfo stored = rawMeta();
    EXPECT_EQ(stored.maxCounts, 100u);
    EXPECT_EQ(stored.counts, 7u);
    EXPECT_EQ(stored.unitSize, 12568u);
    EXPECT_EQ(stored.totalSize, 7u * 12568u);
    EXPECT_EQ(stored.status, SHMEM_STATUS_DONE);
    EXPECT_EQ(records.written_size, static_cast<int32_t>(7 * 12568));
    EXPECT_EQ(meta.written_size, 32);
}

namespace {

// One row of the count table. expectedCounts differs from devices where the list is longer than
// the maximum, and overLimit says whether the two warnings about it must appear.
struct PublishCase : LabelledCase {
    unsigned devices;
    uint32_t expectedCounts;
    long expectedObjectSize;
    bool overLimit;
};

class StorageDiscoveredCounts : public StorageDiscoveredList,
                                public ::testing::WithParamInterface<PublishCase> {};

} // namespace

TEST_P(StorageDiscoveredCounts, PublishesUpToTheMaximumAndSizesTheRecordsObject)
{
    const PublishCase& expected = GetParam();
    const std::list<DEVICE> devices = makeDevices(expected.devices);
    // The capture starts before the publish, since the warnings are logged during it.
    plumex::LogCapture capture;

    ASSERT_TRUE(publish(devices));

    const DevShmMetaInfo stored = rawMeta();
    EXPECT_EQ(stored.maxCounts, 100u);
    EXPECT_EQ(stored.counts, expected.expectedCounts);
    EXPECT_EQ(stored.totalSize, expected.expectedCounts * 12568u);
    EXPECT_EQ(stored.status, SHMEM_STATUS_DONE);
    EXPECT_EQ(objectSize(records.name), expected.expectedObjectSize);
    // Comparing with overLimit checks both directions: the warning has to be there for 101 devices
    // and has to be absent for 100 or fewer.
    EXPECT_EQ(capture.contains("shared memory's max counts is over. changed counts to 100"), expected.overLimit);
    EXPECT_EQ(capture.contains("is over(100) break!!!"), expected.overLimit);

    const ReadResult read = readInReaderProcess();
    ASSERT_TRUE(read.childEnded);
    EXPECT_TRUE(read.ok) << read.log;
    std::list<DEVICE> published = devices;
    // For 101 devices this drops the last one, so the first 100 in list order are expected. In the
    // other rows the size is already right and nothing changes.
    published.resize(expected.expectedCounts);
    expectSameDevices(read.devices, published);
}

// The object size is 100 * 12568 = 1256800 in every row, even for an empty list, because the room
// depends on the maximum and not on the number published. The rows with 100 and 101 devices sit on
// either side of the limit.
INSTANTIATE_TEST_SUITE_P(StorageDiscovered, StorageDiscoveredCounts,
                         ::testing::Values(PublishCase {"None", 0, 0, 1256800, false},
                                           PublishCase {"One", 1, 1, 1256800, false},
                                           PublishCase {"Fifteen", 15, 15, 1256800, false},
                                           PublishCase {"Hundred", 100, 100, 1256800, false},
                                           PublishCase {"HundredAndOne", 101, 100, 1256800, true}),
                         CaseName());

// The records object keeps the room of the largest list: a reader copying a long list while
// a short one is published never meets a cut object.
TEST_F(StorageDiscoveredList, ShorterListKeepsTheObjectAndReadersSeeOnlyTheNewRecords)
{
    // The two lists carry different labels and the second is shorter, so 12 old records may still
    // lie behind the 3 new ones. A reader that went by the object's size instead of the stored
    // count would return them.
    ASSERT_TRUE(publish(makeDevices(15, "old")));
    const std::list<DEVICE> devices = makeDevices(3, "new");

    ASSERT_TRUE(publish(devices));

    EXPECT_EQ(objectSize(records.name), 1256800);
    const ReadResult read = readInReaderProcess();
    ASSERT_TRUE(read.childEnded);
    EXPECT_TRUE(read.ok);
    expectSameDevices(read.devices, devices);
}

TEST_F(StorageDiscoveredList, ResetEmptiesTheListForReadersAndKeepsTheLastTotalSize)
{
    ASSERT_TRUE(publish(makeDevices(5)));

    ASSERT_TRUE(reset());

    // The object keeps its room, since a reader may be copying out of it; the records are gone.
    EXPECT_EQ(objectSize(records.name), static_cast<long>(kDiscoveredRecordsCapacity));
    // No blocks under an unchanged length means that the memory behind the records was given back,
    // not just overwritten with zeros.
    EXPECT_EQ(objectBlocks(records.name), 0);
    const DevShmMetaInfo stored = rawMeta();
    EXPECT_EQ(stored.counts, 0u);
    EXPECT_EQ(stored.status, SHMEM_STATUS_DONE);
    // After the reset totalSize still says 5 * 12568 = 62840 while counts is 0, so a reader has to
    // take the number of records from counts.
    EXPECT_EQ(stored.totalSize, 5u * 12568u);
    const ReadResult read = readInReaderProcess(makeDevices(2, "stale"));
    ASSERT_TRUE(read.childEnded);
    EXPECT_TRUE(read.ok) << read.log;
    EXPECT_TRUE(read.devices.empty()) << "a read of no records empties the caller's list";
}

TEST_F(StorageDiscoveredList, ReaderSkipsRecordsWithoutIdAndAppendsToItsList)
{
    std::list<DEVICE> devices = makeDevices(3);
    // Clearing the id of the second record makes a hole in the middle. The reader must step over
    // it and still take the third one, rather than stop at the first empty id.
    std::memset(std::next(devices.begin())->mAttribute[ATTR_UNIQUE_ID], 0, DEVICE_TEXT_SIZE);
    ASSERT_TRUE(publish(devices));
    const std::list<DEVICE> earlier = makeDevices(1, "earlier");

    const ReadResult read = readInReaderProcess(earlier);

    ASSERT_TRUE(read.childEnded);
    EXPECT_TRUE(read.ok);
    std::list<DEVICE> expected = earlier;
    expected.push_back(devices.front());
    expected.push_back(devices.back());
    expectSameDevices(read.devices, expected);
    // The index in the message is the position among the published records, counted from 0, not
    // the position in the caller's list, which already held one entry.
    EXPECT_NE(read.log.find("data[1]'s deviceId is empty!"), std::string::npos);
}

TEST_F(StorageDiscoveredList, UnfinishedOrFailedWriteIsRefusedUntilTheNextGoodOne)
{
    const std::list<DEVICE> earlier = makeDevices(2, "earlier");
    ASSERT_TRUE(publish(makeDevices(4)));
    // Just the status is changed; the counts and the 4 published records stay valid. A refusal can
    // therefore come from nothing but the status, and the earlier entries have to survive it.
    for (int32_t status : {SHMEM_STATUS_WRITING, SHMEM_STATUS_FAILED}) {
        DevShmMetaInfo stored = rawMeta();
        stored.status = status;
        writeRawMeta(stored);

        const ReadResult read = readInReaderProcess(earlier);

        ASSERT_TRUE(read.childEnded);
        EXPECT_FALSE(read.ok) << "status " << status;
        expectSameDevices(read.devices, earlier);
        EXPECT_NE(read.log.find("statue is not SHMEM_STATUS_DONE."), std::string::npos);
    }

    // A leftover failed status must not block the writer: the next publish replaces it and readers
    // accept the list again.
    ASSERT_TRUE(publish(makeDevices(1)));
    EXPECT_TRUE(readInReaderProcess().ok);
}

namespace {

// The block is written raw over a good one, so the reader meets numbers that the writer itself
// would not publish.
struct InconsistentCase : LabelledCase {
    DevShmMetaInfo meta;
};

class StorageDiscoveredInconsistent : public StorageDiscoveredList,
                                      public ::testing::WithParamInterface<InconsistentCase> {};

} // namespace

TEST_P(StorageDiscoveredInconsistent, ReaderRefusesWithoutReadingPastAnyEnd)
{
    ASSERT_TRUE(publish(makeDevices(10)));
    // The records object cut behind the daemon's back to the ten records it holds.
    const int fd = shm_open(records.name.c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    // The object now ends at 125680 bytes. Touching a mapped page that lies wholly beyond the end
    // of an object raises SIGBUS, so a reader that trusted the stored count would die here instead
    // of returning false.
    ASSERT_EQ(ftruncate(fd, 10 * 12568), 0);
    close(fd);
    writeRawMeta(GetParam().meta);
    const std::list<DEVICE> earlier = makeDevices(1, "earlier");

    const ReadResult read = readInReaderProcess(earlier);

    ASSERT_TRUE(read.childEnded) << "the reader must not die (SIGBUS) on a bad meta block";
    EXPECT_FALSE(read.ok);
    expectSameDevices(read.devices, earlier);
}

// Each row breaks a different relation. 150 records fit their own maximum of 200 but exceed the
// fixed 100. 20 records need 251360 bytes where the object has 125680. 10 records contradict a
// total of 62840 bytes. In HugeCounts the count lies below the stored maximum, so comparing these
// two fields alone would let it pass.
INSTANTIATE_TEST_SUITE_P(
    StorageDiscovered, StorageDiscoveredInconsistent,
    ::testing::Values(
        InconsistentCase {"CountsAboveMaximum", {100, 101, 12568, 101 * 12568, 0, 0, 0, {}}},
        InconsistentCase {"MaximumAbove100", {200, 150, 12568, 150 * 12568, 0, 0, 0, {}}},
        InconsistentCase {"ForeignRecordSize", {100, 10, 12000, 10 * 12000, 0, 0, 0, {}}},
        InconsistentCase {"RecordsWithoutRecordSize", {100, 2, 0, 0, 0, 0, 0, {}}},
        InconsistentCase {"MoreRecordsThanTheObjectHolds", {100, 20, 12568, 20 * 12568, 0, 0, 0, {}}},
        InconsistentCase {"MoreRecordsThanTheTotalSize", {100, 10, 12568, 5 * 12568, 0, 0, 0, {}}},
        InconsistentCase {"HugeCounts", {0xffffffffu, 0xfffffff0u, 12568, 0, 0, 0, 0, {}}}),
    CaseName());

TEST_F(StorageDiscoveredList, ReaderRefusesAMetaBlockShorterThanItsFormat)
{
    ASSERT_TRUE(publish(makeDevices(2)));
    const int fd = shm_open(meta.name.c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    // 8 bytes hold a part of the 32-byte block. The reader has to notice the missing rest before
    // it relies on any of the fields.
    ASSERT_EQ(ftruncate(fd, 8), 0);
    close(fd);

    const ReadResult read = readInReaderProcess();

    ASSERT_TRUE(read.childEnded);
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.log.find("shmRead is failed."), std::string::npos);
}

TEST_F(StorageDiscoveredList, ReaderWithoutTheRecordsObjectRefusesTheList)
{
    ASSERT_TRUE(publish(makeDevices(2)));
    // Unlinking removes the name while the writer's open descriptor stays valid, so a reader that
    // starts now finds the meta block but no records object.
    ASSERT_EQ(shm_unlink(records.name.c_str()), 0);

    // The checks run in the child, where a failed GoogleTest assertion would not reach the parent,
    // so the outcome travels as the exit code: 0 for a clean refusal, 1 for a wrong result, 2 when
    // the objects were not found as expected.
    const ChildResult child = runInChild([](int) {
        plumex::LogCapture capture;
        QlmSharedMemory reader(true);
        DevShmInfo readerRecords = discoveredRecordsInfo();
        DevShmInfo readerMeta = discoveredMetaInfo();
        std::list<DEVICE> list = makeDevices(1, "earlier");
        if (reader.shmComposeDeviceInfoOnBoot(readerRecords, SHM_OPEN_RD) ||
            !reader.shmComposeDeviceInfoOnBoot(readerMeta, SHM_OPEN_RD)) {
            return 2;  // only the meta block is there to compose
        }
        // The description whose compose failed is passed in on purpose: the read has to report
        // failure and leave the one earlier entry in place.
        const bool ok = reader.shmReadDiscoverd(readerMeta, readerRecords, list);
        const bool refusedCleanly = !ok && list.size() == 1 && capture.contains("shmInfoDataPtr is nullptr.");
        return refusedCleanly ? 0 : 1;
    });

    EXPECT_FALSE(child.signaled);
    EXPECT_EQ(child.exitCode, 0);
}

TEST_F(StorageDiscoveredList, WriteThatCannotMapTheRecordsLeavesStatusFailed)
{
    ASSERT_TRUE(publish(makeDevices(3)));
    close(records.fd);  // the records object can no longer be sized or mapped
    plumex::LogCapture capture;

    EXPECT_FALSE(publish(makeDevices(5)));

    EXPECT_THAT(capture, zorv::test::Logged("shmPtr or shmDataPtr is nullptr."));
    // The failure is stored in the shared block, so other processes learn of it too. The count of
    // 3 is still that of the first publish, yet readers refuse the list because the status decides
    // first.
    EXPECT_EQ(rawMeta().status, SHMEM_STATUS_FAILED);
    EXPECT_EQ(rawMeta().counts, 3u);
    EXPECT_EQ(records.written_size, -1);
    EXPECT_EQ(meta.written_size, -1);
    const ReadResult read = readInReaderProcess();
    ASSERT_TRUE(read.childEnded);
    EXPECT_FALSE(read.ok);
    // The descriptor was closed above, and the system may hand the same number to another file, so
    // the description must not go on naming it.
    records.fd = -1;
}

namespace {

// The meta block as another process watches it while a publish runs.
const volatile DevShmMetaInfo* watchMetaBlock(const std::string& name)
{
    const int fd = shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0) {
        return nullptr;
    }
    // The mapping stays valid after the descriptor is closed. The result is volatile so that each
    // look loads the shared memory again, since a spinning loop could otherwise keep testing one
    // old value. The caller releases it with unwatchMetaBlock.
    void* mapped = mmap(nullptr, sizeof(DevShmMetaInfo), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    return mapped == MAP_FAILED ? nullptr : static_cast<const volatile DevShmMetaInfo*>(mapped);
}

void unwatchMetaBlock(const volatile DevShmMetaInfo* observed)
{
    munmap(const_cast<DevShmMetaInfo*>(observed), sizeof(DevShmMetaInfo));
}

// Forks a second daemon-side writer on the same objects that publishes `devices` again and
// again until *stop turns non-zero (never, when stop is null). Exit code 3: a publish failed.
pid_t forkRepeatedPublisher(const std::list<DEVICE>& devices, const std::atomic<int>* stop)
{
    // The parent gets the child's pid, or -1 when the fork failed, which the callers check. The
    // child does not return from this function: it leaves through _exit, which skips destructors
    // and exit handlers, so it does not run the rest of the test or clean up what the parent still
    // uses.
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    auto* otherWriter = new QlmSharedMemory(false);  // never destroyed: the names stay the test's
    DevShmInfo childRecords = discoveredRecordsInfo();
    DevShmInfo childMeta = discoveredMetaInfo();
    std::list<DEVICE> list = devices;
    if (!otherWriter->shmComposeDeviceInfoOnBoot(childRecords, SHM_OPEN_RWCREATE) ||
        !otherWriter->shmComposeDeviceInfoOnBoot(childMeta, SHM_OPEN_RWCREATE)) {
        _exit(2);
    }
    // The flag is looked at between publishes, so a stopped publisher finishes the write it has
    // begun. It must lie in memory shared across the fork, as in ordinary memory the child would
    // watch its own copy.
    while (stop == nullptr || stop->load() == 0) {
        if (!otherWriter->shmWriteDiscoverd(childMeta, childRecords, &list)) {
            _exit(3);
        }
    }
    _exit(0);
}

// Spins until the watched block says a write is running; false when none was seen in time.
bool awaitWriting(const volatile DevShmMetaInfo* observed)
{
    bool sawWriting = false;
    zorv::test::waitFor(
        [&] {
            // A write is short, so the status is polled in a tight run of up to 100000 looks
            // before control goes back to waitFor and its time limit. Checking just once per call
            // would easily miss the moment.
            for (int spin = 0; spin < 100000 && !sawWriting; ++spin) {
                sawWriting = observed->status == SHMEM_STATUS_WRITING;
            }
            return sawWriting;
        },
        std::chrono::seconds(20), std::chrono::milliseconds(0));
    return sawWriting;
}

} // namespace

TEST_F(StorageDiscoveredList, StatusIsWritingDuringAPublishAndDoneAfterIt)
{
    const std::list<DEVICE> devices = makeDevices(100);
    // An anonymous shared mapping is what lets the parent's store reach the forked child. The
    // atomic is then constructed in place, before the fork.
    auto* stop = static_cast<std::atomic<int>*>(
        mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(stop, MAP_FAILED);
    new (stop) std::atomic<int>(0);
    const volatile DevShmMetaInfo* observed = watchMetaBlock(meta.name);
    ASSERT_NE(observed, nullptr);
    const pid_t pid = forkRepeatedPublisher(devices, stop);
    ASSERT_GT(pid, 0);

    const bool sawWriting = awaitWriting(observed);
    stop->store(1);
    int status = 0;
    // Waiting for the child before looking at the block matters: the child ends after a completed
    // publish, so the status must now be done and the count 100.
    waitpid(pid, &status, 0);

    EXPECT_TRUE(sawWriting);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(observed->status, SHMEM_STATUS_DONE);
    EXPECT_EQ(observed->counts, 100u);
    unwatchMetaBlock(observed);
    munmap(stop, sizeof(std::atomic<int>));
}

namespace {

// Whether `list` is exactly `expected`, record for record and byte for byte.
bool sameList(const std::list<DEVICE>& list, const std::list<DEVICE>& expected)
{
    // Equal sizes are settled first, so the second iterator cannot run past its end in the loop.
    // The result is a bool because the readers run in child processes and report through exit
    // codes.
    if (list.size() != expected.size()) {
        return false;
    }
    auto other = expected.begin();
    for (const DEVICE& device : list) {
        if (!sameBytes(device, *other)) {
            return false;
        }
        ++other;
    }
    return true;
}

} // namespace

TEST_F(StorageDiscoveredList, ReadersRacingAWriterSeeOnlyWholeLists)
{
    // The two lists need different lengths of the records object; the writer gives it the room
    // of the largest list once and never cuts it under the readers' copies.
    const std::list<DEVICE> shortList = makeDevices(3, "short");
    const std::list<DEVICE> longList = makeDevices(15, "long");
    // A list is published before any reader starts, so a failed read during the race cannot be put
    // down to a list that was not there yet.
    ASSERT_TRUE(publish(shortList));
    const auto readWholeLists = [&]() -> int {
        auto* reader = new QlmSharedMemory(true);  // never destroyed: a client that ends abruptly
        DevShmInfo readerRecords = discoveredRecordsInfo();
        DevShmInfo readerMeta = discoveredMetaInfo();
        if (!reader->shmComposeDeviceInfoOnBoot(readerRecords, SHM_OPEN_RD) ||
            !reader->shmComposeDeviceInfoOnBoot(readerMeta, SHM_OPEN_RD)) {
            return 2;
        }
        for (int i = 0; i < 60; ++i) {
            // A read appends to its list, so each round needs an empty one; otherwise the second
            // round would already match neither list.
            std::list<DEVICE> list;
            if (!reader->shmReadDiscoverd(readerMeta, readerRecords, list)) {
                return 3;
            }
            // Besides the two whole lists nothing is accepted. A count of 15 with short records at
            // the front, for example, would be a mix of two publishes and ends the child with code
            // 4.
            if (!sameList(list, shortList) && !sameList(list, longList)) {
                return 4;
            }
        }
        return 0;
    };

    // Even write numbers publish the 15 records and odd ones the 3, so successive writes change
    // both the length and the content under the readers.
    const RaceResult race = raceChildren(
        3, readWholeLists, [&](int write) { return publish((write % 2 == 0) ? longList : shortList); });

    EXPECT_TRUE(race.stepsOk);
    for (int code : race.exitCodes) {
        EXPECT_EQ(code, 0) << "3: a read failed, 4: a torn or foreign list";
    }
}

TEST_F(StorageDiscoveredList, WriterKilledInTheMiddleOfAPublishDoesNotBreakTheNextOne)
{
    // A reader waits this long for the dead writer's write to end, then gives up.
    const zorv::test::ScopedSetting shortWait("TARQ_LIST_READ_WAIT_MS", "50");
    const std::list<DEVICE> devices = makeDevices(100, "killed");
    const volatile DevShmMetaInfo* observed = watchMetaBlock(meta.name);
    ASSERT_NE(observed, nullptr);
    const pid_t pid = forkRepeatedPublisher(devices, nullptr);  // dies without any clean-up
    ASSERT_GT(pid, 0);

    const bool sawWriting = awaitWriting(observed);
    // The kill follows a sighting of the writing status, but the write may have ended before the
    // signal arrives. The child is reaped before sawWriting is asserted, so a failed sighting
    // leaves no publisher running.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    unwatchMetaBlock(observed);
    ASSERT_TRUE(sawWriting);

    // Whatever moment the writer died at, a reader gets its whole list or nothing.
    const ReadResult before = readInReaderProcess();
    ASSERT_TRUE(before.childEnded);
    // The dead writer published the same list in every round, so a successful read must give these
    // 100 records whichever round it came from.
    if (before.ok) {
        expectSameDevices(before.devices, devices);
    }

    const std::list<DEVICE> after = makeDevices(4, "after");
    // The fixture's writer has to take over a block that may still say a write is running, with no
    // help from the process that left it so.
    ASSERT_TRUE(publish(after));

    EXPECT_EQ(rawMeta().status, SHMEM_STATUS_DONE);
    const ReadResult read = readInReaderProcess();
    ASSERT_TRUE(read.childEnded);
    EXPECT_TRUE(read.ok) << read.log;
    expectSameDevices(read.devices, after);
}

namespace {

// The sizes after the publish and after the reset are given separately because a reset needs no
// room for records: a records object cut to 100 bytes stays that short, while the meta block is
// brought back to 32 bytes both times.
struct CutCase : LabelledCase {
    bool metaBlock;  // false: the records object
    long cutTo;
    long sizeAfterPublish;
    long sizeAfterReset;
};

class StorageDiscoveredCut : public StorageDiscoveredList, public ::testing::WithParamInterface<CutCase> {
protected:
    const std::string& name() const { return GetParam().metaBlock ? meta.name : records.name; }

    void cut()
    {
        // The cut goes through a descriptor of its own, so nothing in the writer's descriptions
        // shows that the object has shrunk.
        const int fd = shm_open(name().c_str(), O_RDWR, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, GetParam().cutTo), 0);
        close(fd);
    }
};

} // namespace

// Another process cuts an object behind the writer's back: the writer restores its length
// instead of faulting past the end of its mapping.
TEST_P(StorageDiscoveredCut, WriterRestoresTheObjectOnPublishAndReset)
{
    ASSERT_TRUE(publish(makeDevices(3)));
    cut();
    const std::list<DEVICE> devices = makeDevices(5, "after");

    ASSERT_TRUE(publish(devices));

    EXPECT_EQ(objectSize(name()), GetParam().sizeAfterPublish);
    EXPECT_EQ(rawMeta().counts, 5u);
    const ReadResult read = readInReaderProcess();
    ASSERT_TRUE(read.childEnded);
    EXPECT_TRUE(read.ok) << read.log;
    expectSameDevices(read.devices, devices);

    // The publish restored the object, so it is cut a second time to make the reset meet the
    // damage by itself.
    cut();
    ASSERT_TRUE(reset());
    EXPECT_EQ(objectSize(name()), GetParam().sizeAfterReset);
    const ReadResult afterReset = readInReaderProcess();
    ASSERT_TRUE(afterReset.childEnded);
    EXPECT_TRUE(afterReset.ok) << afterReset.log;
    EXPECT_TRUE(afterReset.devices.empty());
}

INSTANTIATE_TEST_SUITE_P(
    StorageDiscovered, StorageDiscoveredCut,
    ::testing::Values(CutCase {{"Records"}, false, 100, 1256800, 100},
                      CutCase {{"MetaBlock"}, true, 0, 32, 32}),
    CaseName());

TEST_F(StorageDiscoveredList, LongestDeviceIdsCrossByteForByte)
{
    std::list<DEVICE> devices = makeDevices(3);
    auto longest = devices.begin();
    // The first id is the longest one that still ends in a zero byte, the second fills the field
    // without one, and the third record stays ordinary. Code that took the second id for a
    // terminated string would read on into whatever follows the field, which is why the comparison
    // goes by bytes.
    std::memset(longest->mAttribute[ATTR_UNIQUE_ID], 'L', DEVICE_TEXT_SIZE - 1);
    longest->mAttribute[ATTR_UNIQUE_ID][DEVICE_TEXT_SIZE - 1] = '\0';
    // A record written by another layout may fill the whole field without a terminator.
    std::memset(std::next(longest)->mAttribute[ATTR_UNIQUE_ID], 'U', DEVICE_TEXT_SIZE);

    ASSERT_TRUE(publish(devices));
    const ReadResult read = readInReaderProcess();

    ASSERT_TRUE(read.childEnded);
    EXPECT_TRUE(read.ok) << read.log;
    expectSameDevices(read.devices, devices);
}

namespace {

// Publication after publication, what each read of it yields: every record but the one whose
// id is empty.
struct ReadStep {
    std::list<DEVICE> published;
    std::list<DEVICE> expected;
};

// The steps go from 100 records to 3 with a hole, which read as 2, back to 100 and then to none.
// The two full lists differ in their label, so a record left over from the first would show up in
// the third step.
std::vector<ReadStep> changingPublications()
{
    std::list<DEVICE> withHole = makeDevices(3, "few");
    std::memset(std::next(withHole.begin())->mAttribute[ATTR_UNIQUE_ID], 0, DEVICE_TEXT_SIZE);
    std::list<DEVICE> withoutHole = withHole;
    withoutHole.erase(std::next(withoutHole.begin()));
    const std::list<DEVICE> full = makeDevices(kDiscoveredMaxCounts, "full");
    const std::list<DEVICE> again = makeDevices(kDiscoveredMaxCounts, "again");
    return {{full, full}, {withHole, withoutHole}, {again, again}, {{}, {}}};
}

// A reader in this process, composed once a full list is published.
class StorageDiscoveredLocalReader : public StorageDiscoveredList {
protected:
    // The base set-up has to come first, because it creates the objects that the reader then opens
    // read-only.
    void SetUp() override
    {
        StorageDiscoveredList::SetUp();
        ASSERT_TRUE(publish(makeDevices(kDiscoveredMaxCounts, "full")));
        ASSERT_TRUE(reader.shmComposeDeviceInfoOnBoot(readerRecords, SHM_OPEN_RD));
        ASSERT_TRUE(reader.shmComposeDeviceInfoOnBoot(readerMeta, SHM_OPEN_RD));
    }

    bool read(std::list<DEVICE>& list) { return reader.shmReadDiscoverd(readerMeta, readerRecords, list); }

    // The reader has its own descriptions beside the writer's, so descriptors and mappings are not
    // shared although both sides live in one process.
    QlmSharedMemory reader {true};
    DevShmInfo readerRecords = discoveredRecordsInfo();
    DevShmInfo readerMeta = discoveredMetaInfo();
};

} // namespace

// One reader keeps reading as the published list changes: every read appends exactly the
// records published at that moment, whatever the reads before it took.
TEST_F(StorageDiscoveredLocalReader, RepeatedReadsFollowThePublishedList)
{
    int round = 0;
    for (const ReadStep& step : changingPublications()) {
        SCOPED_TRACE(round++);
        ASSERT_TRUE(publish(step.published));
        // With one earlier entry in the list, the four rounds must end with 101, 3, 101 and 0
        // entries.
        std::list<DEVICE> list = makeDevices(1, "earlier");
        ASSERT_TRUE(read(list));
        std::list<DEVICE> expected = step.expected;
        if (!step.published.empty()) {
            // A read appends to what the caller holds; only an empty list empties it.
            expected.push_front(makeDevices(1, "earlier").front());
        }
        expectSameDevices(std::vector<DEVICE>(list.begin(), list.end()), expected);
    }
}

// A caller that gives its list back before each read gets, in the entries of its first read,
// exactly the records published at that moment: nothing of what an entry held before is
// left, and no entry beyond the read ones.
TEST_F(StorageDiscoveredLocalReader, EntriesGivenBackHoldExactlyTheRecordsOfEachRead)
{
    std::list<DEVICE> list;
    // Entries are recognised by address. This works because moving nodes between lists with splice
    // leaves each element where it is in memory.
    std::set<const DEVICE*> firstEntries;
    int round = 0;
    for (const ReadStep& step : changingPublications()) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(publish(step.published));
        // In the first round the list is still empty and nothing is given back, so that read
        // supplies the entries whose addresses are recorded. From then on the reader gets the
        // previous round's entries before it reads again.
        reader.shmGiveBackRecords(list);
        ASSERT_TRUE(list.empty());
        ASSERT_TRUE(read(list));
        expectSameDevices(std::vector<DEVICE>(list.begin(), list.end()), step.expected);
        // The third round is the strict one: it needs 100 entries although the second used just 2,
        // so the other 98 must have been kept by the reader in the meantime and not freed.
        for (const DEVICE& entry : list) {
            if (round == 0) {
                firstEntries.insert(&entry);
            } else {
                // The entries of the first read come back rather than new ones.
                EXPECT_EQ(firstEntries.count(&entry), 1u);
            }
        }
        ++round;
    }
}
