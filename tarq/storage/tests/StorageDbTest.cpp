// The database back end of the known list over the SQLite device store.
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/QlmStorageDb.h"
#include "tarq/storage/tests/StorageTestSupport.h"

using namespace storagetest;

TEST(StorageFrontDb, StoresTheKnownListOnlyWhenAskedAndReadsItBackWhole)
{
    QlmStorageDb storage;
    DEVICE_LIST_TYPE type = DLIST_KNOWN;
    std::list<DEVICE> first = makeDevices(2, "first");
    std::list<DEVICE> second = makeDevices(3, "second");

    ASSERT_TRUE(storage.doWrite(type, first, true));
    ASSERT_TRUE(storage.doWrite(type, second, false));
    std::list<DEVICE> read = makeDevices(4, "stale");
    ASSERT_TRUE(storage.doRead(read));

    std::vector<std::string> ids;
    for (const DEVICE& device : read) {
        ids.push_back(deviceId(device));
    }
    EXPECT_EQ(ids, (std::vector<std::string> {"first0", "first1"}));

    ASSERT_TRUE(storage.doWrite(type, second, true));
    ASSERT_TRUE(storage.doRead(read));
    EXPECT_EQ(read.size(), 3u);
    EXPECT_EQ(deviceId(read.front()), "second0");
}

TEST(StorageFrontDb, DeleteEmptiesTheStoreAndReleaseHasNothingToDo)
{
    QlmStorageDb storage;
    DEVICE_LIST_TYPE type = DLIST_KNOWN;
    std::list<DEVICE> devices = makeDevices(2);
    ASSERT_TRUE(storage.doWrite(type, devices, true));

    EXPECT_TRUE(storage.doDelete(DLIST_KNOWN));

    std::list<DEVICE> read;
    storage.doRead(read);
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(storage.doRelease(type));
    EXPECT_FALSE(storage.doDelete(DLIST_DISCOVERED)) << "the database keeps no discovered list";
}

TEST(StorageFrontDb, FileSizeIsTheDatabaseFilesOrAFailureWithoutOne)
{
    QlmStorageDb storage;
    int size = 0;
    plumex::LogCapture capture;

    ASSERT_TRUE(storage.doGetFileSize(size));
    EXPECT_EQ(size, fileSize(QlmConfig::mDB_PATH));
    EXPECT_TRUE(capture.contains("pathName:" + QlmConfig::mDB_PATH + " buffer.st_size:"));

    ASSERT_EQ(unlink(QlmConfig::mDB_PATH.c_str()), 0);
    size = 0;
    EXPECT_FALSE(storage.doGetFileSize(size));
    EXPECT_EQ(size, 0);
    EXPECT_TRUE(capture.contains("stat(" + QlmConfig::mDB_PATH + ") &buffer) != 0. errno:2"));
}
