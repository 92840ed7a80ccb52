// Tests of SchemaProvider.
#include "testsupport/LogMatchers.h"
#include "tarq/store/QlmDeviceProvider.h"
#include "tarq/store/QlmLibDeviceProvider.h"
#include "tarq/store/schema/QlmSchemaProvider.h"

#include "platform/plumex/LogCapture.h"
#include "tarq/store/tests/StoreTestSupport.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/TempDir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <ostream>
#include <cstring>
#include <map>

namespace tarq {
namespace {

using test::makeList;
using test::RawDb;

const std::map<std::string, std::string> kFreshVersions = {
    {"tarq_known_devices.db", "1"}, {"schema", "1"},         {"device", "2"},
    {"attribute", "1"},             {"session_state", "1"},  {"medium_state", "1"},
    {"disconnect_reason", "1"},     {"spp_inform", "1"},     {"support_update_counts", "1"},
    {"connected_update_counts", "1"}, {"force_last_connected_update_counts", "1"},
    {"data_confirmation", "1"},     {"last_used_navi", "1"},
};

std::map<std::string, std::string> recordedVersions()
{
    std::map<std::string, std::string> versions;
    for (const auto& row : RawDb(test::databasePath()).rows("SELECT name, version FROM schema")) {
        versions[row.at(0)] = row.at(1);
    }
    return versions;
}

// The database header's change counter (bytes 24 to 27, big-endian): every committed write
// transaction adds one.
unsigned long changeCounter()
{
    const std::string bytes = test::readWholeFile(test::databasePath());
    unsigned long counter = 0;
    for (std::size_t at = 24; at < 28 && at < bytes.size(); ++at) {
        counter = (counter << 8) | static_cast<unsigned char>(bytes[at]);
    }
    return counter;
}

// A bare schema provider over the store's database for the table and file operations.
class PlainTable : public QlmSchemaProvider {
public:
    bool addNewColumnsForMigration(const std::string&, int, std::vector<std::string>&,
                                   std::vector<std::string>&) override
    {
        return false;
    }
};

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads (this process's data directory), and a case's earlier starts of the
// daemon are forked from a process that has not opened it yet.
ZORV_ISOLATED_CASES("StoreSchemaProvider.*");

TEST(StoreSchemaProvider, FreshStartCreatesExactlyTheTablesWithTheirVersions)
{
    QlmDeviceProvider provider;
    RawDb raw(test::databasePath());
    EXPECT_EQ((std::vector<std::string>{"attribute", "connected_update_counts", "data_confirmation", "device",
                                        "disconnect_reason", "force_last_connected_update_counts",
                                        "last_used_navi", "medium_state", "schema", "session_state",
                                        "spp_inform", "sqlite_sequence", "support_update_counts"}),
              raw.tableNames());
    EXPECT_EQ(kFreshVersions, recordedVersions());
    EXPECT_EQ("13", raw.value("SELECT COUNT(*) FROM schema"));
    EXPECT_EQ("CREATE TABLE [device] ([seq_id] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
              "[device_list_type] TEXT, [device_btlink_key] TEXT, [device_type] TEXT, "
              "[device_skip_pnt_on_first_round] TEXT, [changed_time] TEXT)",
              raw.value("SELECT sql FROM sqlite_master WHERE name = 'device'"));
    EXPECT_EQ("CREATE TABLE [data_confirmation] ([seq_id] INTEGER, [data_confirmation_colume_id] TEXT, "
              "[data_confirmation_colume_value] TEXT)",
              raw.value("SELECT sql FROM sqlite_master WHERE name = 'data_confirmation'"));
    EXPECT_EQ(0600u, test::fileMode(test::databasePath()));
    // The whole schema is one commit, not one per table and version row.
    EXPECT_EQ(1u, changeCounter());
}

TEST(StoreSchemaProvider, SecondStartChangesNothing)
{
    ASSERT_EQ(0, test::storeInEarlierStart(makeList("d", 2, 1)));
    const auto before = RawDb(test::databasePath()).rows("SELECT * FROM schema ORDER BY name");
    const unsigned long commits = changeCounter();
    plumex::LogCapture capture;
    QlmDeviceProvider provider;
    EXPECT_EQ(before, RawDb(test::databasePath()).rows("SELECT * FROM schema ORDER BY name"));
    EXPECT_EQ(commits, changeCounter());
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("version was changed")));
    std::list<DEVICE> read;
    EXPECT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_EQ(2u, read.size());
}

class StoreDatabaseVersion : public ::testing::TestWithParam<const char*> {};

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads (this process's data directory), and a case's earlier starts of the
// daemon are forked from a process that has not opened it yet.
ZORV_ISOLATED_CASES("Versions/StoreDatabaseVersion.*");

TEST_P(StoreDatabaseVersion, OtherDatabaseVersionReplacesTheWholeDatabase)
{
    ASSERT_EQ(0, test::storeInEarlierStart(makeList("d", 2, 1)));
    ASSERT_TRUE(RawDb(test::databasePath())
                    .exec(std::string("UPDATE schema SET version = '") + GetParam() +
                          "' WHERE name = 'tarq_known_devices.db'"));
    plumex::LogCapture capture;
    QlmDeviceProvider provider;
    EXPECT_THAT(capture, zorv::test::Logged("DB Version was changed. - Current:1, Record:" + std::string(GetParam())));
    std::list<DEVICE> read;
    EXPECT_FALSE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_EQ(kFreshVersions, recordedVersions());
}

INSTANTIATE_TEST_SUITE_P(Versions, StoreDatabaseVersion, ::testing::Values("0", "2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("Version") + info.param;
                         });

TEST(StoreSchemaProvider, DatabaseWithoutItsVersionRowIsKept)
{
    ASSERT_EQ(0, test::storeInEarlierStart(makeList("d", 2, 1)));
    ASSERT_TRUE(RawDb(test::databasePath()).exec("DELETE FROM schema WHERE name = 'tarq_known_devices.db'"));
    QlmDeviceProvider provider;
    std::list<DEVICE> read;
    EXPECT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_EQ(2u, read.size());
}

TEST(StoreSchemaProvider, DeviceTableOfVersionOneGainsTheSkipColumn)
{
    const std::list<DEVICE> stored = makeList("d", 2, 1);
    ASSERT_EQ(0, test::storeInEarlierStart(stored));
    ASSERT_TRUE(RawDb(test::databasePath())
                    .exec("CREATE TABLE old_device AS SELECT seq_id, device_list_type, device_btlink_key, "
                          "device_type, changed_time FROM device; DROP TABLE device; "
                          "CREATE TABLE [device] ([seq_id] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                          "[device_list_type] TEXT, [device_btlink_key] TEXT, [device_type] TEXT, "
                          "[changed_time] TEXT); INSERT INTO device SELECT * FROM old_device; "
                          "DROP TABLE old_device; UPDATE schema SET version = '1' WHERE name = 'device';"));
    QlmDeviceProvider provider;
    RawDb raw(test::databasePath());
    EXPECT_EQ("2", raw.value("SELECT version FROM schema WHERE name = 'device'"));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"0"}, {"0"}}),
              raw.rows("SELECT device_skip_pnt_on_first_round FROM device"));
    EXPECT_EQ("", raw.value("SELECT name FROM sqlite_master WHERE name = 'device_new'"));
    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    ASSERT_EQ(2u, read.size());
    auto expected = stored.begin();
    for (const DEVICE& device : read) {
        EXPECT_EQ(0, device.mSkipPontiloOnFirstRound);
        EXPECT_EQ(0, std::memcmp(expected->mBtLinkKey, device.mBtLinkKey, DEVICE_LINK_KEY_SIZE));
        EXPECT_EQ(getAttributeText(*expected, ATTR_UNIQUE_ID), getAttributeText(device, ATTR_UNIQUE_ID));
        ++expected;
    }
}

TEST(StoreSchemaProvider, NewerTableVersionRebuildsTheTableEmpty)
{
    ASSERT_EQ(0, test::storeInEarlierStart(makeList("d", 2, 1)));
    ASSERT_TRUE(RawDb(test::databasePath()).exec("UPDATE schema SET version = '3' WHERE name = 'medium_state'"));
    QlmDeviceProvider provider;
    RawDb raw(test::databasePath());
    EXPECT_EQ("1", raw.value("SELECT version FROM schema WHERE name = 'medium_state'"));
    EXPECT_EQ("0", raw.value("SELECT COUNT(*) FROM medium_state"));
    EXPECT_NE("0", raw.value("SELECT COUNT(*) FROM session_state"));
}

TEST(StoreSchemaProvider, OlderTechnologyTableVersionKeepsItsRows)
{
    ASSERT_EQ(0, test::storeInEarlierStart(makeList("d", 2, 1)));
    const auto before = RawDb(test::databasePath()).rows("SELECT * FROM session_state");
    ASSERT_TRUE(RawDb(test::databasePath()).exec("UPDATE schema SET version = '0' WHERE name = 'session_state'"));
    plumex::LogCapture capture;
    QlmDeviceProvider provider;
    EXPECT_THAT(capture, zorv::test::Logged("unexpected version"));
    RawDb raw(test::databasePath());
    EXPECT_EQ("1", raw.value("SELECT version FROM schema WHERE name = 'session_state'"));
    EXPECT_EQ(before, raw.rows("SELECT * FROM session_state"));
}

TEST(StoreSchemaProvider, TableResetThatCannotCreateTheTableKeepsIt)
{
    QlmDeviceProvider provider;
    PlainTable table;
    RawDb raw(test::databasePath());
    ASSERT_TRUE(raw.exec("CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('1');"
                         "INSERT INTO schema VALUES ('t', '3', 'then');"));
    table.resetTableVersion("t", "(unfinished", 1);
    EXPECT_EQ("CREATE TABLE t (a TEXT)", raw.value("SELECT sql FROM sqlite_master WHERE name = 't'"));
    EXPECT_EQ("1", raw.value("SELECT COUNT(*) FROM t"));
    EXPECT_EQ("3", raw.value("SELECT version FROM schema WHERE name = 't'"));

    table.resetTableVersion("t", "([a] TEXT, [b] TEXT)", 1);
    EXPECT_EQ("CREATE TABLE [t] ([a] TEXT, [b] TEXT)",
              raw.value("SELECT sql FROM sqlite_master WHERE name = 't'"));
    EXPECT_EQ("0", raw.value("SELECT COUNT(*) FROM t"));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"1"}}),
              raw.rows("SELECT version FROM schema WHERE name = 't'"));
}

TEST(StoreSchemaProvider, TableWithoutVersionRowIsNotChecked)
{
    ASSERT_EQ(0, test::storeInEarlierStart(makeList("d", 1, 1)));
    ASSERT_TRUE(RawDb(test::databasePath()).exec("DELETE FROM schema WHERE name = 'attribute'"));
    QlmDeviceProvider provider;
    EXPECT_EQ("", RawDb(test::databasePath()).value("SELECT version FROM schema WHERE name = 'attribute'"));
    EXPECT_TRUE(provider.findDevice(DLIST_KNOWN, "d0"));
}

TEST(StoreSchemaProvider, RebuildKeepsTheOldTableWhenTheCopyFails)
{
    QlmDeviceProvider provider;
    PlainTable table;
    RawDb raw(test::databasePath());
    ASSERT_TRUE(raw.exec("CREATE TABLE t (a TEXT, b TEXT); INSERT INTO t VALUES ('1','x'), ('2','y');"));
    // The new list has fewer columns, so copying the rows by position fails.
    EXPECT_EQ(1, table.changeTable("t", "([a] TEXT)", true));
    EXPECT_EQ("2", raw.value("SELECT COUNT(*) FROM t"));
    EXPECT_EQ("CREATE TABLE t (a TEXT, b TEXT)", raw.value("SELECT sql FROM sqlite_master WHERE name = 't'"));
    EXPECT_EQ("", raw.value("SELECT name FROM sqlite_master WHERE name = 't_new'"));
}

// A table class whose change from version 1 adds the column "c", which the existing rows
// receive as "new".
class GrowingTable : public QlmSchemaProvider {
public:
    bool addNewColumnsForMigration(const std::string& table, int fromVersion,
                                   std::vector<std::string>& columns,
                                   std::vector<std::string>& values) override
    {
        if (fromVersion != 1 || addColumn(table, "c") != 0) {
            return false;
        }
        columns.emplace_back("c");
        values.emplace_back("new");
        return true;
    }
};

struct VersionChangeCase {
    const char* name;
    const char* table;    // the table as recorded at version 1, with one row
    const char* newList;  // the column list of version 2
    bool changed;
};

void PrintTo(const VersionChangeCase& value, std::ostream* out)
{
    *out << value.name;
}

class StoreVersionChange : public ::testing::TestWithParam<VersionChangeCase> {};

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads (this process's data directory), and a case's earlier starts of the
// daemon are forked from a process that has not opened it yet.
ZORV_ISOLATED_CASES("Changes/StoreVersionChange.*");

TEST_P(StoreVersionChange, StandsOrFallsWhole)
{
    QlmDeviceProvider provider;
    GrowingTable table;
    RawDb raw(test::databasePath());
    ASSERT_TRUE(raw.exec(std::string(GetParam().table) +
                         "; INSERT INTO t (a, b) VALUES ('1', 'x');"
                         "INSERT INTO schema VALUES ('t', '1', 'then');"));
    const std::string oldSql = raw.value("SELECT sql FROM sqlite_master WHERE name = 't'");
    const auto oldRows = raw.rows("SELECT * FROM t");

    table.changeTableVersion("t", GetParam().newList, 1, 2);

    EXPECT_EQ("", raw.value("SELECT name FROM sqlite_master WHERE name = 't_new'"));
    if (GetParam().changed) {
        EXPECT_EQ("2", raw.value("SELECT version FROM schema WHERE name = 't'"));
        EXPECT_EQ((std::vector<std::vector<std::string>>{{"1", "x", "new"}}),
                  raw.rows("SELECT a, b, c FROM t"));
        EXPECT_NE("NULL", raw.value("SELECT changed_time FROM t"));
        return;
    }
    EXPECT_EQ("1", raw.value("SELECT version FROM schema WHERE name = 't'"));
    EXPECT_EQ(oldSql, raw.value("SELECT sql FROM sqlite_master WHERE name = 't'"));
    EXPECT_EQ(oldRows, raw.rows("SELECT * FROM t"));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StoreVersionChange,
    ::testing::Values(
        // The new list lacks b: copying the rows fails after c was added.
        VersionChangeCase{"CopyFails", "CREATE TABLE t (a TEXT, b TEXT)", "([a] TEXT, [c] TEXT)", false},
        // Without a time column the added column cannot receive its value.
        VersionChangeCase{"AddedValuesNotWritten", "CREATE TABLE t (a TEXT, b TEXT)",
                          "([a] TEXT, [b] TEXT, [c] TEXT)", false},
        VersionChangeCase{"Fits", "CREATE TABLE t (a TEXT, b TEXT, changed_time TEXT)",
                          "([a] TEXT, [b] TEXT, [c] TEXT, [changed_time] TEXT)", true}),
    [](const ::testing::TestParamInfo<VersionChangeCase>& info) { return std::string(info.param.name); });

TEST(StoreSchemaProvider, RebuildDropsAStaleNewTableFirst)
{
    QlmDeviceProvider provider;
    PlainTable table;
    RawDb raw(test::databasePath());
    ASSERT_TRUE(raw.exec("CREATE TABLE t (a TEXT, b TEXT); INSERT INTO t VALUES ('1','x'), ('2','y');"
                         "CREATE TABLE t_new (a TEXT, b TEXT, c TEXT); INSERT INTO t_new VALUES ('9','9','9');"));
    EXPECT_EQ(0, table.changeTable("t", "([a] TEXT, [b] TEXT)", true));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"1", "x"}, {"2", "y"}}), raw.rows("SELECT * FROM t"));
    EXPECT_EQ("", raw.value("SELECT name FROM sqlite_master WHERE name = 't_new'"));

    EXPECT_EQ(0, table.changeTable("t", "([a] TEXT, [b] TEXT)", false));
    EXPECT_EQ("0", raw.value("SELECT COUNT(*) FROM t"));
}

TEST(StoreSchemaProvider, TableStatementsReportTheirOutcome)
{
    QlmDeviceProvider provider;
    PlainTable table;
    plumex::LogCapture capture;
    EXPECT_EQ(PROVIDER_RESULT_EXIST, table.createTable("schema", kSchemaTableSchema));
    EXPECT_EQ(PROVIDER_RESULT_OK, table.createTable("fresh", "([a] TEXT)"));
    EXPECT_THAT(capture, zorv::test::Logged("_table:fresh is not exist. _schema:([a] TEXT)"));
    EXPECT_EQ(0, table.addColumn("fresh", "b"));
    EXPECT_EQ(1, table.addColumn("fresh", "b"));
    EXPECT_EQ(0, table.removeTable("never_there"));
    EXPECT_EQ(1, table.renameColumm("fresh", "a", "c"));
    EXPECT_EQ("CREATE TABLE [fresh] ([a] TEXT, b TEXT)",
              RawDb(test::databasePath()).value("SELECT sql FROM sqlite_master WHERE name = 'fresh'"));
}

struct DebugCase {
    const char* name;
    const char* setup;
    bool expected;
};

void PrintTo(const DebugCase& value, std::ostream* out)
{
    *out << value.name;
}


class StoreDebugSwitch : public ::testing::TestWithParam<DebugCase> {};

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads (this process's data directory), and a case's earlier starts of the
// daemon are forked from a process that has not opened it yet.
ZORV_ISOLATED_CASES("Tables/StoreDebugSwitch.*");

TEST_P(StoreDebugSwitch, IsReadOnceFromTheTarqTable)
{
    ASSERT_EQ(0, test::runInChild([] { QlmDeviceProvider provider; return 0; }));
    ASSERT_TRUE(RawDb(test::databasePath()).exec(GetParam().setup));
    QlmDeviceProvider provider;
    PlainTable table;
    EXPECT_EQ(GetParam().expected, table.isDebug());
    ASSERT_TRUE(RawDb(test::databasePath()).exec("DROP TABLE IF EXISTS tarq"));
    EXPECT_EQ(GetParam().expected, table.isDebug());
}

INSTANTIATE_TEST_SUITE_P(
    Tables, StoreDebugSwitch,
    ::testing::Values(
        DebugCase{"NoTable", "SELECT 1", true},
        DebugCase{"Off", "CREATE TABLE tarq (debug_enable TEXT); INSERT INTO tarq VALUES ('0')", false},
        DebugCase{"On", "CREATE TABLE tarq (debug_enable TEXT); INSERT INTO tarq VALUES ('1')", true},
        DebugCase{"NoColumn", "CREATE TABLE tarq (other TEXT); INSERT INTO tarq VALUES ('0')", true}),
    [](const ::testing::TestParamInfo<DebugCase>& info) { return std::string(info.param.name); });

TEST(StoreSchemaFiles, HelpersWorkOnPlainFiles)
{
    zorv::test::TempDir dir;
    PlainTable table;
    plumex::LogCapture capture;
    std::string content(20000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>(i * 7);
    }
    test::writeFile(dir.file("source"), content);
    EXPECT_EQ(20000, table.sizeFile(dir.file("source")));
    EXPECT_EQ(0, table.sizeFile(dir.file("missing")));
    EXPECT_FALSE(table.existFile(dir.file("missing")));
    EXPECT_FALSE(table.copyFile(dir.file("source"), dir.file("source")));
    ASSERT_TRUE(table.copyFile(dir.file("source"), dir.file("copy")));
    EXPECT_EQ(content, test::readWholeFile(dir.file("copy")));
    EXPECT_EQ(0600u, test::fileMode(dir.file("copy")));
    EXPECT_FALSE(table.existFile(dir.file("copy.tmp")));
    EXPECT_FALSE(table.copyFile(dir.file("missing"), dir.file("copy")));
    EXPECT_EQ(content, test::readWholeFile(dir.file("copy")));

    test::writeFile(dir.file("short"), "abc");
    char buffer[4] = {'w', 'x', 'y', 'z'};
    EXPECT_TRUE(table.readFile(dir.file("short"), 4, buffer));
    EXPECT_THAT(capture, zorv::test::Logged("size is different. Expected _size:4, Read size:3"));
    EXPECT_EQ('z', buffer[3]);
    EXPECT_FALSE(table.readFile(dir.file("short"), 4, nullptr));
    EXPECT_FALSE(table.readFile(dir.file("missing"), 4, buffer));
    EXPECT_TRUE(table.removeFile(dir.file("short")));
    EXPECT_FALSE(table.removeFile(dir.file("short")));
}

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads (this process's data directory), and a case's earlier starts of the
// daemon are forked from a process that has not opened it yet.
ZORV_ISOLATED_CASES("StoreSchemaState.*");

TEST(StoreSchemaState, RecoveryLooksOnceUntilABackupIsMade)
{
    ASSERT_EQ(0, test::storeInEarlierStart(makeList("d", 2, 3)));
    ASSERT_EQ(0, std::remove(test::databasePath().c_str()));
    PlainTable schema;
    {
        plumex::LogCapture capture;
        schema.checkDatabaseRecovery();
        EXPECT_THAT(capture, zorv::test::Logged("DB RECOVERY!!! from:" + test::backupPath()));
    }
    EXPECT_EQ("2", RawDb(test::databasePath()).value("SELECT COUNT(*) FROM device"));

    ASSERT_EQ(0, std::remove(test::databasePath().c_str()));
    {
        plumex::LogCapture capture;
        schema.checkDatabaseRecovery();
        EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("DB RECOVERY!!!")));
    }
    EXPECT_FALSE(test::fileExists(test::databasePath()));

    // A fresh backup makes the next check look again.
    ASSERT_EQ(0, test::storeInEarlierStart(makeList("e", 3, 4)));
    ASSERT_TRUE(schema.doBackup());
    ASSERT_EQ(0, std::remove(test::databasePath().c_str()));
    schema.checkDatabaseRecovery();
    EXPECT_EQ("3", RawDb(test::databasePath()).value("SELECT COUNT(*) FROM device"));
}

TEST(StoreSchemaState, VersionOfANameWithoutRowIsUnknown)
{
    QlmDeviceProvider provider;
    PlainTable schema;
    plumex::LogCapture capture;
    int version = 7;
    EXPECT_EQ(1, schema.getSchemaVersion("never_recorded", version));
    EXPECT_EQ(-1, version);
    EXPECT_THAT(capture, zorv::test::Logged("@@@ WARN. cursor->size() is zero."));
    EXPECT_EQ(0, schema.getSchemaVersion("device", version));
    EXPECT_EQ(2, version);
}

TEST(StoreSchemaState, DebugSwitchIsReadOnceTheDatabaseIsOpen)
{
    PlainTable schema;
    EXPECT_FALSE(schema.isDebug());
    QlmDeviceProvider provider;
    EXPECT_TRUE(schema.isDebug());
}

TEST(StoreSchemaState, ResetThatCannotRemoveTheFileLeavesTheStoreClosed)
{
    QlmDeviceProvider provider;
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, makeList("d", 2, 3)));
    // A path that remove() refuses whoever runs the test: a directory that is not empty.
    const std::string kept = test::databasePath() + ".kept";
    ASSERT_EQ(0, std::rename(test::databasePath().c_str(), kept.c_str()));
    ASSERT_EQ(0, ::mkdir(test::databasePath().c_str(), 0700));
    test::writeFile(test::databasePath() + "/occupied", "x");

    PlainTable schema;
    plumex::LogCapture capture;
    EXPECT_FALSE(schema.resetProvider(DeleteOptions().InTransaction()));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. can not remove db file due to "));
    EXPECT_FALSE(schema.isAvailableSchema());
    std::list<DEVICE> read;
    EXPECT_FALSE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(test::fileExists(test::databasePath() + "/occupied"));
    // The database was to be dropped: its copy is gone, so no recovery brings it back.
    EXPECT_FALSE(test::fileExists(test::backupPath()));
}

} // namespace
} // namespace tarq
