// Tests of Boundary.
#include "tarq/store/QlmDeviceProvider.h"
#include "tarq/store/QlmLibDeviceProvider.h"

#include "common/DeviceText.h"
#include "tarq/store/tests/StoreTestSupport.h"
#include "testsupport/IsolatedCases.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarq {
namespace {

using test::makeDevice;
using test::makeList;
using test::RawDb;
using test::sameList;

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads (this process's data directory), and a case's earlier starts of the
// daemon are forked from a process that has not opened it yet.
ZORV_ISOLATED_CASES("StoreBoundary.*");

// A peer may fill a 256-byte slot without its terminating zero. The store keeps what a record
// can hold (255 characters), so the text it wrote is the text it finds and reads back.
TEST(StoreBoundary, UnterminatedTextSlotsAreStoredAsTheRecordHoldsThem)
{
    DEVICE device = makeDevice("unused", 4);
    std::memset(device.mAttribute[ATTR_UNIQUE_ID], 'i', DEVICE_TEXT_SIZE);
    std::memset(device.mAttribute[ATTR_DEVICE_NAME], 'n', DEVICE_TEXT_SIZE);
    std::memset(device.mUuid[0].serialPort, '7', DEVICE_TEXT_SIZE);
    std::memset(device.mUuid[0].uuid, 'u', DEVICE_TEXT_SIZE);
    const std::string id(DEVICE_TEXT_MAX_LENGTH, 'i');

    QlmDeviceProvider provider;
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, {device}));
    EXPECT_EQ("255", RawDb(test::databasePath())
                         .value("SELECT MAX(LENGTH(attr_value)) FROM attribute"));
    EXPECT_EQ("255", RawDb(test::databasePath())
                         .value("SELECT MAX(LENGTH(serial_port)) FROM spp_inform"));
    EXPECT_TRUE(provider.findDevice(DLIST_KNOWN, id));

    DEVICE found;
    std::memset(&found, 0, sizeof found);
    ASSERT_TRUE(provider.findDevice(DLIST_KNOWN, id, found));
    EXPECT_EQ(id, readBoundedText(found.mAttribute[ATTR_UNIQUE_ID]));
    EXPECT_EQ(std::string(DEVICE_TEXT_MAX_LENGTH, 'n'), readBoundedText(found.mAttribute[ATTR_DEVICE_NAME]));
    EXPECT_EQ(std::string(DEVICE_TEXT_MAX_LENGTH, '7'), readBoundedText(found.mUuid[0].serialPort));

    // The unterminated record itself still names the stored device.
    EXPECT_TRUE(provider.updateDevice(DLIST_KNOWN, device));
    EXPECT_TRUE(provider.removeDevice(DLIST_KNOWN, id));
    EXPECT_FALSE(provider.findDevice(DLIST_KNOWN, id));
}

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads (this process's data directory), and a case's earlier starts of the
// daemon are forked from a process that has not opened it yet.
ZORV_ISOLATED_CASES("StoreLeftovers.*");

// A run killed while copying leaves its temporary copies behind, with whatever content and
// mode they had; the next copies replace them and never take their mode or content.
TEST(StoreLeftovers, TemporaryCopiesOfAKilledRunNeverSpoilTheNextOnes)
{
    for (const std::string& leftover : {test::backupPath() + ".tmp", test::databasePath() + ".tmp"}) {
        test::writeFile(leftover, "half a copy");
        ASSERT_EQ(0, ::chmod(leftover.c_str(), 0644));
    }
    const std::list<DEVICE> stored = makeList("d", 10, 3);
    ASSERT_EQ(0, test::storeInEarlierStart(stored));
    EXPECT_EQ(0600u, test::fileMode(test::backupPath()));
    EXPECT_FALSE(test::fileExists(test::backupPath() + ".tmp"));
    EXPECT_EQ("10", RawDb(test::backupPath()).value("SELECT COUNT(*) FROM device"));

    ASSERT_EQ(0, std::remove(test::databasePath().c_str()));
    QlmDeviceProvider provider;
    EXPECT_EQ(0600u, test::fileMode(test::databasePath()));
    EXPECT_FALSE(test::fileExists(test::databasePath() + ".tmp"));
    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameList(stored, read));
}

TEST(StoreBoundary, EachListTypeIsReplacedAndClearedApart)
{
    QlmDeviceProvider provider;
    const std::list<DEVICE> discovered = makeList("disc-", 3, 40);
    ASSERT_TRUE(provider.setDeviceList(DLIST_DISCOVERED, discovered));
    for (int round = 0; round < 3; ++round) {
        const std::list<DEVICE> known = makeList("known-" + std::to_string(round) + "-", 2 + round, round);
        ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, known)) << round;
        std::list<DEVICE> read;
        ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read)) << round;
        EXPECT_TRUE(sameList(known, read)) << round;
        ASSERT_TRUE(provider.getDeviceList(DLIST_DISCOVERED, read)) << round;
        EXPECT_TRUE(sameList(discovered, read)) << round;
    }
    ASSERT_TRUE(provider.clearDeviceList(DLIST_KNOWN));
    std::list<DEVICE> read;
    EXPECT_FALSE(provider.getDeviceList(DLIST_KNOWN, read));
    ASSERT_TRUE(provider.getDeviceList(DLIST_DISCOVERED, read));
    EXPECT_TRUE(sameList(discovered, read));
}

// A daemon killed in the middle of a write leaves its journal behind. A client reading before
// the daemon is back sees the old list whole or nothing, never the half-written one; once
// the daemon has opened the store again, the old list is there.
TEST(StoreLeftovers, JournalOfAKilledWriterNeverShowsHalfAList)
{
    const std::list<DEVICE> stored = makeList("d", 3, 5);
    ASSERT_EQ(0, test::storeInEarlierStart(stored));
    ASSERT_EQ(0, test::runInChild([] {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(test::databasePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            return 1;
        }
        // Changes far beyond the page cache, so pages of the database file are overwritten
        // before the process dies.
        sqlite3_exec(db, "PRAGMA cache_size = 1 ;", nullptr, nullptr, nullptr);
        const int rc = sqlite3_exec(db,
                                    "BEGIN ; DELETE FROM attribute ; DELETE FROM device ;"
                                    "INSERT INTO device (device_list_type) VALUES ('0') ;",
                                    nullptr, nullptr, nullptr);
        ::_exit(rc == SQLITE_OK && test::fileExists(test::databasePath() + "-journal") ? 0 : 2);
    }));

    // The reader is a client process of its own; a connection never crosses a fork.
    EXPECT_EQ(0, test::runInChild([&] {
        QlmLibDeviceProvider reader;
        std::list<DEVICE> read;
        if (reader.getDeviceList(DLIST_KNOWN, read)) {
            return sameList(stored, read) ? 0 : 2;
        }
        return read.empty() ? 0 : 3;
    }));
    ASSERT_EQ(0, test::runInChild([] {
        QlmDeviceProvider provider;
        return 0;
    }));
    QlmLibDeviceProvider reader;
    std::list<DEVICE> read;
    ASSERT_TRUE(reader.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameList(stored, read));
}

// A single-device change that fails at one of its rows leaves the stored list as it was.
struct RefusedChange {
    const char* name;
    bool (*change)(QlmDeviceProvider& provider, const DEVICE& refused);
};

void PrintTo(const RefusedChange& value, std::ostream* out)
{
    *out << value.name;
}

class StoreRefusedChange : public ::testing::TestWithParam<RefusedChange> {
};

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads (this process's data directory), and a case's earlier starts of the
// daemon are forked from a process that has not opened it yet.
ZORV_ISOLATED_CASES("SingleDevice/StoreRefusedChange.*");

TEST_P(StoreRefusedChange, LeavesTheStoredListAsItWas)
{
    QlmDeviceProvider provider;
    const std::list<DEVICE> stored = makeList("d", 3, 7);
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, stored));
    ASSERT_TRUE(test::refuseAttributeText("poison"));
    DEVICE refused = makeDevice("d1", 30);
    setAttributeText(refused, ATTR_DEVICE_NAME, "poison");

    EXPECT_FALSE(GetParam().change(provider, refused));
    std::list<DEVICE> read;
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameList(stored, read));
    EXPECT_EQ("3", RawDb(test::databasePath()).value("SELECT COUNT(*) FROM device"));
    // No transaction is left open behind the failure.
    EXPECT_TRUE(provider.updateDevice(DLIST_KNOWN, makeDevice("d1", 31)));
}

INSTANTIATE_TEST_SUITE_P(
    SingleDevice, StoreRefusedChange,
    ::testing::Values(
        RefusedChange{"Update", [](QlmDeviceProvider& p, const DEVICE& d) { return p.updateDevice(DLIST_KNOWN, d); }},
        RefusedChange{"Add", [](QlmDeviceProvider& p, const DEVICE& d) { return p.addDevice(DLIST_KNOWN, d); }}),
    [](const ::testing::TestParamInfo<RefusedChange>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarq
