// Opening, sizing, mapping, copying and closing single device-list objects.
#include "testsupport/LogMatchers.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/ObjectCopy.h"
#include "tarq/storage/QlmSharedMemory.h"
#include "tarq/storage/tests/StorageTestSupport.h"
#include "testsupport/IsolatedCases.h"

using namespace storagetest;

namespace {

// Checks the life of one shared object, from opening and sizing through mapping, copying and
// flushing to closing, for the known-devices file and the two discovered-device objects. A
// DevShmInfo carries the state between calls: descriptor, address, mapped length and written
// length. It must be composed before any other operation, and closing resets it. Writers may
// create, resize and remove objects; readers must leave them as they are, and refuse rather than
// fault. Sizes and modes are read back by name, so the tests see what another process would see.
struct ObjectCase : LabelledCase {
    // A function rather than a ready DevShmInfo, so that each use starts from fresh, uncomposed
    // state.
    DevShmInfo (*describe)();
};

const ObjectCase kObjects[] = {
    {"KnownDevicesFile", &knownFileInfo},
    {"DiscoveredRecords", &discoveredRecordsInfo},
    {"DiscoveredMeta", &discoveredMetaInfo},
};

long sizeOf(const DevShmInfo& info)
{
    // The two kinds are looked up differently, shared memory by object name and the file by its
    // path. Both lookups give -1 for a missing one, which the tests use as proof that nothing was
    // created.
    return isSharedMemoryObject(info.type) ? objectSize(info.name) : fileSize(info.name);
}

mode_t modeOf(const DevShmInfo& info)
{
    return isSharedMemoryObject(info.type) ? objectMode(info.name) : fileMode(info.name);
}

// Linux lists each mapping with its path in /proc/self/maps. A mapping whose name has been removed
// is still listed, so this tells whether the memory is unmapped, not whether the name is gone.
bool mapsMention(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class ObjectKinds : public ::testing::TestWithParam<ObjectCase> {};

} // namespace

// Its cases need a process of their own: the discovered-device objects carry the names
// fixed when the program loads, and each case starts from none of them.
ZORV_ISOLATED_CASES("StorageObjects/ObjectKinds.*");

TEST_P(ObjectKinds, WriterCreatesObjectAtNominalSizeReadableByOwnerAndGroupOnly)
{
    QlmSharedMemory writer(false);
    DevShmInfo info = GetParam().describe();

    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(info, SHM_OPEN_RWCREATE));

    EXPECT_GE(info.fd, 0);
    EXPECT_FALSE(info.existed);
    EXPECT_NE(info.address, nullptr);
    EXPECT_EQ(static_cast<uint64_t>(info.resized_size), info.size);
    EXPECT_EQ(sizeOf(info), static_cast<long>(info.size));
    EXPECT_EQ(modeOf(info), static_cast<mode_t>(0640));
    const auto* bytes = static_cast<const unsigned char*>(info.address);
    // All bytes are counted as zero: a new object must start out as empty slots or zero counters.
    EXPECT_EQ(std::count(bytes, bytes + info.size, 0), static_cast<long>(info.size));
}

TEST_P(ObjectKinds, WriterReopensExistingObjectKeepingItsFirstBytesAndTighteningAccess)
{
    DevShmInfo info = GetParam().describe();
    // 5000 bytes longer than nominal, so the writer has to cut the object back while keeping the
    // part that fits.
    const std::vector<unsigned char> pattern(info.size + 5000, 0x5a);
    const int fd = isSharedMemoryObject(info.type) ? shm_open(info.name.c_str(), O_RDWR | O_CREAT, 0666)
                                                   : open(info.name.c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    // The mode given at creation is reduced by the umask, for example 0666 to 0644 under 022.
    // fchmod sets the wide mode for certain, so the tightening to 0640 is really put to the test.
    fchmod(fd, 0666);
    ASSERT_EQ(write(fd, pattern.data(), pattern.size()), static_cast<ssize_t>(pattern.size()));
    close(fd);
    plumex::LogCapture capture;
    QlmSharedMemory writer(false);

    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(info, SHM_OPEN_RWCREATE));

    EXPECT_TRUE(info.existed);
    EXPECT_THAT(capture, zorv::test::Logged("(errnum == EEXIST) is true. Open again.. without O_EXCL"));
    EXPECT_EQ(sizeOf(info), static_cast<long>(info.size));
    EXPECT_EQ(std::memcmp(info.address, pattern.data(), info.size), 0);
    EXPECT_EQ(modeOf(info), static_cast<mode_t>(0640));
}

TEST_P(ObjectKinds, ReaderFailsOnMissingObjectAndNeverCreatesOne)
{
    QlmSharedMemory reader(true);
    // Even the creating mode is tried: being a reader must outweigh the mode that is asked for.
    for (SHM_OPEN_MODE_TYPE mode : {SHM_OPEN_RD, SHM_OPEN_RW, SHM_OPEN_RWCREATE}) {
        DevShmInfo info = GetParam().describe();
        plumex::LogCapture capture;

        EXPECT_FALSE(reader.shmComposeDeviceInfoOnBoot(info, mode));

        EXPECT_THAT(capture, zorv::test::Logged("open_l() failed! _info.fd:-1"));
        EXPECT_EQ(sizeOf(info), -1) << "mode " << mode;
    }
}

TEST_P(ObjectKinds, ReaderMapsExistingObjectWithoutChangingItsSize)
{
    QlmSharedMemory writer(false);
    DevShmInfo written = GetParam().describe();
    // Makes the object far smaller than the size the reader's own DevShmInfo will name, so a
    // reader that resized to its nominal size would be caught.
    written.size = 16;
    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(written, SHM_OPEN_RWCREATE));
    std::memcpy(written.address, "0123456789abcdef", 16);

    QlmSharedMemory reader(true);
    DevShmInfo info = GetParam().describe();
    ASSERT_TRUE(reader.shmComposeDeviceInfoOnBoot(info, SHM_OPEN_RD));

    EXPECT_EQ(sizeOf(info), 16);
    // The mapping is brought down to the object's real 16 bytes before anything is read through
    // it.
    ASSERT_TRUE(reader.shmRemap(info, 16));
    char copy[16];
    ASSERT_TRUE(reader.shmRead(copy, info.address, sizeof(copy)));
    EXPECT_EQ(std::memcmp(copy, "0123456789abcdef", 16), 0);
}

INSTANTIATE_TEST_SUITE_P(StorageObjects, ObjectKinds, ::testing::ValuesIn(kObjects),
                         CaseName());

// Its cases need a process of their own: the discovered-device objects carry the names
// fixed when the program loads, and each case starts from none of them.
ZORV_ISOLATED_CASES("StorageSharedMemoryObject.*");

TEST(StorageSharedMemoryObject, UndefinedObjectTypeIsRefused)
{
    QlmSharedMemory writer(false);
    DevShmInfo info = discoveredRecordsInfo();
    // Only the type is spoiled; name and size stay valid, so the refusal can come from nothing
    // else.
    info.type = DEV_SHM_NONE;
    plumex::LogCapture capture;

    EXPECT_FALSE(writer.shmComposeDeviceInfoOnBoot(info, SHM_OPEN_RWCREATE));

    EXPECT_THAT(capture, zorv::test::Logged("Undefined mode. _mode:"));
    EXPECT_THAT(capture, zorv::test::Logged("open() or shm_open() failed! errno:"));
    EXPECT_EQ(info.fd, -1);
}

TEST(StorageSharedMemoryObject, GetPtrResizesOnlyWhenTheAccessNeedsAnotherLength)
{
    QlmSharedMemory writer(false);
    DevShmInfo info = discoveredRecordsInfo();
    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(info, SHM_OPEN_RWCREATE));
    plumex::LogCapture capture;

    // 32 bytes fit into the object as composed, so the same address comes back and no resize is
    // logged.
    EXPECT_EQ(writer.shmGetPtr(info, 32, false), info.address);
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("resize from:")));

    // 15 records of 12568 bytes need 188520, more than the ten-record room of 125680, so the
    // object must grow.
    void* grown = writer.shmGetPtr(info, 15 * sizeof(DEVICE), false);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(objectSize(info.name), 188520);
    EXPECT_EQ(info.resized_size, 188520);
    // Touches the last byte of the new range, which would fault if only the object had grown and
    // not the mapping.
    static_cast<unsigned char*>(grown)[188519] = 7;

    // Three records need only 37704 bytes, but the object goes back to 125680, room for ten, and
    // no lower. A call that resizes may move the mapping, so the pointer from the earlier call is
    // not used again.
    EXPECT_NE(writer.shmGetPtr(info, 3 * sizeof(DEVICE), false), nullptr);
    EXPECT_EQ(objectSize(info.name), 125680);
}

namespace {

// A descriptor that no longer stands for an object: its number, and the line that says why.
struct SpoiledDescriptorCase : LabelledCase {
    // Returns the number to put into the DevShmInfo. When the object's own descriptor stays open,
    // it is passed out through keep, so that the test can still close it.
    int (*spoil)(int objectFd, int& keep);
    const char* line;
};

// Each case fails at a later check than the one before: a negative number at once, a closed one in
// fstat with EBADF (9), and a pipe, which fstat accepts, in lseek with ESPIPE (29).
const SpoiledDescriptorCase kSpoiledDescriptors[] = {
    {{"Negative"}, [](int, int&) { return -1; }, "invalid _info.fd"},
    {{"Closed"},
     [](int objectFd, int&) {
         close(objectFd);
         return objectFd;
     },
     "(fstat(db->fd, &fileInfo) == -1) is true. errno:9"},
    {{"Pipe"},
     [](int objectFd, int& keep) {
         int ends[2];
         if (pipe(ends) != 0) {
             return -1;
         }
         close(ends[1]);
         // The caller overwrites its only copy of this number with the pipe's, so it would be lost
         // if it were not kept here.
         keep = objectFd;
         return ends[0];
     },
     "lseek() failed! errno:29"},
};

class StorageSpoiledDescriptor : public ::testing::TestWithParam<SpoiledDescriptorCase> {};

} // namespace

// gtest names a parameterised suite with the instantiation's prefix in front, so this pattern must
// change together with the prefix given to INSTANTIATE_TEST_SUITE_P below.
ZORV_ISOLATED_CASES("StorageSharedMemoryObject/StorageSpoiledDescriptor.*");

// Neither a writer nor a reader hands out its mapping for a descriptor that is not the object's:
// each logs why and answers none.
TEST_P(StorageSpoiledDescriptor, GetPtrAnswersNoMappingAndSaysWhy)
{
    QlmSharedMemory writer(false);
    DevShmInfo info = discoveredRecordsInfo();
    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(info, SHM_OPEN_RWCREATE));
    QlmSharedMemory reader(true);
    DevShmInfo readerInfo = discoveredRecordsInfo();
    ASSERT_TRUE(reader.shmComposeDeviceInfoOnBoot(readerInfo, SHM_OPEN_RD));
    plumex::LogCapture capture;
    int writerKept = -1;
    int readerKept = -1;
    // Nothing may open a descriptor between here and the two calls: the system hands out the
    // lowest free number, and a closed one could then stand for something else.
    info.fd = GetParam().spoil(info.fd, writerKept);
    readerInfo.fd = GetParam().spoil(readerInfo.fd, readerKept);

    EXPECT_EQ(writer.shmGetPtr(info, 32, false), nullptr);
    EXPECT_EQ(reader.shmGetPtr(readerInfo, 32, true), nullptr);

    // Two of each line, one from the writer and one from the reader.
    EXPECT_THAT(capture, zorv::test::LoggedTimes(GetParam().line, 2));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("_info.fd is invalid. Return false! ", 2));
    for (const int kept : {writerKept, readerKept}) {
        if (kept >= 0) {
            close(kept);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(StorageSharedMemoryObject, StorageSpoiledDescriptor, ::testing::ValuesIn(kSpoiledDescriptors),
                         CaseName());

TEST(StorageSharedMemoryObject, WriteResizesTheObjectBeforeCopying)
{
    QlmSharedMemory writer(false);
    DevShmInfo info = discoveredRecordsInfo();
    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(info, SHM_OPEN_RWCREATE));
    // Shrinks the object directly, so info still describes the old length. A write that relied on
    // that record would copy past the end of a one-byte object and raise SIGBUS.
    ASSERT_EQ(ftruncate(info.fd, 1), 0);
    const std::vector<unsigned char> image(kKnownDevicesFileSize, 0xa5);

    ASSERT_TRUE(writer.shmWrite(info, image.data(), image.size()));

    EXPECT_EQ(info.written_size, static_cast<int32_t>(image.size()));
    EXPECT_EQ(objectSize(info.name), static_cast<long>(image.size()));
    EXPECT_EQ(std::memcmp(info.address, image.data(), image.size()), 0);
}

TEST(StorageSharedMemoryObject, WriteOfNothingFailsAndMarksNothingWritten)
{
    QlmSharedMemory writer(false);
    DevShmInfo info = discoveredRecordsInfo();
    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(info, SHM_OPEN_RWCREATE));
    plumex::LogCapture capture;
    const char nothing = 0;

    EXPECT_FALSE(writer.shmWrite(info, &nothing, 0));

    // -1 marks a failed write. It differs from 0, which is what publishing an empty list leaves.
    EXPECT_EQ(info.written_size, -1);
    EXPECT_THAT(capture, zorv::test::Logged("((_info.address == nullptr) || (_new_size <= 0)) is true! Return false!"));
    EXPECT_THAT(capture, zorv::test::Logged("resize_l() failed!"));
}

// Null source, null target and zero length are each refused. The last call shows that the same
// buffers work with a real length, and that a plain read needs no composed object.
TEST(StorageSharedMemoryObject, ReadRefusesEmptyArguments)
{
    QlmSharedMemory reader(true);
    char source[4] = {1, 2, 3, 4};
    char target[4] = {};

    EXPECT_FALSE(reader.shmRead(nullptr, source, 4));
    EXPECT_FALSE(reader.shmRead(target, nullptr, 4));
    EXPECT_FALSE(reader.shmRead(target, source, 0));
    EXPECT_TRUE(reader.shmRead(target, source, 4));
    EXPECT_EQ(std::memcmp(target, source, 4), 0);
}

TEST(StorageSharedMemoryObject, ReaderRemapRefusesMappingPastTheEndOfAShortFile)
{
    QlmSharedMemory writer(false);
    DevShmInfo shortFile = knownFileInfo();
    // The file is made with 1000 bytes, while the reader below still describes it with its full
    // nominal size.
    shortFile.size = 1000;
    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(shortFile, SHM_OPEN_RWCREATE));
    QlmSharedMemory reader(true);
    DevShmInfo info = knownFileInfo();
    ASSERT_TRUE(reader.shmComposeDeviceInfoOnBoot(info, SHM_OPEN_RD));
    plumex::LogCapture capture;

    EXPECT_FALSE(reader.shmRemap(info, kKnownDevicesFileSize));

    EXPECT_THAT(capture, zorv::test::Logged("The object is shorter than the mapping asked for. object size:1000"));
    // A refused remap leaves the recorded length as it was. The reader can then ask again for what
    // the file really holds, as the next call does.
    EXPECT_EQ(info.resized_size, static_cast<int32_t>(kKnownDevicesFileSize));
    EXPECT_TRUE(reader.shmRemap(info, 1000));
    EXPECT_EQ(info.resized_size, 1000);
}

// mmap refuses a length of zero, so this request is answered as a success that changes nothing,
// and the old mapping stays usable.
TEST(StorageSharedMemoryObject, RemapToZeroKeepsTheMappingAndItsLength)
{
    QlmSharedMemory writer(false);
    DevShmInfo info = knownFileInfo();
    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(info, SHM_OPEN_RWCREATE));
    void* address = info.address;
    plumex::LogCapture capture;

    EXPECT_TRUE(writer.shmRemap(info, 0));

    EXPECT_THAT(capture, zorv::test::Logged("resized_size is zero."));
    EXPECT_EQ(info.address, address);
    EXPECT_EQ(info.resized_size, static_cast<int32_t>(kKnownDevicesFileSize));
}

TEST(StorageSharedMemoryObject, CloseUnmapsTheWholeMappingEvenWhenNothingWasWritten)
{
    QlmSharedMemory writer(false);
    DevShmInfo records = discoveredRecordsInfo();
    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(records, SHM_OPEN_RWCREATE));
    // Maps 251360 bytes and writes none of them. Closing must therefore go by the mapped length;
    // the written length would leave memory mapped.
    ASSERT_NE(writer.shmGetPtr(records, 20 * sizeof(DEVICE), false), nullptr);
    // Shows that the name can be found while it is mapped; without this, not finding it after the
    // close would prove nothing.
    ASSERT_TRUE(mapsMention(records.name));

    ASSERT_TRUE(writer.shmClose(records));

    EXPECT_FALSE(mapsMention(records.name));
    EXPECT_EQ(records.fd, -1);
    EXPECT_EQ(records.address, nullptr);
    EXPECT_EQ(records.resized_size, 0);
    EXPECT_EQ(objectSize(records.name), -1) << "the daemon removes the name";
}

TEST(StorageSharedMemoryObject, CloseAfterPublishingAnEmptyListSucceeds)
{
    QlmSharedMemory writer(false);
    DevShmInfo meta = discoveredMetaInfo();
    DevShmInfo records = discoveredRecordsInfo();
    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(records, SHM_OPEN_RWCREATE));
    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(meta, SHM_OPEN_RWCREATE));
    std::list<DEVICE> none;
    ASSERT_TRUE(writer.shmWriteDiscoverd(meta, records, &none));
    // An empty list is a successful write of zero bytes. munmap fails for a length of zero, so the
    // close below cannot take its length from written_size.
    ASSERT_EQ(records.written_size, 0);

    EXPECT_TRUE(writer.shmClose(records));
    EXPECT_TRUE(writer.shmClose(meta));

    EXPECT_EQ(objectSize(records.name), -1);
    EXPECT_EQ(objectSize(meta.name), -1);
}

TEST(StorageSharedMemoryObject, ReaderCloseAndDestructionLeaveEveryNameInPlace)
{
    QlmSharedMemory writer(false);
    DevShmInfo records = discoveredRecordsInfo();
    DevShmInfo meta = discoveredMetaInfo();
    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(records, SHM_OPEN_RWCREATE));
    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(meta, SHM_OPEN_RWCREATE));
    {
        // The reader lives in a block of its own, so its destructor has run before the names are
        // checked. Unlike a writer's close, neither its close nor its end may remove an object.
        QlmSharedMemory reader(true);
        DevShmInfo readerRecords = discoveredRecordsInfo();
        DevShmInfo readerMeta = discoveredMetaInfo();
        ASSERT_TRUE(reader.shmComposeDeviceInfoOnBoot(readerRecords, SHM_OPEN_RD));
        ASSERT_TRUE(reader.shmComposeDeviceInfoOnBoot(readerMeta, SHM_OPEN_RD));
        EXPECT_TRUE(reader.shmClose(readerRecords));
        EXPECT_TRUE(reader.shmClose(readerMeta));
    }

    EXPECT_EQ(objectSize(records.name), static_cast<long>(kDiscoveredRecordsNominalSize));
    EXPECT_EQ(objectSize(meta.name), 32);
}

TEST(StorageSharedMemoryObject, KnownDevicesFileIsFlushedAfterEachWrite)
{
    QlmSharedMemory writer(false);
    DevShmInfo info = knownFileInfo();
    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(info, SHM_OPEN_RWCREATE));
    const std::vector<unsigned char> image(kKnownDevicesFileSize, 0x3c);
    plumex::LogCapture capture;

    // The size and content checks below read the file through a stream of its own instead of the
    // writer's mapping.
    ASSERT_TRUE(writer.shmLockWrite(info, image.data(), image.size()));

    EXPECT_THAT(capture, zorv::test::LoggedTimes("[DSHM][shmSync]", 1u));
    // One whole write, which ended before the flush: readers do not wait for the disk.
    EXPECT_EQ(rawMeta().knownSequence, 2u);
    std::ifstream file(info.name, std::ios::binary);
    std::vector<char> stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(stored.size(), image.size());
    EXPECT_EQ(std::memcmp(stored.data(), image.data(), image.size()), 0);
}

// The start rewrites the file with what it already holds: nothing changes, so nothing is
// flushed; the next real change is flushed again.
TEST(StorageSharedMemoryObject, KnownDevicesFileRewrittenUnchangedIsNotFlushedAgain)
{
    QlmSharedMemory writer(false);
    DevShmInfo info = knownFileInfo();
    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(info, SHM_OPEN_RWCREATE));
    std::vector<unsigned char> image(kKnownDevicesFileSize, 0x3c);
    ASSERT_TRUE(writer.shmLockWrite(info, image.data(), image.size()));

    plumex::LogCapture unchanged;
    ASSERT_TRUE(writer.shmLockWrite(info, image.data(), image.size()));
    EXPECT_THAT(unchanged, zorv::test::LoggedTimes("[DSHM][shmSync]", 0u));
    EXPECT_EQ(info.written_size, static_cast<int32_t>(image.size()));

    // Only the very last byte differs, so a comparison that stops early would wrongly skip this
    // flush.
    image.back() = 0x3d;
    plumex::LogCapture changed;
    ASSERT_TRUE(writer.shmLockWrite(info, image.data(), image.size()));
    EXPECT_THAT(changed, zorv::test::LoggedTimes("[DSHM][shmSync]", 1u));
    std::ifstream file(info.name, std::ios::binary);
    std::vector<char> stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(stored.size(), image.size());
    EXPECT_EQ(std::memcmp(stored.data(), image.data(), image.size()), 0);
}

TEST(StorageSharedMemoryObject, ReaderRefusesEveryWriteInsteadOfFaultingOnItsReadOnlyMappings)
{
    QlmSharedMemory writer(false);
    DevShmInfo known = knownFileInfo();
    DevShmInfo records = discoveredRecordsInfo();
    DevShmInfo meta = discoveredMetaInfo();
    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(known, SHM_OPEN_RWCREATE));
    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(records, SHM_OPEN_RWCREATE));
    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(meta, SHM_OPEN_RWCREATE));
    std::list<DEVICE> published = makeDevices(2);
    ASSERT_TRUE(writer.shmWriteDiscoverd(meta, records, &published));
    // A snapshot of the whole meta block, counters included: a refused write must not even begin a
    // sequence, or other readers would see the counter move.
    const DevShmMetaInfo before = rawMeta();

    // Runs in a child because a store through a read-only mapping ends the process with a signal;
    // this way it shows up as a failed check and the test program goes on.
    const ChildResult child = runInChild([](int) {
        QlmSharedMemory reader(true);
        DevShmInfo readerKnown = knownFileInfo();
        DevShmInfo readerRecords = discoveredRecordsInfo();
        DevShmInfo readerMeta = discoveredMetaInfo();
        if (!reader.shmComposeDeviceInfoOnBoot(readerKnown, SHM_OPEN_RD) ||
            !reader.shmComposeDeviceInfoOnBoot(readerRecords, SHM_OPEN_RD) ||
            !reader.shmComposeDeviceInfoOnBoot(readerMeta, SHM_OPEN_RD)) {
            return 2;
        }
        const std::vector<unsigned char> image(kKnownDevicesFileSize, 0x99);
        std::list<DEVICE> devices = makeDevices(3, "reader");
        // The || chain stops at the first operation that is accepted, so each one is tried only if
        // those before it were refused. Exit code 0 therefore means that all were refused, 1 that
        // one went through, and 2 that the setup failed.
        const bool anyWrite = reader.shmWrite(readerKnown, image.data(), image.size()) ||
                              reader.shmLockWrite(readerKnown, image.data(), image.size()) ||
                              reader.shmWriteDiscoverd(readerMeta, readerRecords, &devices) ||
                              reader.shmResetMetaInfoCount(readerMeta) || reader.shmEraseData(readerRecords) ||
                              reader.shmResetDiscoverd(readerMeta, readerRecords) ||
                              reader.shmGetPtr(readerMeta, 32, false) != nullptr;
        return anyWrite ? 1 : 0;
    });

    EXPECT_FALSE(child.signaled) << "a write through a read-only mapping kills the reader";
    EXPECT_EQ(child.exitCode, 0);
    const DevShmMetaInfo after = rawMeta();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
    EXPECT_EQ(objectSize(records.name), static_cast<long>(kDiscoveredRecordsCapacity));
    EXPECT_EQ(fileSize(known.name), static_cast<long>(kKnownDevicesFileSize));
    // The writer composed this file but wrote no records to it, so it must still be all zero; a
    // single byte of the reader's 0x99 image would lower the count.
    const auto* bytes = static_cast<const unsigned char*>(known.address);
    EXPECT_EQ(std::count(bytes, bytes + kKnownDevicesFileSize, 0), static_cast<long>(kKnownDevicesFileSize));
}

namespace {

struct UncomposedCase : LabelledCase {
    // Returns whether the operation claims to have succeeded. The three infos are passed
    // uncomposed, and each case uses the ones it needs.
    std::function<bool(QlmSharedMemory&, DevShmInfo& known, DevShmInfo& records, DevShmInfo& meta)> run;
};

const std::vector<unsigned char> kKnownImage(kKnownDevicesFileSize, 0x21);

const UncomposedCase kUncomposedCases[] = {
    {"PublishDiscovered",
     [](QlmSharedMemory& shm, DevShmInfo&, DevShmInfo& records, DevShmInfo& meta) {
         std::list<DEVICE> devices = makeDevices(2);
         return shm.shmWriteDiscoverd(meta, records, &devices);
     }},
    {"ReadDiscovered",
     [](QlmSharedMemory& shm, DevShmInfo&, DevShmInfo& records, DevShmInfo& meta) {
         std::list<DEVICE> devices;
         return shm.shmReadDiscoverd(meta, records, devices);
     }},
    {"ResetMetaCount",
     [](QlmSharedMemory& shm, DevShmInfo&, DevShmInfo&, DevShmInfo& meta) { return shm.shmResetMetaInfoCount(meta); }},
    {"EraseRecords",
     [](QlmSharedMemory& shm, DevShmInfo&, DevShmInfo& records, DevShmInfo&) { return shm.shmEraseData(records); }},
    {"WriteKnownDevicesFile",
     [](QlmSharedMemory& shm, DevShmInfo& known, DevShmInfo&, DevShmInfo&) {
         return shm.shmLockWrite(known, kKnownImage.data(), kKnownImage.size());
     }},
    {"GetPointer",
     [](QlmSharedMemory& shm, DevShmInfo&, DevShmInfo& records, DevShmInfo&) {
         // A pointer is turned into the success value that the test expects to be false.
         return shm.shmGetPtr(records, 32, false) != nullptr;
     }},
    {"CloseRecords",
     [](QlmSharedMemory& shm, DevShmInfo&, DevShmInfo& records, DevShmInfo&) { return shm.shmClose(records); }},
};

class StorageUncomposed : public ::testing::TestWithParam<UncomposedCase> {};

} // namespace

// Its cases need a process of their own: the discovered-device objects carry the names
// fixed when the program loads, and each case starts from none of them.
ZORV_ISOLATED_CASES("StorageSharedMemoryObject/StorageUncomposed.*");

// Calls in the wrong order, before anything was composed: each fails and creates nothing.
TEST_P(StorageUncomposed, OperationFailsWithoutCreatingAnything)
{
    // A writer is used because it has the right to create objects, so nothing but the missing
    // compose step can hold it back.
    QlmSharedMemory writer(false);
    DevShmInfo known = knownFileInfo();
    DevShmInfo records = discoveredRecordsInfo();
    DevShmInfo meta = discoveredMetaInfo();

    EXPECT_FALSE(GetParam().run(writer, known, records, meta));

    // All three names are checked in every case, so an operation that creates an object it was not
    // even given is noticed too.
    EXPECT_EQ(fileSize(known.name), -1);
    EXPECT_EQ(objectSize(records.name), -1);
    EXPECT_EQ(objectSize(meta.name), -1);
}

INSTANTIATE_TEST_SUITE_P(StorageSharedMemoryObject, StorageUncomposed, ::testing::ValuesIn(kUncomposedCases),
                         CaseName());

// A record's copy gives the bytes of one memcpy, whatever the length's remainder after the
// vector steps and whatever the offsets of source and target within a line, and writes nothing
// beyond the target's range: the copy as the objects use it, and each vector copy this
// processor can run, the narrower one included.
TEST(StorageSharedMemoryObject, RecordCopyGivesTheBytesOfOneCopyAtEveryLengthAndOffset)
{
    using Copy = void (*)(unsigned char*, const unsigned char*, std::size_t);
    struct Copier {
        const char* name;
        Copy copy;
        // The shortest length the function may be given. The vector copies have a lower limit,
        // while copyRecord takes any length, zero included.
        std::size_t least;
    };
    std::vector<Copier> copiers = {
        {"copyRecord",
         [](unsigned char* to, const unsigned char* from, std::size_t size) {
             tarq::storage::copyRecord(to, from, size);
         },
         0}};
#if defined(__SSE2__)
    copiers.push_back({"16-byte vectors", &tarq::storage::detail::copyWith16ByteVectors,
                       tarq::storage::detail::kVectorCopyLeast});
#endif
#if defined(TARQ_COPY_HAS_32_BYTE_VECTORS)
    // Two checks are needed: the macro tells whether the function was built, and the call whether
    // this processor can run it. Running it elsewhere would stop the process on an illegal
    // instruction.
    if (tarq::storage::detail::has32ByteVectors()) {
        copiers.push_back({"32-byte vectors", &tarq::storage::detail::copyWith32ByteVectors,
                           tarq::storage::detail::kVectorCopyLeast});
    }
#endif
    // The lengths lie at and around multiples of 16, 64 and 128, where a vector loop hands over to
    // its remainder, and end with the size of a real record.
    const std::size_t lengths[] = {0,   1,   15,  16,  63,  64,  65,  127, 128,
                                   129, 191, 192, 255, 256, 257, 300, sizeof(DEVICE)};
    constexpr std::size_t kGuard = 64;
    for (const Copier& copier : copiers) {
        for (const std::size_t length : lengths) {
            if (length < copier.least) {
                continue;
            }
            // Steps of 7 and 13 give ten source offsets and five target offsets, 50 pairs for each
            // length, including both at zero.
            for (std::size_t from = 0; from < 64; from += 7) {
                for (std::size_t to = 0; to < 64; to += 13) {
                    std::vector<unsigned char> source(length + from);
                    for (std::size_t i = 0; i < source.size(); ++i) {
                        // 31 is odd, so the values repeat only after 256 bytes (7, 38, 69 and so
                        // on). Bytes taken from a slightly wrong position therefore do not match.
                        source[i] = static_cast<unsigned char>(i * 31 + 7);
                    }
                    // 64 guard bytes stand on either side of the copied range. The whole buffer is
                    // compared, so a store just before or after the range shows up as a changed
                    // 0xA5.
                    std::vector<unsigned char> target(kGuard + to + length + kGuard, 0xA5);
                    copier.copy(target.data() + kGuard + to, source.data() + from, length);
                    std::vector<unsigned char> expected(target.size(), 0xA5);
                    std::memcpy(expected.data() + kGuard + to, source.data() + from, length);
                    ASSERT_EQ(target, expected)
                        << copier.name << ": length " << length << ", from +" << from << ", to +" << to;
                }
            }
        }
    }
}
