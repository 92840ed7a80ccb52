// The storage front, its dispatchers and its back ends as the device lists use them.
#include "testsupport/LogMatchers.h"
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/QlmSharedMemory.h"
#include "tarq/storage/QlmStorageFile.h"
#include "tarq/storage/QlmStorageShm.h"
#include "tarq/storage/tests/StorageTestSupport.h"
#include "testsupport/IsolatedCases.h"

using namespace storagetest;

namespace {

struct BaseCase : LabelledCase {
    std::function<bool(QlmStorage&)> run;
    bool expected;
    const char* line;
};

std::list<DEVICE> gList;
int gSize = 0;
DEVICE_LIST_TYPE gType = DLIST_KNOWN;

const BaseCase kBaseCases[] = {
    {"WriteKnown", [](QlmStorage& s) { return s.writeKnown(gList, true); }, false,
     "[DSTR][writeKnown] @@@ ERR. Default writeKnown() was called !"},
    {"WriteDiscovered", [](QlmStorage& s) { return s.writeDiscovered(gList); }, false,
     "[DSTR][writeDiscovered] @@@ ERR. Default writeDiscovered() was called !"},
    {"ReadKnown", [](QlmStorage& s) { return s.readKnown(gList); }, false,
     "[DSTR][readKnown] @@@ ERR. Default readKnown() was called !"},
    {"DeleteDiscovered", [](QlmStorage& s) { return s.deleteDiscovered(); }, false,
     "[DSTR][deleteDiscovered] @@@ ERR. Default deleteDiscovered() was called !"},
    {"DeleteKnown", [](QlmStorage& s) { return s.deleteKnown(); }, true,
     "[DSTR][deleteKnown] Default deleteKnown was called!"},
    {"GetFileSizeKnown", [](QlmStorage& s) { return s.getFileSizeKnown(gSize); }, false,
     "[DSTR][getFileSizeKnown] @@@ ERR. Default getFileSizeKnown() was called !"},
    {"Release", [](QlmStorage& s) { return s.release(gType); }, false,
     "[DSTR][release] @@@ ERR. Default release() was called !"},
};

class StorageFrontBase : public ::testing::TestWithParam<BaseCase> {};

// Records which back-end operation a dispatcher reached.
class RecordingStorage : public QlmStorage {
public:
    bool writeKnown(std::list<DEVICE>&, bool sync) override { return note(sync ? "writeKnown(sync)" : "writeKnown"); }
    bool writeDiscovered(std::list<DEVICE>&) override { return note("writeDiscovered"); }
    bool readKnown(std::list<DEVICE>&) override { return note("readKnown"); }
    bool deleteDiscovered() override { return note("deleteDiscovered"); }
    bool deleteKnown() override { return note("deleteKnown"); }
    bool getFileSizeKnown(int&) override { return note("getFileSizeKnown"); }
    bool release(DEVICE_LIST_TYPE&) override { return note("release"); }

    std::vector<std::string> calls;

private:
    bool note(const char* call)
    {
        calls.push_back(call);
        return false;  // so the dispatcher's own answer is told apart from the back end's
    }
};

struct DispatchCase : LabelledCase {
    std::function<bool(QlmStorage&)> run;
    const char* reached;  // null: no back-end operation
    bool expected;
};

bool writeAs(QlmStorage& storage, DEVICE_LIST_TYPE type, bool sync)
{
    return storage.doWrite(type, gList, sync);
}

const DispatchCase kDispatchCases[] = {
    {"WriteKnownWithSync", [](QlmStorage& s) { return writeAs(s, DLIST_KNOWN, true); }, "writeKnown(sync)", false},
    {"WriteKnownWithoutSync", [](QlmStorage& s) { return writeAs(s, DLIST_KNOWN, false); }, "writeKnown", false},
    {"WriteDiscovered", [](QlmStorage& s) { return writeAs(s, DLIST_DISCOVERED, false); }, "writeDiscovered", false},
    {"WriteMedia", [](QlmStorage& s) { return writeAs(s, DLIST_MEDIA, true); }, nullptr, true},
    {"DeleteKnown", [](QlmStorage& s) { return s.doDelete(DLIST_KNOWN); }, "deleteKnown", false},
    {"DeleteDiscovered", [](QlmStorage& s) { return s.doDelete(DLIST_DISCOVERED); }, "deleteDiscovered", false},
    {"DeleteMedia", [](QlmStorage& s) { return s.doDelete(DLIST_MEDIA); }, nullptr, false},
    {"Read", [](QlmStorage& s) { return s.doRead(gList); }, "readKnown", false},
    {"GetFileSize", [](QlmStorage& s) { return s.doGetFileSize(gSize); }, "getFileSizeKnown", false},
    {"Release", [](QlmStorage& s) { return s.doRelease(gType); }, "release", false},
};

class StorageFrontDispatch : public ::testing::TestWithParam<DispatchCase> {};

// Makes a named object impossible to open: a directory stands where Linux keeps it.
class BlockedName {
public:
    explicit BlockedName(std::string path) : mPath(std::move(path)) { mkdir(mPath.c_str(), 0700); }
    ~BlockedName() { rmdir(mPath.c_str()); }
    BlockedName(const BlockedName&) = delete;
    BlockedName& operator=(const BlockedName&) = delete;

private:
    std::string mPath;
};

} // namespace

TEST_P(StorageFrontBase, BaseBodyAnswersAndLogsItsLine)
{
    QlmStorage storage;
    plumex::LogCapture capture;

    EXPECT_EQ(GetParam().run(storage), GetParam().expected);

    EXPECT_THAT(capture, zorv::test::Logged(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(StorageFront, StorageFrontBase, ::testing::ValuesIn(kBaseCases),
                         CaseName());

TEST_P(StorageFrontDispatch, RoutesByListTypeToOneBackEndOperation)
{
    RecordingStorage storage;
    plumex::LogCapture capture;

    EXPECT_EQ(GetParam().run(storage), GetParam().expected);

    if (GetParam().reached == nullptr) {
        EXPECT_TRUE(storage.calls.empty());
    } else {
        EXPECT_EQ(storage.calls, std::vector<std::string> {GetParam().reached});
    }
}

INSTANTIATE_TEST_SUITE_P(StorageFront, StorageFrontDispatch, ::testing::ValuesIn(kDispatchCases),
                         CaseName());

TEST(StorageFront, UnknownListTypeIsRefusedOnDeleteWithAWarning)
{
    QlmStorage storage;
    plumex::LogCapture capture;

    EXPECT_FALSE(storage.doDelete(DLIST_MEDIA));

    EXPECT_THAT(capture, zorv::test::Logged("[DSTR][doDelete] _listType :2"));
    EXPECT_THAT(capture, zorv::test::Logged("[DSTR][doDelete] @@@ WARN. Unexpected DEVICE_LIST_TYPE!!"));
}

// Its cases need a process of their own: the discovered-device objects carry the names fixed when the program loads, and each case starts from none of them.
ZORV_ISOLATED_CASES("StorageFrontShm.*");

TEST(StorageFrontShm, ComposesBothObjectsAndPublishesToReaderProcesses)
{
    QlmStorageShm storage;
    EXPECT_EQ(objectSize(QlmConfig::mDISCOVERED_DEVICES_SHM), static_cast<long>(kDiscoveredRecordsCapacity));
    EXPECT_EQ(objectSize(QlmConfig::mDISCOVERED_DEVICES_META_SHM), 32);
    EXPECT_EQ(objectMode(QlmConfig::mDISCOVERED_DEVICES_SHM), static_cast<mode_t>(0640));
    EXPECT_EQ(objectMode(QlmConfig::mDISCOVERED_DEVICES_META_SHM), static_cast<mode_t>(0640));
    std::list<DEVICE> devices = makeDevices(6);
    DEVICE_LIST_TYPE type = DLIST_DISCOVERED;

    ASSERT_TRUE(storage.doWrite(type, devices, false));

    const ChildResult child = runInChild([](int out) {
        QlmSharedMemory reader(true);
        DevShmInfo records = discoveredRecordsInfo();
        DevShmInfo meta = discoveredMetaInfo();
        std::list<DEVICE> list;
        if (!reader.shmComposeDeviceInfoOnBoot(records, SHM_OPEN_RD) ||
            !reader.shmComposeDeviceInfoOnBoot(meta, SHM_OPEN_RD) || !reader.shmReadDiscoverd(meta, records, list)) {
            return 1;
        }
        for (const DEVICE& device : list) {
            writeAll(out, &device, sizeof(DEVICE));
        }
        return 0;
    });
    ASSERT_EQ(child.exitCode, 0);
    ASSERT_EQ(child.output.size(), devices.size() * sizeof(DEVICE));
    std::size_t offset = 0;
    for (const DEVICE& device : devices) {
        EXPECT_EQ(std::memcmp(child.output.data() + offset, &device, sizeof(DEVICE)), 0);
        offset += sizeof(DEVICE);
    }
}

TEST(StorageFrontShm, ResetEmptiesThePublishedListAndReleaseRemovesBothNames)
{
    QlmStorageShm storage;
    std::list<DEVICE> devices = makeDevices(4);
    DEVICE_LIST_TYPE type = DLIST_DISCOVERED;
    ASSERT_TRUE(storage.doWrite(type, devices, true));

    ASSERT_TRUE(storage.doDelete(DLIST_DISCOVERED));

    // The object keeps its room, since a client may be copying out of it; the records are gone.
    EXPECT_EQ(objectSize(QlmConfig::mDISCOVERED_DEVICES_SHM), static_cast<long>(kDiscoveredRecordsCapacity));
    EXPECT_EQ(objectBlocks(QlmConfig::mDISCOVERED_DEVICES_SHM), 0);
    EXPECT_EQ(rawMeta().counts, 0u);
    EXPECT_EQ(rawMeta().status, SHMEM_STATUS_DONE);

    EXPECT_TRUE(storage.doRelease(type));

    EXPECT_EQ(objectSize(QlmConfig::mDISCOVERED_DEVICES_SHM), -1);
    EXPECT_EQ(objectSize(QlmConfig::mDISCOVERED_DEVICES_META_SHM), -1);
}

TEST(StorageFrontShm, ReleaseAfterPublishingAnEmptyListRemovesBothNames)
{
    QlmStorageShm storage;
    std::list<DEVICE> none;
    DEVICE_LIST_TYPE type = DLIST_DISCOVERED;
    plumex::LogCapture capture;
    ASSERT_TRUE(storage.doWrite(type, none, true));
    EXPECT_THAT(capture, zorv::test::Logged("[SSHM][writeDiscovered] _deviceList.size():0"));

    EXPECT_TRUE(storage.doRelease(type));

    EXPECT_EQ(objectSize(QlmConfig::mDISCOVERED_DEVICES_SHM), -1);
    EXPECT_EQ(objectSize(QlmConfig::mDISCOVERED_DEVICES_META_SHM), -1);
}

TEST(StorageFrontShm, KnownListOperationsFailWithoutTouchingAnything)
{
    QlmStorageShm storage;
    std::list<DEVICE> list = makeDevices(2);
    int size = 7;
    DEVICE_LIST_TYPE known = DLIST_KNOWN;
    DEVICE_LIST_TYPE media = DLIST_MEDIA;
    plumex::LogCapture capture;

    EXPECT_FALSE(storage.doWrite(known, list, true));
    EXPECT_FALSE(storage.doRead(list));
    EXPECT_FALSE(storage.doGetFileSize(size));
    EXPECT_FALSE(storage.doDelete(DLIST_KNOWN));
    EXPECT_FALSE(storage.doRelease(known));
    EXPECT_FALSE(storage.doRelease(media));

    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(size, 7);
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[SSHM][writeKnown] @@@ ERR. mKnownDevInfo.address is nullptr! Return!", 2u));
    EXPECT_THAT(capture, zorv::test::Logged("[SSHM][readKnown] @@@ ERR. (mKnownDevInfo.address == nullptr) is true!"));
    EXPECT_THAT(capture, zorv::test::Logged("[SSHM][getFileSizeKnown] @@@ ERR. (mShm && (mKnownDevInfo.fd > 0)) is false."));
    EXPECT_THAT(capture, zorv::test::Logged("[SSHM][deleteKnown] @@@ ERR. (mQlmStorage->doWrite() is false!"));
    EXPECT_THAT(capture, zorv::test::Logged("[SSHM][release] @@@ ERR. Unexpected type."));
    EXPECT_EQ(objectSize(QlmConfig::mDISCOVERED_DEVICES_SHM), static_cast<long>(kDiscoveredRecordsCapacity));
}

TEST(StorageFrontShm, WithoutTheMetaBlockNothingIsPublished)
{
    BlockedName blocked("/dev/shm/" + QlmConfig::mDISCOVERED_DEVICES_META_SHM.substr(1));
    plumex::LogCapture capture;
    QlmStorageShm storage;
    std::list<DEVICE> devices = makeDevices(3);
    DEVICE_LIST_TYPE type = DLIST_DISCOVERED;

    EXPECT_FALSE(storage.doWrite(type, devices, true));

    EXPECT_THAT(capture, zorv::test::Logged("[SSHM][QlmStorageShm] @@@ ERR. composeDevShmInfoOnBoot_l() failed!"));
    EXPECT_THAT(capture, zorv::test::Logged("[SSHM][composeDevShmInfoOnBoot_l] @@@ ERR. "
                                 "shmComposeDeviceInfoOnBoot(DISCOVERD META INFO, RWCREATE) failed!"));
    EXPECT_THAT(capture, zorv::test::Logged("[SSHM][writeDiscovered] @@@ ERR. "
                                 "mDiscoveredDevInfo.address or  mDiscoveredDevMetaInfo.address is nullptr! Return !"));
    EXPECT_EQ(objectSize(QlmConfig::mDISCOVERED_DEVICES_SHM), static_cast<long>(kDiscoveredRecordsCapacity));
    const int fd = shm_open(QlmConfig::mDISCOVERED_DEVICES_SHM.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    std::vector<unsigned char> bytes(kDiscoveredRecordsNominalSize, 0xff);
    EXPECT_EQ(pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    close(fd);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<long>(bytes.size())) << "records untouched";
}

TEST(StorageFrontShm, EachLineOfAStorageLifeHasItsLevel)
{
    struct Line {
        const char* text;
        int level;
    };
    const Line kLines[] = {
        {"[DSTR][QlmStorage] constructor", plumex::kTraceDebug},
        {"[SSHM][QlmStorageShm] constructor", plumex::kTraceDebug},
        {"[SSHM][composeDevShmInfoOnBoot_l] ", plumex::kTraceDebug},
        {"[DSHM][QlmSharedMemory] constructor", plumex::kTraceDebug},
        {"[SSHM][composeDevShmInfoOnBoot_l] mDiscoveredDevInfo is successfully composed ~ ", plumex::kTraceDebug},
        {"[DSTR][doWrite] ", plumex::kTraceDebug},
        {"[SSHM][writeDiscovered] [S]", plumex::kTraceDebug},
        {"[SSHM][writeDiscovered] _deviceList.size():2", plumex::kTraceDebug},
        {"[DSHM][shmWriteDiscoverd] maxCounts:100, counts:2, unitSize:12568, totalSize:25136, status:0", plumex::kTraceDebug},
        {"[SSHM][writeDiscovered] [E] written size: 25136, ret:1", plumex::kTraceDebug},
        {"[DSTR][doDelete] _listType :1", plumex::kTraceDebug},
        {"[SSHM][deleteDiscovered] ", plumex::kTraceDebug},
        {"[DSHM][shmEraseData] ", plumex::kTraceDebug},
        {"[DSHM][shmResetMetaInfoCount] counts:0", plumex::kTraceDebug},
        {"[DSTR][doRelease] ", plumex::kTraceDebug},
        {"[SSHM][release] _listType:1", plumex::kTraceDebug},
        {"[DSTR][doRead] ", plumex::kTraceDebug},
        {"[SSHM][readKnown] ", plumex::kTraceDebug},
        {"[DSTR][doGetFileSize] ", plumex::kTraceDebug},
        {"[SSHM][getFileSizeKnown] ", plumex::kTraceDebug},
        {"[SSHM][~QlmStorageShm] destructor", plumex::kTraceDebug},
        {"[DSHM][~QlmSharedMemory] destructor", plumex::kTraceDebug},
        {"[DSTR][~QlmStorage] destructor", plumex::kTraceDebug},
    };
    plumex::LogCapture capture;
    {
        QlmStorageShm storage;
        std::list<DEVICE> devices = makeDevices(2);
        DEVICE_LIST_TYPE type = DLIST_DISCOVERED;
        int size = 0;
        ASSERT_TRUE(storage.doWrite(type, devices, true));
        ASSERT_TRUE(storage.doDelete(DLIST_DISCOVERED));
        ASSERT_FALSE(storage.doRead(devices));
        ASSERT_FALSE(storage.doGetFileSize(size));
        ASSERT_TRUE(storage.doRelease(type));
    }

    for (const Line& line : kLines) {
        EXPECT_EQ(levelOf(capture, line.text), line.level) << line.text;
    }
}

TEST(StorageFrontFile, PlaceholderAcceptsEveryCall)
{
    plumex::LogCapture capture;
    QlmStorageFile storage;
    std::list<DEVICE> list;
    int size = 0;
    DEVICE_LIST_TYPE type = DLIST_KNOWN;

    EXPECT_TRUE(storage.writeKnown(list, true));
    EXPECT_TRUE(storage.readKnown(list));
    EXPECT_TRUE(storage.getFileSizeKnown(size));
    EXPECT_TRUE(storage.release(type));
    EXPECT_THAT(capture, zorv::test::Logged("[SFILE][QlmStorageFile] constructor"));
}

TEST(StorageFrontShm, AfterReleaseEveryCallFailsAndRecreatesNothing)
{
    QlmStorageShm storage;
    std::list<DEVICE> devices = makeDevices(3);
    DEVICE_LIST_TYPE type = DLIST_DISCOVERED;
    ASSERT_TRUE(storage.doWrite(type, devices, true));
    ASSERT_TRUE(storage.doRelease(type));
    plumex::LogCapture capture;

    EXPECT_FALSE(storage.doWrite(type, devices, true));
    EXPECT_FALSE(storage.doDelete(DLIST_DISCOVERED));
    EXPECT_FALSE(storage.doRelease(type));

    EXPECT_THAT(capture, zorv::test::Logged("[SSHM][writeDiscovered] @@@ ERR. "
                                 "mDiscoveredDevInfo.address or  mDiscoveredDevMetaInfo.address is nullptr! Return !"));
    EXPECT_EQ(objectSize(QlmConfig::mDISCOVERED_DEVICES_SHM), -1);
    EXPECT_EQ(objectSize(QlmConfig::mDISCOVERED_DEVICES_META_SHM), -1);
}

TEST(StorageFrontShm, RestartFindsTheObjectsOfAnEarlierRunAndResetsThem)
{
    // An earlier daemon that died in the middle of a publish, leaving its objects behind.
    const ChildResult earlier = runInChild([](int) {
        auto* storage = new QlmStorageShm();  // a dead process runs no destructor
        std::list<DEVICE> devices = makeDevices(12);
        DEVICE_LIST_TYPE type = DLIST_DISCOVERED;
        return storage->doWrite(type, devices, true) ? 0 : 1;
    });
    ASSERT_EQ(earlier.exitCode, 0);
    DevShmMetaInfo stale = rawMeta();
    stale.status = SHMEM_STATUS_WRITING;
    writeRawMeta(stale);
    DEVICE_LIST_TYPE type = DLIST_DISCOVERED;
    QlmStorageShm storage;

    EXPECT_EQ(objectSize(QlmConfig::mDISCOVERED_DEVICES_SHM), static_cast<long>(kDiscoveredRecordsCapacity));
    EXPECT_EQ(rawMeta().counts, 12u) << "composition keeps the bytes";
    ASSERT_TRUE(storage.doDelete(DLIST_DISCOVERED));
    EXPECT_EQ(rawMeta().counts, 0u);
    EXPECT_EQ(rawMeta().status, SHMEM_STATUS_DONE);
    std::list<DEVICE> fresh = makeDevices(2, "fresh");
    ASSERT_TRUE(storage.doWrite(type, fresh, true));
    EXPECT_EQ(rawMeta().counts, 2u);
    EXPECT_EQ(rawMeta().status, SHMEM_STATUS_DONE);
}

TEST(StorageFrontShm, ReaderGetsAnEmptyListRightAfterTheDaemonStarted)
{
    // Start-up: new objects, then the discovered list resets itself before anything is published.
    QlmStorageShm storage;
    ASSERT_TRUE(storage.doDelete(DLIST_DISCOVERED));

    const ChildResult child = runInChild([](int) {
        QlmSharedMemory reader(true);
        DevShmInfo records = discoveredRecordsInfo();
        DevShmInfo meta = discoveredMetaInfo();
        std::list<DEVICE> list = makeDevices(2, "stale");
        if (!reader.shmComposeDeviceInfoOnBoot(records, SHM_OPEN_RD) ||
            !reader.shmComposeDeviceInfoOnBoot(meta, SHM_OPEN_RD)) {
            return 2;
        }
        if (!reader.shmReadDiscoverd(meta, records, list)) {
            return 3;
        }
        return list.empty() ? 0 : 4;
    });

    EXPECT_FALSE(child.signaled);
    EXPECT_EQ(child.exitCode, 0) << "3: the read was refused, 4: the list was not emptied";
}
