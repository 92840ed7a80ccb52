// Tests of Migration.
#include "testsupport/LogMatchers.h"
#include "tarq/store/QlmDeviceProvider.h"
#include "tarq/store/QlmLibDeviceProvider.h"
#include "tarq/store/provider/QlmDeviceProviderImpl.h"

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/store/tests/StoreTestSupport.h"
#include "testsupport/IsolatedCases.h"

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarq {
namespace {

using test::makeDevice;
using test::makeList;
using test::sameList;

constexpr std::size_t kSlots = 10;

// The ten-slot known-devices file with the given devices in the given slots.
std::string knownDevicesFile(const std::vector<std::pair<std::size_t, DEVICE>>& devices)
{
    std::string bytes(kSlots * sizeof(DEVICE), '\0');
    for (const auto& slot : devices) {
        std::memcpy(&bytes[slot.first * sizeof(DEVICE)], &slot.second, sizeof(DEVICE));
    }
    return bytes;
}

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads (this process's data directory), and a case's earlier starts of the
// daemon are forked from a process that has not opened it yet.
ZORV_ISOLATED_CASES("StoreMigration.*");

TEST(StoreMigration, CurrentVersionFileMovesTheFileDevicesIntoTheDatabase)
{
    const DEVICE a = makeDevice("slot0", 1);
    const DEVICE b = makeDevice("slot1", 2);
    const DEVICE c = makeDevice("slot4", 3);
    const std::string file = knownDevicesFile({{0, a}, {1, b}, {4, c}});
    test::writeFile(QlmConfig::mKNOWN_DEVICES_PATH, file);
    test::writeFile(QlmConfig::mVERSION_PATH, "0022");

    {
        QlmDeviceProvider provider;
        std::list<DEVICE> read;
        ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
        EXPECT_TRUE(sameList({a, b, c}, read));
        EXPECT_FALSE(test::fileExists(QlmConfig::mVERSION_PATH));
        EXPECT_EQ(file, test::readWholeFile(QlmConfig::mKNOWN_DEVICES_PATH));
        // Read again in the same run: the database now answers, with the same devices.
        ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
        EXPECT_TRUE(sameList({a, b, c}, read));
    }
    EXPECT_EQ("3", test::RawDb(test::databasePath()).value("SELECT COUNT(*) FROM device"));
}

enum class KnownFile { None, WithDevice, Empty, Unreadable };

// A stored list and a file store that must not replace it.
struct KeptListCase {
    const char* name;
    const char* version; // content of the version file; null: no version file
    KnownFile knownFile;
    bool versionFileRemains;
};

void PrintTo(const KeptListCase& value, std::ostream* out)
{
    *out << value.name;
}

class StoreKeptList : public ::testing::TestWithParam<KeptListCase> {};

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads (this process's data directory), and a case's earlier starts of the
// daemon are forked from a process that has not opened it yet.
ZORV_ISOLATED_CASES("FileStore/StoreKeptList.*");

TEST_P(StoreKeptList, DatabaseAnswersTheKnownListRead)
{
    const std::list<DEVICE> stored = makeList("db", 2, 5);
    ASSERT_EQ(0, test::storeInEarlierStart(stored));
    switch (GetParam().knownFile) {
    case KnownFile::None:
        break;
    case KnownFile::WithDevice:
        test::writeFile(QlmConfig::mKNOWN_DEVICES_PATH, knownDevicesFile({{0, makeDevice("file", 1)}}));
        break;
    case KnownFile::Empty:
        test::writeFile(QlmConfig::mKNOWN_DEVICES_PATH, knownDevicesFile({}));
        break;
    case KnownFile::Unreadable:
        ASSERT_EQ(0, ::mkdir(QlmConfig::mKNOWN_DEVICES_PATH.c_str(), 0700));
        break;
    }
    if (GetParam().version != nullptr) {
        test::writeFile(QlmConfig::mVERSION_PATH, GetParam().version);
    }
    plumex::LogCapture capture;
    QlmDeviceProvider provider;
    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameList(stored, read));
    EXPECT_EQ(GetParam().versionFileRemains, test::fileExists(QlmConfig::mVERSION_PATH));
    if (GetParam().version != nullptr && std::string(GetParam().version) != "0022") {
        EXPECT_THAT(capture, zorv::test::Logged("MIGRATION! code ver.:0022, isNeedMigration:0"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    FileStore, StoreKeptList,
    ::testing::Values(KeptListCase{"OtherVersion", "0021", KnownFile::WithDevice, false},
                      KeptListCase{"ShortVersionFile", "00", KnownFile::WithDevice, false},
                      KeptListCase{"VersionWithoutKnownDevicesFile", "0022", KnownFile::None, false},
                      KeptListCase{"KnownDevicesFileWithoutVersion", nullptr, KnownFile::WithDevice, false},
                      KeptListCase{"FileWithoutDevice", "0022", KnownFile::Empty, false},
                      KeptListCase{"UnreadableFile", "0022", KnownFile::Unreadable, true}),
    [](const ::testing::TestParamInfo<KeptListCase>& info) { return std::string(info.param.name); });

TEST(StoreMigration, VersionCheckRemovesTheFileItRead)
{
    QlmDeviceProviderImpl impl(false);
    const std::string other = QlmConfig::mQLM_PATH + "other.version";
    for (const char* version : {"0021", "00"}) {
        test::writeFile(other, version);
        test::writeFile(QlmConfig::mVERSION_PATH, "0022");
        EXPECT_FALSE(impl.checkMigrationOfQlmVersion(other)) << version;
        EXPECT_FALSE(test::fileExists(other)) << version;
        EXPECT_EQ("0022", test::readWholeFile(QlmConfig::mVERSION_PATH)) << version;
    }
}

TEST(StoreMigration, EmptyFileOverAnEmptyStoreReadsAsAnEmptyList)
{
    test::writeFile(QlmConfig::mKNOWN_DEVICES_PATH, knownDevicesFile({}));
    test::writeFile(QlmConfig::mVERSION_PATH, "0022");
    QlmDeviceProvider provider;
    std::list<DEVICE> read;
    EXPECT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(read.empty());
    EXPECT_FALSE(test::fileExists(QlmConfig::mVERSION_PATH));
}

TEST(StoreMigration, VersionFileStaysUntilTheMigratedListIsCommitted)
{
    const std::list<DEVICE> stored = makeList("db", 2, 5);
    ASSERT_EQ(0, test::storeInEarlierStart(stored));
    ASSERT_TRUE(test::refuseAttributeText("poison"));
    DEVICE refused = makeDevice("file", 1);
    setAttributeText(refused, ATTR_DEVICE_NAME, "poison");
    test::writeFile(QlmConfig::mKNOWN_DEVICES_PATH, knownDevicesFile({{0, refused}}));
    test::writeFile(QlmConfig::mVERSION_PATH, "0022");
    {
        QlmDeviceProvider provider;
        std::list<DEVICE> read;
        EXPECT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
        EXPECT_TRUE(sameList({refused}, read));
        EXPECT_TRUE(test::fileExists(QlmConfig::mVERSION_PATH));
    }
    EXPECT_EQ("2", test::RawDb(test::databasePath()).value("SELECT COUNT(*) FROM device"));
}

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads (this process's data directory), and a case's earlier starts of the
// daemon are forked from a process that has not opened it yet.
ZORV_ISOLATED_CASES("StoreReadOnlyProvider.*");

TEST(StoreReadOnlyProvider, ReadsTheStoreWithoutMigratingOrChangingIt)
{
    const std::list<DEVICE> stored = makeList("db", 3, 5);
    ASSERT_EQ(0, test::storeInEarlierStart(stored));
    test::writeFile(QlmConfig::mKNOWN_DEVICES_PATH, knownDevicesFile({{0, makeDevice("file", 1)}}));
    test::writeFile(QlmConfig::mVERSION_PATH, "0022");
    const std::string before = test::readWholeFile(test::databasePath());

    QlmLibDeviceProvider reader;
    std::list<DEVICE> read;
    ASSERT_TRUE(reader.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameList(stored, read));
    EXPECT_TRUE(reader.findDevice(DLIST_KNOWN, "db1"));
    DEVICE found{};
    EXPECT_TRUE(reader.findDevice(DLIST_KNOWN, "db2", found));
    EXPECT_TRUE(test::sameBytes(stored.back(), found));
    EXPECT_TRUE(test::fileExists(QlmConfig::mVERSION_PATH));
    EXPECT_EQ(before, test::readWholeFile(test::databasePath()));
}

TEST(StoreReadOnlyProvider, ReadsAWholeListWhileTheDaemonWritesAnother)
{
    const std::list<DEVICE> first = makeList("first-", 4, 1);
    const std::list<DEVICE> second = makeList("second-", 4, 60);
    ASSERT_EQ(0, test::storeInEarlierStart(first));
    // The daemon in another process replaces the list again and again.
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        QlmDeviceProvider provider;
        for (unsigned long i = 0;; ++i) {
            provider.setDeviceList(DLIST_KNOWN, i % 2 == 0 ? second : first);
            // The daemon writes on events: between two writes a waiting reader gets the file's
            // lock. A writer that never lets go starves the reader's busy wait on a slow machine.
            ::usleep(2000);
        }
    }
    QlmLibDeviceProvider reader;
    int torn = 0;
    int failed = 0;
    for (int round = 0; round < 150; ++round) {
        std::list<DEVICE> read;
        if (!reader.getDeviceList(DLIST_KNOWN, read)) {
            ++failed;
        } else if (!sameList(first, read) && !sameList(second, read)) {
            ++torn;
        }
        DEVICE found;
        std::memset(&found, 0, sizeof found);
        if (reader.findDevice(DLIST_KNOWN, "first-2", found) &&
            !test::sameBytes(*std::next(first.begin(), 2), found)) {
            ++torn;
        }
    }
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(0, torn);
    EXPECT_EQ(0, failed);
}

TEST(StoreReadOnlyProvider, MissingDatabaseIsNotCreated)
{
    plumex::LogCapture capture;
    QlmLibDeviceProvider reader;
    std::list<DEVICE> read;
    EXPECT_FALSE(reader.getDeviceList(DLIST_KNOWN, read));
    EXPECT_FALSE(test::fileExists(test::databasePath()));
    EXPECT_THAT(capture, zorv::test::Logged("Failed openDatabase()"));
}

TEST(StoreReadOnlyProvider, OldTableVersionsAreLeftAsTheyAre)
{
    ASSERT_EQ(0, test::storeInEarlierStart(makeList("db", 1, 5)));
    ASSERT_TRUE(test::RawDb(test::databasePath())
                    .exec("UPDATE schema SET version = '3' WHERE name = 'medium_state'"));
    QlmLibDeviceProvider reader;
    EXPECT_EQ("3", test::RawDb(test::databasePath())
                       .value("SELECT version FROM schema WHERE name = 'medium_state'"));
    EXPECT_TRUE(reader.findDevice(DLIST_KNOWN, "db0"));
}

} // namespace
} // namespace tarq
