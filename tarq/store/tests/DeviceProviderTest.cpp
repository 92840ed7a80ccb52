// Tests of DeviceProvider.
#include "testsupport/LogMatchers.h"
#include "tarq/store/QlmDeviceProvider.h"

#include "platform/plumex/LogCapture.h"
#include "tarq/store/tests/StoreTestSupport.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/ScopedSetting.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace tarq {
namespace {

using test::makeDevice;
using test::makeList;
using test::RawDb;
using test::sameBytes;
using test::sameList;

// Reads the seq_ids through a connection of its own, past the provider, and returns them as text
// sorted by the column's value. The tests use it to see how devices were numbered, which the
// provider's read calls do not show.
std::vector<std::string> seqIds()
{
    std::vector<std::string> ids;
    for (const auto& row : RawDb(test::databasePath()).rows("SELECT seq_id FROM device ORDER BY seq_id")) {
        ids.push_back(row.front());
    }
    return ids;
}

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads (this process's data directory), and a case's earlier starts of the
// daemon are forked from a process that has not opened it yet.
ZORV_ISOLATED_CASES("StoreDeviceProvider.*");

// Writes a list over a shorter stored one, so a single write has to clear the two old devices and
// add three new ones.
TEST(StoreDeviceProvider, WrittenListReloadsByteIdenticalInOrder)
{
    QlmDeviceProvider provider;
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, makeList("old-", 2, 50)));
    const std::list<DEVICE> written = makeList("dev-", 3, 1);
    // Created after the first write, so the lines matched below belong to the replacing write:
    // counts:2 is the size of the old list and seqId:3 is the last of the three new devices.
    plumex::LogCapture capture;
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, written));
    EXPECT_THAT(capture, zorv::test::Logged("[LIST_PROVIDER_IMPL][clearDeviceList] _listType:0, _transaction:0"));
    EXPECT_THAT(capture, zorv::test::Logged("[LIST_PROVIDER_IMPL][clearDeviceList] ==> Cleared: counts:2"));
    EXPECT_THAT(capture, zorv::test::Logged("[LIST_PROVIDER_IMPL][setDeviceList] ==> Added: seqId:3, result:1"));

    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameList(written, read));
    // The new devices are numbered from 1 although two devices were stored before them, so a
    // replacing write does not carry on the old numbering.
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), seqIds());
}

TEST(StoreDeviceProvider, RecordWithoutAUsableIdIsLeftOutAndTheOthersKeepTheirOwnRows)
{
    QlmDeviceProvider provider;
    const std::list<DEVICE> written = makeList("dev-", 3, 1);
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, written));
    // Changes the device row alone. The other tables keep the second device's rows under seq_id 2,
    // so a read that paired rows by position instead of by seq_id would give the third device the
    // second one's contents.
    ASSERT_TRUE(RawDb(test::databasePath()).exec("UPDATE device SET seq_id = -1 WHERE seq_id = 2 ;"));

    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    // The read still succeeds with two of the three devices: a row with an unusable seq_id is
    // skipped and does not fail the list.
    const std::list<DEVICE> expected = {written.front(), written.back()};
    EXPECT_TRUE(sameList(expected, read));
}

TEST(StoreDeviceProvider, StoredTextsFollowTheStoredFormat)
{
    QlmDeviceProvider provider;
    DEVICE device = makeDevice("format", 0);
    for (std::size_t i = 0; i < DEVICE_LINK_KEY_SIZE; ++i) {
        // Gives the bytes 255, 1, 2 up to 15. The leading 255 would appear as -1 in the stored
        // text if the bytes were formatted as signed.
        device.mBtLinkKey[i] = static_cast<uint8_t>(i == 0 ? 255 : i);
    }
    // All 32 bits set: the store writes this as the signed text -1, and the read below must turn
    // it back into the same unsigned value.
    device.mDeviceType = static_cast<uint32_t>(-1);
    // The state at index TECH_MAX does not survive storage: 9 goes in here and 0 is expected back
    // below.
    device.mSessionState[TECH_MAX] = 9;
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, {device}));

    RawDb raw(test::databasePath());
    EXPECT_EQ("255,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", raw.value("SELECT device_btlink_key FROM device"));
    EXPECT_EQ("-1", raw.value("SELECT device_type FROM device"));
    EXPECT_EQ("0", raw.value("SELECT device_list_type FROM device"));
    // Cells other than seq_id hold text, so the id is quoted. In SQLite a text value does not
    // equal an integer unless column affinity converts one of them.
    EXPECT_EQ("format", raw.value("SELECT attr_value FROM attribute WHERE attr_id = '18'"));
    EXPECT_EQ("", raw.value("SELECT tech_state FROM session_state WHERE tech_id = '30'"));

    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_EQ(static_cast<uint32_t>(-1), read.front().mDeviceType);
    EXPECT_EQ(0, read.front().mSessionState[TECH_MAX]);
}

// Every write path stores seq_id as an integer and every other cell as text, whatever the
// cell holds: readers of the file (a store of an earlier or later build, the tools that read
// it) compare and parse them as such.
TEST(StoreDeviceProvider, EveryWriteStoresSeqIdsAsIntegersAndOtherCellsAsText)
{
    // One write path of the provider, with the name that failure messages print for it.
    struct Case {
        const char* name;
        std::function<bool(QlmDeviceProvider&)> write;
    };
    // Has the id of the second device that makeList("dev-", 3, 1) creates, so the update case
    // below finds a device to change.
    DEVICE changed = makeDevice("dev-1", 9);
    changed.mSessionState[TECH_MAX - 1] = 200;
    // The order matters, because the cases run one after another on the same database: the update
    // needs the dev-1 that the first case stored. Each check therefore also covers the rows left
    // by the cases before it.
    const std::vector<Case> cases = {
        {"a list", [](QlmDeviceProvider& p) { return p.setDeviceList(DLIST_KNOWN, makeList("dev-", 3, 1)); }},
        {"a device added", [](QlmDeviceProvider& p) { return p.addDevice(DLIST_KNOWN, makeDevice("added", 4)); }},
        {"a device updated", [&changed](QlmDeviceProvider& p) { return p.updateDevice(DLIST_KNOWN, changed); }},
    };
    QlmDeviceProvider provider;
    RawDb raw(test::databasePath());
    for (const Case& c : cases) {
        ASSERT_TRUE(c.write(provider)) << c.name;
        for (const std::string& table : raw.tableNames()) {
            // sqlite_sequence is SQLite's own record of AUTOINCREMENT counters, and schema holds
            // the version of each table. Neither holds device data, so the rule on cell types does
            // not apply to them.
            if (table == "sqlite_sequence" || table == "schema") {
                continue;
            }
            // Without rows the typeof query below returns nothing and would fail as a type
            // mismatch. This check reports the real cause, and it also requires the devices to
            // have rows in each of the data tables.
            ASSERT_NE("0", raw.value("SELECT COUNT(*) FROM " + table)) << c.name << " " << table;
            for (const auto& column : raw.rows("SELECT name FROM pragma_table_info('" + table + "')")) {
                const std::string& name = column.front();
                // typeof gives the storage class of each cell, not the declared type of the
                // column. DISTINCT folds equal answers into one row, so a single cell of another
                // class, a NULL included, adds a second row and breaks the comparison.
                const auto types = raw.rows("SELECT DISTINCT typeof(" + name + ") FROM " + table);
                const std::vector<std::vector<std::string>> expected = {{name == "seq_id" ? "integer" : "text"}};
                EXPECT_EQ(expected, types) << c.name << " " << table << "." << name;
            }
        }
    }
}

// Puts SQL fragments in both the names and the ids, so the text passes through the write, the list
// read and the lookup by id. Text spliced into a statement would break it or change what it does.
TEST(StoreDeviceProvider, NamesHoldingSqlRoundTripUnchanged)
{
    const std::vector<std::string> names = {
        "Bob's phone",
        "'); DELETE FROM device; --",
        "Robert\"); DROP TABLE attribute;--",
        "DATETIME('now','localtime')",
        "x' OR '1'='1",
    };
    QlmDeviceProvider provider;
    std::list<DEVICE> written;
    int seed = 0;
    for (const std::string& name : names) {
        // The suffix keeps each id different from the bare name, which the last lookup of this
        // test relies on. The rising seed gives the devices different contents, so a mix-up
        // between them shows.
        DEVICE device = makeDevice(name + "#id", seed++);
        setAttributeText(device, ATTR_DEVICE_NAME, name);
        setAttributeText(device, ATTR_BT_FRIENDLY_NAME, name);
        written.push_back(device);
    }
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, written));

    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameList(written, read));
    for (const DEVICE& device : written) {
        const std::string id = getAttributeText(device, ATTR_UNIQUE_ID);
        DEVICE found;
        // Zeroed because the result is compared byte by byte: any byte the lookup does not fill
        // would otherwise hold whatever was on the stack.
        std::memset(&found, 0, sizeof found);
        EXPECT_TRUE(provider.findDevice(DLIST_KNOWN, id, found)) << id;
        EXPECT_TRUE(sameBytes(device, found)) << id;
    }
    // Spliced between quotes, this text would make the condition true for every row. It is also
    // stored as the name of the last device, whose id ends in #id, so a lookup that matched names
    // as well as ids would wrongly succeed.
    EXPECT_FALSE(provider.findDevice(DLIST_KNOWN, "x' OR '1'='1"));
}

TEST(StoreDeviceProvider, EmptyListEmptiesTheStoreAndReadsBackFalse)
{
    plumex::LogCapture capture;
    QlmDeviceProvider provider;
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, makeList("d", 2, 3)));
    // Writing an empty list counts as success, while reading the empty store back returns false.
    // Callers cannot take the false from the read as proof that something failed.
    EXPECT_TRUE(provider.setDeviceList(DLIST_KNOWN, {}));
    // Filled beforehand to show that getDeviceList empties the caller's list even when it returns
    // false.
    std::list<DEVICE> read = makeList("stale", 1, 0);
    EXPECT_FALSE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(read.empty());
    EXPECT_THAT(capture, zorv::test::Logged("Can not print log. device due to list size zero."));
    EXPECT_EQ("0", RawDb(test::databasePath()).value("SELECT COUNT(*) FROM attribute"));
    // Clearing a list that is already empty is a success too.
    EXPECT_TRUE(provider.clearDeviceList(DLIST_KNOWN));
}

TEST(StoreDeviceProvider, FailedDeviceRollsTheWholeWriteBack)
{
    QlmDeviceProvider provider;
    const std::list<DEVICE> old = makeList("old-", 2, 10);
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, old));
    // A real statement failure in the middle of the list: the store refuses one attribute.
    ASSERT_TRUE(test::refuseAttributeText("poison"));
    std::list<DEVICE> fresh = makeList("new-", 3, 20);
    // Refuses the second of three devices. By then the old list has been cleared and new-0 added
    // inside the transaction, so the rollback has to undo both.
    setAttributeText(*std::next(fresh.begin()), ATTR_DEVICE_NAME, "poison");

    EXPECT_FALSE(provider.setDeviceList(DLIST_KNOWN, fresh));
    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameList(old, read));
    // No transaction is left open: the next write goes through.
    fresh.pop_back();
    // With the third device already dropped, this removes the refused second one. That leaves
    // new-0 alone, a list the store accepts although the refusal is still in force.
    fresh.erase(std::next(fresh.begin()));
    EXPECT_TRUE(provider.setDeviceList(DLIST_KNOWN, fresh));
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameList(fresh, read));
}

TEST(StoreDeviceProvider, CommitThatCannotGetTheLockRollsBack)
{
    // The writer gives up on the lock after a short wait instead of seconds.
    std::optional<zorv::test::ScopedSetting> shortBusyWait(std::in_place, "TARQ_DB_BUSY_TIMEOUT_MS", "200");
    QlmDeviceProvider provider;
    const std::list<DEVICE> old = makeList("old-", 2, 10);
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, old));
    {
        // A reader that keeps its read lock longer than the writer waits.
        RawDb reader(test::databasePath());
        // BEGIN alone takes no lock in SQLite; the SELECT takes the shared one, and the open
        // transaction keeps it until COMMIT. With a rollback journal a writer can prepare changes
        // beside such a reader, but it needs the file to itself to commit.
        ASSERT_TRUE(reader.exec("BEGIN; SELECT COUNT(*) FROM device;"));
        EXPECT_FALSE(provider.setDeviceList(DLIST_KNOWN, makeList("new-", 2, 30)));
        ASSERT_TRUE(reader.exec("COMMIT;"));
    }
    // Ends the shortened wait before the read. Holding the setting in an optional allows this in
    // the middle of the test.
    shortBusyWait.reset();
    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameList(old, read));
}

// The counterpart of the test above: the wait is not shortened here, and the reader lets go after
// 300 ms, so the same kind of write has to succeed.
TEST(StoreDeviceProvider, WriterWaitsForABriefReader)
{
    QlmDeviceProvider provider;
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, makeList("old-", 2, 10)));
    std::atomic<bool> locked{false};
    std::thread reader([&] {
        RawDb raw(test::databasePath());
        raw.exec("BEGIN; SELECT COUNT(*) FROM device;");
        // Set after the SELECT, when the read lock is held. Setting it any earlier would let the
        // writer start before there is a lock to wait for.
        locked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        raw.exec("COMMIT;");
    });
    // Without this wait the write could finish before the reader has locked the file, and the test
    // would pass without having tested any waiting.
    while (!locked) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::list<DEVICE> fresh = makeList("new-", 2, 30);
    EXPECT_TRUE(provider.setDeviceList(DLIST_KNOWN, fresh));
    // Joined before the next ASSERT, which returns from the test on failure: destroying a thread
    // that is still joinable ends the program.
    reader.join();
    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameList(fresh, read));
}

// Two provider objects in one process write to the same database from two threads. The lists
// differ in length, four devices and three, so a device left over from the other list shows up as
// well as a mixed one.
TEST(StoreDeviceProvider, ThreadsSharingTheStoreNeverInterleaveWrites)
{
    QlmDeviceProvider policy;
    QlmDeviceProvider reconnect;
    const std::list<DEVICE> first = makeList("a-", 4, 1);
    const std::list<DEVICE> second = makeList("b-", 3, 40);
    std::atomic<int> failures{0};
    auto writer = [&](QlmDeviceProvider& provider, const std::list<DEVICE>& list) {
        for (int round = 0; round < 15; ++round) {
            // Failures are counted in an atomic and checked once after both joins, so the threads
            // run all their rounds and make no test assertions themselves.
            if (!provider.setDeviceList(DLIST_KNOWN, list)) {
                ++failures;
            }
            std::list<DEVICE> read;
            // The other thread may have written between this thread's write and its read, so
            // either whole list is right. A failed read or a mixture of the two lists counts as a
            // failure.
            if (!provider.getDeviceList(DLIST_KNOWN, read) || !(sameList(read, first) || sameList(read, second))) {
                ++failures;
            }
        }
    };
    // std::thread copies its arguments, so the provider must be passed by std::ref for the writer
    // to work on the shared object.
    std::thread one(writer, std::ref(policy), std::cref(first));
    std::thread two(writer, std::ref(reconnect), std::cref(second));
    one.join();
    two.join();
    EXPECT_EQ(0, failures.load());
}

TEST(StoreDeviceProvider, SingleDeviceOperationsFindUpdateAndRemoveById)
{
    QlmDeviceProvider provider;
    DEVICE first = makeDevice("first", 1);
    DEVICE second = makeDevice("second", 2);
    ASSERT_TRUE(provider.addDevice(DLIST_KNOWN, first));
    ASSERT_TRUE(provider.addDevice(DLIST_KNOWN, second));
    EXPECT_TRUE(provider.findDevice(DLIST_KNOWN, "second"));
    // The same id under another list type is not found: a lookup covers just the list it is asked
    // about.
    EXPECT_FALSE(provider.findDevice(DLIST_DISCOVERED, "second"));

    // Keeps the id and changes the seed from 2 to 9, so the lookup must return the new contents
    // and not the stored old ones.
    DEVICE changed = makeDevice("second", 9);
    ASSERT_TRUE(provider.updateDevice(DLIST_KNOWN, changed));
    DEVICE found;
    std::memset(&found, 0, sizeof found);
    ASSERT_TRUE(provider.findDevice(DLIST_KNOWN, "second", found));
    EXPECT_TRUE(sameBytes(changed, found));

    ASSERT_TRUE(provider.removeDevice(DLIST_KNOWN, "first"));
    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    ASSERT_EQ(1u, read.size());
    EXPECT_TRUE(sameBytes(changed, read.front()));
    // The first device added to the fresh store has seq_id 1. Removing it must also take its
    // attribute rows, or a device that later gets this number could pick them up.
    EXPECT_EQ("0", RawDb(test::databasePath()).value("SELECT COUNT(*) FROM attribute WHERE seq_id = 1"));
}

TEST(StoreDeviceProvider, UnknownIdsChangeNothing)
{
    plumex::LogCapture capture;
    QlmDeviceProvider provider;
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, makeList("d", 1, 1)));
    EXPECT_FALSE(provider.updateDevice(DLIST_KNOWN, makeDevice("nobody", 3)));
    EXPECT_FALSE(provider.removeDevice(DLIST_KNOWN, "nobody"));
    // Filled with recognisable contents to show that a failed lookup leaves the caller's record as
    // it was, unlike a failed list read, which empties the list.
    DEVICE untouched = makeDevice("marker", 5);
    const DEVICE before = untouched;
    EXPECT_FALSE(provider.findDevice(DLIST_KNOWN, "nobody", untouched));
    EXPECT_TRUE(sameBytes(before, untouched));
    EXPECT_THAT(capture, zorv::test::Logged("==> Fail! mpDevice->find(), result:"));
    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_EQ(1u, read.size());
}

// addDevice does not look for an existing id, so adding one id twice stores two devices. The list
// write that follows must remove both; clearing just one device per id would leave the other in
// the new list.
TEST(StoreDeviceProvider, DuplicateAddsAreAllReplacedByTheNextListWrite)
{
    QlmDeviceProvider provider;
    ASSERT_TRUE(provider.addDevice(DLIST_KNOWN, makeDevice("twice", 1)));
    ASSERT_TRUE(provider.addDevice(DLIST_KNOWN, makeDevice("twice", 2)));
    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_EQ(2u, read.size());
    const std::list<DEVICE> fresh = makeList("n", 2, 7);
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, fresh));
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameList(fresh, read));
}

TEST(StoreDeviceProvider, ResetEmptiesEveryTableAndRestartsTheSequence)
{
    QlmDeviceProvider provider;
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, makeList("k", 3, 1)));
    // Adds a device to a second list, because a reset has to empty all lists and not the known one
    // alone.
    ASSERT_TRUE(provider.addDevice(DLIST_DISCOVERED, makeDevice("disc", 4)));
    ASSERT_TRUE(provider.resetProvider());
    RawDb raw(test::databasePath());
    for (const char* table : {"device", "attribute", "session_state", "medium_state", "disconnect_reason",
                              "spp_inform", "support_update_counts", "connected_update_counts",
                              "force_last_connected_update_counts", "data_confirmation", "last_used_navi"}) {
        EXPECT_EQ("0", raw.value(std::string("SELECT COUNT(*) FROM ") + table)) << table;
    }
    ASSERT_TRUE(provider.addDevice(DLIST_KNOWN, makeDevice("again", 1)));
    // Four devices were stored before the reset, so without a restarted sequence this one would
    // get 5. Emptying a table does not by itself reset an AUTOINCREMENT counter in SQLite.
    EXPECT_EQ((std::vector<std::string>{"1"}), seqIds());
}

TEST(StoreDeviceProvider, IdRowsOfOtherDevicesNeverHideAStoredDevice)
{
    // Stores gone under seq_id 1 and kept under seq_id 2, whose id rows outlive the device table
    // emptied below.
    ASSERT_EQ(0, test::storeInEarlierStart({makeDevice("gone", 1), makeDevice("kept", 2)}));
    // The device table rebuilt empty (its recorded version was newer) leaves both devices' id
    // rows behind, ahead of any row written later.
    ASSERT_TRUE(RawDb(test::databasePath()).exec("UPDATE schema SET version = '3' WHERE name = 'device'"));
    QlmDeviceProvider provider;
    // Uses seed 3 where the earlier start stored kept with seed 2, so contents taken from the old
    // rows would fail the byte comparison.
    const DEVICE kept = makeDevice("kept", 3);
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, {kept}));
    // The same id in another list, added before the known one.
    const DEVICE shared = makeDevice("shared", 4);
    ASSERT_TRUE(provider.addDevice(DLIST_DISCOVERED, shared));
    ASSERT_TRUE(provider.addDevice(DLIST_KNOWN, shared));

    // The lookup cannot stop at the first row holding the id, since that row may belong to no
    // device or to a device of another list. It has to reach the row whose seq_id is a device of
    // the known list, and updateDevice has to resolve the id the same way.
    for (const DEVICE& device : {kept, shared}) {
        const std::string id = getAttributeText(device, ATTR_UNIQUE_ID);
        EXPECT_TRUE(provider.findDevice(DLIST_KNOWN, id)) << id;
        DEVICE found;
        std::memset(&found, 0, sizeof found);
        ASSERT_TRUE(provider.findDevice(DLIST_KNOWN, id, found)) << id;
        EXPECT_TRUE(sameBytes(device, found)) << id;
        EXPECT_TRUE(provider.updateDevice(DLIST_KNOWN, device)) << id;
    }
    // An id row without a device behind it does not count as a stored device.
    EXPECT_FALSE(provider.findDevice(DLIST_KNOWN, "gone"));
    // Removes the device from one list; its namesake in the discovered list must stay.
    ASSERT_TRUE(provider.removeDevice(DLIST_KNOWN, "shared"));
    EXPECT_TRUE(provider.findDevice(DLIST_DISCOVERED, "shared"));
    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameList({kept}, read));
}

TEST(StoreDeviceProvider, ResetThatFailsHalfwayChangesNothing)
{
    QlmDeviceProvider provider;
    const std::list<DEVICE> stored = makeList("k", 2, 1);
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, stored));
    // A real failure in the middle of the reset that ends the whole transaction.
    ASSERT_TRUE(RawDb(test::databasePath())
                    .exec("CREATE TRIGGER stop BEFORE DELETE ON medium_state "
                          "BEGIN SELECT RAISE(ROLLBACK, 'stopped'); END;"));
    // RAISE(ROLLBACK) has already ended the transaction when the delete reports its error. A
    // further delete would then run and commit on its own, so the reset has to stop at the first
    // failure for the stored list to survive.
    EXPECT_FALSE(provider.resetProvider());
    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameList(stored, read));
}

TEST(StoreDeviceProvider, ReusedSeqIdCarriesOnlyTheNewDevicesRows)
{
    ASSERT_EQ(0, test::storeInEarlierStart(makeList("old-", 2, 1)));
    // A device table rebuilt empty (its recorded version was newer) leaves the old devices'
    // rows in the other tables, under seq_ids that the next devices get again.
    ASSERT_TRUE(RawDb(test::databasePath()).exec("UPDATE schema SET version = '3' WHERE name = 'device'"));
    QlmDeviceProvider provider;
    // Together with the next check this confirms the starting point: creating the provider has
    // rebuilt the device table empty, while the old attribute rows are still there.
    ASSERT_EQ("0", RawDb(test::databasePath()).value("SELECT COUNT(*) FROM device"));
    ASSERT_NE("0", RawDb(test::databasePath()).value("SELECT COUNT(*) FROM attribute"));

    // A device with nothing set but its id. Anything else that reads back for it can have come
    // from nowhere but the old rows.
    DEVICE bare;
    std::memset(&bare, 0, sizeof bare);
    setAttributeText(bare, ATTR_UNIQUE_ID, "new");
    ASSERT_TRUE(provider.addDevice(DLIST_KNOWN, bare));
    const std::list<DEVICE> fresh = {makeDevice("fresh", 7), bare};
    // The first round checks what addDevice stored, the second what setDeviceList stored at the
    // end of the first. Both write paths must therefore drop old rows under the seq_ids they hand
    // out.
    for (int round = 0; round < 2; ++round) {
        std::list<DEVICE> read;
        ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
        EXPECT_TRUE(sameList(round == 0 ? std::list<DEVICE>{bare} : fresh, read)) << round;
        EXPECT_FALSE(provider.findDevice(DLIST_KNOWN, "old-0")) << round;
        EXPECT_FALSE(provider.findDevice(DLIST_KNOWN, "old-1")) << round;
        ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, fresh));
        // No row is left under a seq_id that no device holds, where a later device would find it.
        for (const char* table : {"attribute", "session_state", "support_update_counts"}) {
            EXPECT_EQ("0", RawDb(test::databasePath())
                               .value(std::string("SELECT COUNT(*) FROM ") + table +
                                      " WHERE seq_id NOT IN (SELECT seq_id FROM device)"))
                << table << " " << round;
        }
    }
}

TEST(StoreDeviceProvider, FirstListOverADeviceTableRebuiltEmptyCarriesOnlyItsOwnRows)
{
    ASSERT_EQ(0, test::storeInEarlierStart(makeList("old-", 3, 1)));
    ASSERT_TRUE(RawDb(test::databasePath()).exec("UPDATE schema SET version = '3' WHERE name = 'device'"));
    QlmDeviceProvider provider;
    ASSERT_EQ("0", RawDb(test::databasePath()).value("SELECT COUNT(*) FROM device"));

    // The known list is empty, so the write finds no device of its own to remove, yet the new
    // devices get the seq_ids under which the old ones' rows are still stored.
    DEVICE bare;
    std::memset(&bare, 0, sizeof bare);
    setAttributeText(bare, ATTR_UNIQUE_ID, "new");
    // Two new devices follow three old ones, so the old rows under the third seq_id are not
    // overwritten by reuse. The count at the end is zero only if the write also removes rows that
    // belong to no device.
    const std::list<DEVICE> fresh = {bare, makeDevice("fresh", 7)};
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, fresh));
    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameList(fresh, read));
    EXPECT_EQ("0", RawDb(test::databasePath())
                       .value("SELECT COUNT(*) FROM attribute WHERE seq_id NOT IN (SELECT seq_id FROM device)"));
}

TEST(StoreDeviceProvider, SerialPortEntryIsReadBackWheneverItWasWritten)
{
    QlmDeviceProvider provider;
    DEVICE device = makeDevice("spp", 0);
    // Clears all entries so that the one filled below stands alone. The byte comparison then also
    // shows that the entries left at zero come back as zero.
    std::memset(device.mUuid, 0, sizeof device.mUuid);
    writeDeviceText(device.mUuid[UUID_AA].serialPort, "1");
    writeDeviceText(device.mUuid[UUID_AA].interfaceName, "rfcomm0");
    device.mUuid[UUID_AA].mState = 4;
    device.mUuid[UUID_AA].checkCapabilityDone = 1;
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, {device}));
    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameBytes(device, read.front()));
}

} // namespace
} // namespace tarq
