// Tests of Recovery.
#include "testsupport/LogMatchers.h"
#include "tarq/store/QlmDeviceProvider.h"

#include "platform/plumex/LogCapture.h"
#include "tarq/store/sqlite/DatabaseFileCheck.h"
#include "tarq/store/tests/StoreTestSupport.h"
#include "testsupport/IsolatedCases.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace tarq {
namespace {

using test::makeDevice;
using test::makeList;
using test::sameList;

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads (this process's data directory), and a case's earlier starts of the
// daemon are forked from a process that has not opened it yet.
ZORV_ISOLATED_CASES("StoreRecovery.*");

TEST(StoreRecovery, ListWriteRefreshesTheBackup)
{
    const std::list<DEVICE> stored = makeList("d", 3, 2);
    ASSERT_EQ(0, test::storeInEarlierStart(stored));
    ASSERT_TRUE(test::fileExists(test::backupPath()));
    EXPECT_EQ(0600u, test::fileMode(test::backupPath()));
    EXPECT_FALSE(test::fileExists(test::backupPath() + ".tmp"));
    EXPECT_EQ("3", test::RawDb(test::backupPath()).value("SELECT COUNT(*) FROM device"));
}

// The copy is taken from the write before its commit: a write that adds pages to the file and
// one that frees pages each leave a copy that is a whole database holding their list.
TEST(StoreRecovery, BackupIsWholeAfterWritesThatGrowAndShrinkTheDatabase)
{
    QlmDeviceProvider provider;
    int previousSize = 0;
    for (const int count : {1, 10, 2}) {
        const std::list<DEVICE> stored = makeList("d", count, count);
        ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, stored));
        provider.waitForDurableWrites();
        EXPECT_TRUE(isIntactDatabaseFile(test::backupPath())) << count << " devices";
        EXPECT_EQ(std::to_string(count), test::RawDb(test::backupPath()).value("SELECT COUNT(*) FROM device"));
        EXPECT_EQ(std::to_string(count),
                  test::RawDb(test::backupPath()).value("SELECT COUNT(DISTINCT seq_id) FROM attribute"));
        struct stat status {};
        ASSERT_EQ(0, ::stat(test::backupPath().c_str(), &status));
        if (count == 10) {
            EXPECT_GT(static_cast<int>(status.st_size), previousSize) << "the list of ten needs more pages";
        }
        previousSize = static_cast<int>(status.st_size);
    }
    EXPECT_FALSE(test::fileExists(test::backupPath() + ".tmp"));
}

TEST(StoreRecovery, MissingDatabaseIsRestoredFromTheBackup)
{
    const std::list<DEVICE> stored = makeList("d", 3, 2);
    ASSERT_EQ(0, test::storeInEarlierStart(stored));
    ASSERT_EQ(0, std::remove(test::databasePath().c_str()));
    test::writeFile(test::databasePath() + "-journal", "stale journal of the lost file");

    plumex::LogCapture capture;
    QlmDeviceProvider provider;
    EXPECT_THAT(capture, zorv::test::Logged("DB RECOVERY!!! from:" + test::backupPath()));
    EXPECT_FALSE(test::fileExists(test::databasePath() + "-journal"));
    EXPECT_EQ(0600u, test::fileMode(test::databasePath()));
    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameList(stored, read));
}

TEST(StoreRecovery, DatabaseResetForItsVersionNeverComesBackFromTheBackup)
{
    ASSERT_EQ(0, test::storeInEarlierStart(makeList("d", 2, 2)));
    ASSERT_TRUE(test::RawDb(test::databasePath())
                    .exec("UPDATE schema SET version = '2' WHERE name = 'tarq_known_devices.db'"));
    ASSERT_EQ(0, test::runInChild([] {
        QlmDeviceProvider provider;
        return 0;
    }));
    ASSERT_EQ(0, std::remove(test::databasePath().c_str()));

    QlmDeviceProvider provider;
    EXPECT_FALSE(provider.findDevice(DLIST_KNOWN, "d0"));
    std::list<DEVICE> read;
    EXPECT_FALSE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_EQ("1", test::RawDb(test::databasePath())
                       .value("SELECT version FROM schema WHERE name = 'tarq_known_devices.db'"));
}

TEST(StoreRecovery, BackupThatCannotBeRefreshedIsDropped)
{
    ASSERT_EQ(0, test::runInChild([] {
        QlmDeviceProvider provider;
        if (!provider.setDeviceList(DLIST_KNOWN, {makeDevice("secret", 4)})) {
            return 1;
        }
        // The next copy cannot be written where it is made.
        if (::mkdir((test::backupPath() + ".tmp").c_str(), 0700) != 0) {
            return 2;
        }
        return provider.removeDevice(DLIST_KNOWN, "secret") ? 0 : 3;
    }));
    EXPECT_FALSE(test::fileExists(test::backupPath()));
    ASSERT_EQ(0, std::remove(test::databasePath().c_str()));

    QlmDeviceProvider provider;
    EXPECT_FALSE(provider.findDevice(DLIST_KNOWN, "secret"));
}

// The file of an emptied database is a valid, empty database to SQLite: without a backup the
// store starts empty on it, and its first write makes the backup anew.
TEST(StoreRecovery, EmptiedDatabaseWithoutBackupStartsEmpty)
{
    ASSERT_EQ(0, test::storeInEarlierStart(makeList("d", 2, 2)));
    ASSERT_EQ(0, std::remove(test::backupPath().c_str()));
    test::writeFile(test::databasePath(), "");

    QlmDeviceProvider provider;
    std::list<DEVICE> read;
    EXPECT_FALSE(provider.getDeviceList(DLIST_KNOWN, read));
    const std::list<DEVICE> fresh = makeList("n", 1, 9);
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, fresh));
    provider.waitForDurableWrites();
    EXPECT_EQ("1", test::RawDb(test::backupPath()).value("SELECT COUNT(*) FROM device"));
}

// A backup that is no database cannot be refreshed in place: a whole new copy replaces it.
TEST(StoreRecovery, BackupThatIsNoDatabaseIsReplacedByTheNextWrite)
{
    ASSERT_EQ(0, test::storeInEarlierStart(makeList("d", 2, 2)));
    test::writeFile(test::backupPath(), std::string(8192, 'q'));

    QlmDeviceProvider provider;
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, makeList("n", 3, 9)));
    provider.waitForDurableWrites();
    EXPECT_EQ("3", test::RawDb(test::backupPath()).value("SELECT COUNT(*) FROM device"));
    EXPECT_EQ(0600u, test::fileMode(test::backupPath()));
}

// A link put in the backup's place is replaced, never written through.
TEST(StoreRecovery, LinkInPlaceOfTheBackupIsNeverFollowed)
{
    ASSERT_EQ(0, test::storeInEarlierStart(makeList("d", 2, 2)));
    const std::string target = test::databasePath() + ".elsewhere";
    test::writeFile(target, "not to be touched");
    ASSERT_EQ(0, std::remove(test::backupPath().c_str()));
    ASSERT_EQ(0, ::symlink(target.c_str(), test::backupPath().c_str()));

    QlmDeviceProvider provider;
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, makeList("n", 1, 9)));
    provider.waitForDurableWrites();
    EXPECT_EQ("not to be touched", test::readWholeFile(target));
    struct stat status {};
    ASSERT_EQ(0, ::lstat(test::backupPath().c_str(), &status));
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ("1", test::RawDb(test::backupPath()).value("SELECT COUNT(*) FROM device"));
}

struct DamageCase {
    const char* name;
    std::function<void()> damage;
};

void PrintTo(const DamageCase& value, std::ostream* out)
{
    *out << value.name;
}


class StoreDamagedDatabase : public ::testing::TestWithParam<DamageCase> {};

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads (this process's data directory), and a case's earlier starts of the
// daemon are forked from a process that has not opened it yet.
ZORV_ISOLATED_CASES("Damage/StoreDamagedDatabase.*");

TEST_P(StoreDamagedDatabase, IsRecoveredLikeAMissingOne)
{
    const std::list<DEVICE> stored = makeList("d", 2, 2);
    ASSERT_EQ(0, test::storeInEarlierStart(stored));
    GetParam().damage();

    plumex::LogCapture capture;
    QlmDeviceProvider provider;
    EXPECT_THAT(capture, zorv::test::Logged("DB RECOVERY!!!"));
    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameList(stored, read));
}

void overwriteFrom(const std::string& path, long offset, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(nullptr, file);
    std::fseek(file, offset, SEEK_SET);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Cuts the last bytes off the file: a cut inside the last page leaves a file that SQLite's own
// checks pass, with the missing bytes read as zeros.
void cutEnd(off_t bytes)
{
    struct stat status {};
    ASSERT_EQ(0, ::stat(test::databasePath().c_str(), &status));
    ASSERT_EQ(0, ::truncate(test::databasePath().c_str(), status.st_size - bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Damage, StoreDamagedDatabase,
    ::testing::Values(
        DamageCase{"NotADatabase", [] { test::writeFile(test::databasePath(), std::string(8192, 'z')); }},
        DamageCase{"BrokenPages", [] { overwriteFrom(test::databasePath(), 1024, std::string(6000, '\xff')); }},
        DamageCase{"Truncated", [] { ::truncate(test::databasePath().c_str(), 2048); }},
        DamageCase{"LastPageCutByOneByte", [] { cutEnd(1); }},
        DamageCase{"LastPageCutBy100Bytes", [] { cutEnd(100); }},
        DamageCase{"LastPageCutToOneByte", [] { cutEnd(4095); }},
        DamageCase{"WholeLastPageCut", [] { cutEnd(4096); }},
        DamageCase{"EmptiedFile", [] { test::writeFile(test::databasePath(), ""); }},
        DamageCase{"OneByteLeft", [] { test::writeFile(test::databasePath(), "S"); }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(StoreRecovery, DamagedDatabaseWithoutBackupStartsEmpty)
{
    ASSERT_EQ(0, test::storeInEarlierStart(makeList("d", 2, 2)));
    ASSERT_EQ(0, std::remove(test::backupPath().c_str()));
    test::writeFile(test::databasePath(), std::string(8192, 'z'));

    QlmDeviceProvider provider;
    std::list<DEVICE> read;
    EXPECT_FALSE(provider.getDeviceList(DLIST_KNOWN, read));
    const std::list<DEVICE> fresh = makeList("n", 1, 9);
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, fresh));
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameList(fresh, read));
}

TEST(StoreRecovery, DamagedBackupIsNeverRestored)
{
    ASSERT_EQ(0, test::storeInEarlierStart(makeList("d", 2, 2)));
    ASSERT_EQ(0, std::remove(test::databasePath().c_str()));
    test::writeFile(test::backupPath(), std::string(8192, 'q'));

    QlmDeviceProvider provider;
    EXPECT_TRUE(test::RawDb(test::databasePath()).value("PRAGMA quick_check") == "ok");
    std::list<DEVICE> read;
    EXPECT_FALSE(provider.getDeviceList(DLIST_KNOWN, read));
}

struct ForgetCase {
    const char* name;
    std::function<bool(QlmDeviceProvider&)> forget;
};

void PrintTo(const ForgetCase& value, std::ostream* out)
{
    *out << value.name;
}


class StoreForgottenDevice : public ::testing::TestWithParam<ForgetCase> {};

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads (this process's data directory), and a case's earlier starts of the
// daemon are forked from a process that has not opened it yet.
ZORV_ISOLATED_CASES("Forget/StoreForgottenDevice.*");

TEST_P(StoreForgottenDevice, NeverComesBackFromTheBackup)
{
    ASSERT_EQ(0, test::runInChild([] {
        QlmDeviceProvider provider;
        DEVICE device = makeDevice("secret", 4);
        if (!provider.setDeviceList(DLIST_KNOWN, {device})) {
            return 1;
        }
        return GetParam().forget(provider) ? 0 : 2;
    }));
    ASSERT_EQ(0, std::remove(test::databasePath().c_str()));

    QlmDeviceProvider provider;
    EXPECT_FALSE(provider.findDevice(DLIST_KNOWN, "secret"));
    EXPECT_EQ("", test::RawDb(test::databasePath())
                      .value("SELECT device_btlink_key FROM device"));
}

INSTANTIATE_TEST_SUITE_P(
    Forget, StoreForgottenDevice,
    ::testing::Values(
        ForgetCase{"EmptyList", [](QlmDeviceProvider& p) { return p.setDeviceList(DLIST_KNOWN, {}); }},
        ForgetCase{"Clear", [](QlmDeviceProvider& p) { return p.clearDeviceList(DLIST_KNOWN); }},
        ForgetCase{"Reset", [](QlmDeviceProvider& p) { return p.resetProvider(); }},
        ForgetCase{"Remove", [](QlmDeviceProvider& p) { return p.removeDevice(DLIST_KNOWN, "secret"); }}),
    [](const ::testing::TestParamInfo<ForgetCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarq
