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
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tarq {
namespace {

using test::makeDevice;
using test::makeList;
using test::RawDb;
using test::sameList;

// The names of the entries removed from a folder while it is watched (inotify: a real folder).
// Creations are watched too: the kernel merges an event with the same one still unread, so
// removals of one name are told apart only with its creations between them.
class RemovedEntries {
public:
    explicit RemovedEntries(const std::string& folder) : mFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (mFd >= 0) {
            mWatch = ::inotify_add_watch(mFd, folder.c_str(), IN_CREATE | IN_DELETE);
        }
    }
    ~RemovedEntries()
    {
        if (mFd >= 0) {
            ::close(mFd);
        }
    }
    RemovedEntries(const RemovedEntries&) = delete;
    RemovedEntries& operator=(const RemovedEntries&) = delete;

    bool watching() const { return mWatch >= 0; }

    // Every removal the kernel has queued so far (the writes that made them have returned).
    std::vector<std::string> taken()
    {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t count = ::read(mFd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                return names;
            }
            for (const char* at = buffer; at < buffer + count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if ((event->mask & IN_DELETE) != 0 && event->len > 0) {
                    names.emplace_back(event->name);
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

private:
    int mFd;
    int mWatch = -1;
};

std::string folderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

std::string nameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// A writer of the database killed in the middle of its transaction, its journal in the given
// mode: the journal is left behind, hot. 0 when it was.
int killedWriterLeavingItsJournal(const char* journalMode)
{
    return test::runInChild([journalMode] {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(test::databasePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            return 1;
        }
        const std::string mode = std::string("PRAGMA journal_mode = ") + journalMode + " ;";
        sqlite3_exec(db, mode.c_str(), nullptr, nullptr, nullptr);
        // Changes far beyond the page cache, so pages of the database file are overwritten
        // before the process dies.
        sqlite3_exec(db, "PRAGMA cache_size = 1 ;", nullptr, nullptr, nullptr);
        const int rc = sqlite3_exec(db,
                                    "BEGIN ; DELETE FROM attribute ; DELETE FROM device ;"
                                    "INSERT INTO device (device_list_type) VALUES ('0') ;",
                                    nullptr, nullptr, nullptr);
        ::_exit(rc == SQLITE_OK && test::fileExists(test::databasePath() + "-journal") ? 0 : 2);
    });
}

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

// A writer killed in its transaction with its journal in `journalMode` leaves the old list
// readable whole or not at all until the daemon is back, and the daemon's next open rolls it back.
void expectAKilledWritersJournalRolledBack(const char* journalMode)
{
    const std::list<DEVICE> stored = makeList("d", 3, 5);
    ASSERT_EQ(0, test::storeInEarlierStart(stored));
    ASSERT_EQ(0, killedWriterLeavingItsJournal(journalMode));

    // The reader is a client process of its own; a connection never crosses a fork. It waits for
    // the journal as for a busy database, here only briefly: no daemon comes back meanwhile.
    EXPECT_EQ(0, test::runInChild([&] {
        ::setenv("TARQ_DB_BUSY_TIMEOUT_MS", "50", 1);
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

// A daemon killed in the middle of a write leaves its journal behind. A client reading before
// the daemon is back sees the old list whole or nothing, never the half-written one; once
// the daemon has opened the store again, the old list is there.
TEST(StoreLeftovers, JournalOfAKilledWriterNeverShowsHalfAList)
{
    expectAKilledWritersJournalRolledBack("DELETE");
}

// The daemon's journal (PERSIST) of a writer killed in its transaction is as hot as a deleted
// one's: a reader before the daemon is back sees the old list or nothing, and the daemon's
// next open rolls it back.
TEST(StoreLeftovers, PersistentJournalOfAKilledWriterNeverShowsHalfAList)
{
    expectAKilledWritersJournalRolledBack("PERSIST");
}

// A reader whose first statement meets the journal of a writer killed in its transaction waits
// for it as for a busy database: once the daemon is back and has rolled it back, within the busy
// time-out, the reader reads the old list whole.
TEST(StoreLeftovers, AReaderWhoseFirstStatementMeetsAHotJournalWaitsForTheDaemonsRollBack)
{
    const std::list<DEVICE> stored = makeList("d", 3, 5);
    ASSERT_EQ(0, test::storeInEarlierStart(stored));
    ASSERT_EQ(0, killedWriterLeavingItsJournal("PERSIST"));

    int reading[2];
    ASSERT_EQ(0, ::pipe(reading));
    const pid_t reader = ::fork();
    if (reader == 0) {
        ::close(reading[0]);
        (void)!::write(reading[1], "r", 1);
        QlmLibDeviceProvider provider;
        std::list<DEVICE> read;
        ::_exit(provider.getDeviceList(DLIST_KNOWN, read) && sameList(stored, read) ? 0 : 2);
    }
    ::close(reading[1]);
    char byte = 0;
    ASSERT_EQ(1, ::read(reading[0], &byte, 1));
    ::close(reading[0]);
    // The reader meets the journal at once; the daemon comes back a moment later. (Should the
    // reader come late, it finds the journal gone: the case then shows nothing, it cannot fail.)
    ::usleep(200 * 1000);
    EXPECT_EQ(0, test::runInChild([] {
        QlmDeviceProvider provider;
        return 0;
    }));
    int status = 0;
    ASSERT_EQ(reader, ::waitpid(reader, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the reader failed on the journal instead of waiting for it";
}

// List writes leave the journal in the folder: no entry of the data folder is removed by a
// commit, whose removal of the journal waited on the folder's metadata beside the backup
// thread's syncs. The journal left (its header zeroed) is no hot journal: a reader process
// reads the last list.
TEST(StoreLeftovers, ListWritesNeverRemoveTheJournal)
{
    QlmDeviceProvider provider;
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, makeList("first-", 2, 1)));
    provider.waitForDurableWrites();
    RemovedEntries removed(folderOf(test::databasePath()));
    ASSERT_TRUE(removed.watching());

    std::list<DEVICE> last;
    for (int write = 0; write < 20; ++write) {
        last = makeList("w" + std::to_string(write) + "-", 1 + write % 3, write);
        ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, last)) << write;
    }
    provider.waitForDurableWrites();

    const std::string journal = nameOf(test::databasePath()) + "-journal";
    std::vector<std::string> journalRemovals;
    for (const std::string& name : removed.taken()) {
        if (name == journal) {
            journalRemovals.push_back(name);
        }
    }
    EXPECT_EQ(0u, journalRemovals.size()) << "removals of " << journal << " in 20 list writes";
    EXPECT_TRUE(test::fileExists(test::databasePath() + "-journal"));
    EXPECT_EQ(0, test::runInChild([&] {
        QlmLibDeviceProvider reader;
        std::list<DEVICE> read;
        return reader.getDeviceList(DLIST_KNOWN, read) && sameList(last, read) ? 0 : 2;
    }));
}

// A database of another version is dropped whole at the start, with the journal the daemon
// keeps beside it: the new database never meets the old one's journal (a journal there is of
// its own), and it starts empty.
TEST(StoreLeftovers, DatabaseReplacedForItsVersionTakesItsJournalAlong)
{
    ASSERT_EQ(0, test::storeInEarlierStart(makeList("d", 2, 1)));
    // The change keeps the journal, as the daemon's connection does.
    ASSERT_TRUE(RawDb(test::databasePath())
                    .exec("PRAGMA journal_mode = PERSIST ;"
                          "UPDATE schema SET version = '2' WHERE name = 'tarq_known_devices.db'"));
    // Held open, the old journal's inode is never reused for a new file: its link count tells
    // whether it was removed.
    const int oldJournal = ::open((test::databasePath() + "-journal").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(oldJournal, 0);

    QlmDeviceProvider provider;
    struct stat status {};
    ASSERT_EQ(0, ::fstat(oldJournal, &status));
    ::close(oldJournal);
    EXPECT_EQ(0u, static_cast<unsigned>(status.st_nlink));
    std::list<DEVICE> read;
    EXPECT_FALSE(provider.getDeviceList(DLIST_KNOWN, read));
    const std::list<DEVICE> stored = makeList("n", 2, 9);
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, stored));
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(sameList(stored, read));
}

// A database removed with its copy, a killed writer's hot journal left beside it: the next
// start makes a new empty database, and the journal of the old one is never played into it.
TEST(StoreLeftovers, JournalOfARemovedDatabaseIsNeverPlayedIntoTheNewOne)
{
    ASSERT_EQ(0, test::storeInEarlierStart(makeList("d", 3, 5)));
    ASSERT_EQ(0, killedWriterLeavingItsJournal("PERSIST"));
    ASSERT_EQ(0, std::remove(test::databasePath().c_str()));
    std::remove(test::backupPath().c_str());
    ASSERT_FALSE(test::fileExists(test::backupPath()));

    QlmDeviceProvider provider;
    std::list<DEVICE> read;
    EXPECT_FALSE(provider.getDeviceList(DLIST_KNOWN, read));
    EXPECT_TRUE(read.empty());
    EXPECT_EQ("ok", RawDb(test::databasePath()).value("PRAGMA integrity_check"));
    EXPECT_EQ("0", RawDb(test::databasePath()).value("SELECT COUNT(*) FROM device"));
    const std::list<DEVICE> stored = makeList("n", 2, 9);
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, stored));
    ASSERT_TRUE(provider.getDeviceList(DLIST_KNOWN, read));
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
