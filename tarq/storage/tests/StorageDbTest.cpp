// The database back end of the known list over the SQLite device store.
#include "testsupport/LogMatchers.h"
#include <atomic>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/QlmStorageDb.h"
#include "tarq/storage/tests/StorageTestSupport.h"
#include "tarq/store/tests/RefusingStore.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/ScopedSetting.h"

using namespace storagetest;

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads (this process's data directory), and each case starts from none.
ZORV_ISOLATED_CASES("StorageFrontDb.*");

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

// A run whose last changes the store refused (a full disk) and that then ends (killed) leaves
// the list it last stored: the next start says that changes are lost, once; a start after a
// run whose changes were all stored says nothing.
TEST(StorageFrontDb, AStartSaysWhenTheLastRunEndedWithChangesTheStoreRefused)
{
    const zorv::test::ScopedSetting shortBusyWait("TARQ_DB_BUSY_TIMEOUT_MS", "20");
    DEVICE_LIST_TYPE type = DLIST_KNOWN;
    {
        QlmStorageDb run;
        std::list<DEVICE> two = makeDevices(2, "paired");
        ASSERT_TRUE(run.doWrite(type, two, true));
        storetest::RefusingStore refusing(QlmConfig::mDB_PATH);
        ASSERT_TRUE(refusing.held());
        std::list<DEVICE> four = makeDevices(4, "paired");
        EXPECT_FALSE(run.doWrite(type, four, true));
    }
    const char* const lost = "The last run ended with changes of the known list that the store refused";
    for (const bool afterTheLoss : {true, false}) {
        SCOPED_TRACE(afterTheLoss ? "the start after the loss" : "the start after it");
        plumex::LogCapture log;
        QlmStorageDb start;
        std::list<DEVICE> read;
        ASSERT_TRUE(start.doRead(read));
        EXPECT_EQ(read.size(), 2u);
        EXPECT_EQ(log.contains(lost), afterTheLoss);
    }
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
    EXPECT_THAT(capture, zorv::test::Logged("pathName:" + QlmConfig::mDB_PATH + " buffer.st_size:"));

    ASSERT_EQ(unlink(QlmConfig::mDB_PATH.c_str()), 0);
    size = 0;
    EXPECT_FALSE(storage.doGetFileSize(size));
    EXPECT_EQ(size, 0);
    EXPECT_THAT(capture, zorv::test::Logged("stat(" + QlmConfig::mDB_PATH + ") &buffer) != 0. errno:2"));
}

// The known list is stored from the policy thread and from the reconnect thread; each write
// replaces the stored list whole, so a read never finds a mix of two lists.
TEST(StorageFrontDb, WritesFromTwoThreadsEachReplaceTheWholeList)
{
    QlmStorageDb storage;
    const std::list<DEVICE> policyList = makeDevices(3, "policy");
    const std::list<DEVICE> reconnectList = makeDevices(5, "reconnect");
    std::atomic<bool> allWritten {true};
    const auto writeRepeatedly = [&](const std::list<DEVICE>& devices) {
        for (int i = 0; i < 15; ++i) {
            std::list<DEVICE> copy = devices;
            DEVICE_LIST_TYPE type = DLIST_KNOWN;
            if (!storage.doWrite(type, copy, true)) {
                allWritten = false;
            }
        }
    };

    std::thread policy(writeRepeatedly, std::cref(policyList));
    std::thread reconnect(writeRepeatedly, std::cref(reconnectList));
    policy.join();
    reconnect.join();

    EXPECT_TRUE(allWritten);
    std::list<DEVICE> read;
    ASSERT_TRUE(storage.doRead(read));
    std::vector<std::string> ids;
    for (const DEVICE& device : read) {
        ids.push_back(deviceId(device));
    }
    const std::vector<std::string> policyIds {"policy0", "policy1", "policy2"};
    const std::vector<std::string> reconnectIds {"reconnect0", "reconnect1", "reconnect2", "reconnect3", "reconnect4"};
    EXPECT_TRUE(ids == policyIds || ids == reconnectIds) << ids.size() << " devices stored";
}
