// Cost of one known-list write through the device store, next to the floor that SQLite itself
// sets: one bare transaction that deletes and inserts exactly the same rows in a database of
// the same shape, with the same (default) journal and sync settings, through statements it
// prepared once (as the store keeps its own), and the same "_bak" copy refreshed before the
// commit. Built twice: on the disk, where the syncs weigh most, and on a tmpfs folder
// (BENCH_STORE_ON_TMPFS), where a sync costs nothing and the figure is the processor's work
// alone. The store writes its errors and warnings, as in the car.
#include "bench/GoalRatio.h"
#include "bench/InjectedCost.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/store/QlmDeviceProvider.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#ifdef BENCH_STORE_ON_TMPFS
#define BENCH_STORE_PARENT "/dev/shm"
#else
#define BENCH_STORE_PARENT "/tmp"
#endif

namespace {

// Runs before the settings are read at load: the benchmark works in a directory of its own,
// removed again when it ends.
struct BenchDataDirectory {
    BenchDataDirectory()
    {
        if (std::getenv("TARQ_DATA_DIR") == nullptr) {
            char pattern[] = BENCH_STORE_PARENT "/bench_store.XXXXXX";
            if (::mkdtemp(pattern) != nullptr) {
                mPath = pattern;
                ::setenv("TARQ_DATA_DIR", pattern, 1);
            }
        }
        ::setenv("PLUMEX_LOG_LEVEL", "warning", 0);
    }
    ~BenchDataDirectory()
    {
        if (!mPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(mPath, ignored);
        }
    }
    std::string mPath;
};
__attribute__((init_priority(101))) BenchDataDirectory gDataDirectory;

const std::vector<std::string> kTables = {
    "device", "attribute", "session_state", "medium_state", "disconnect_reason", "spp_inform",
    "support_update_counts", "connected_update_counts", "force_last_connected_update_counts",
    "data_confirmation", "last_used_navi"};

std::list<DEVICE> tenDevices()
{
    std::list<DEVICE> list;
    for (int i = 0; i < 10; ++i) {
        DEVICE device;
        std::memset(&device, 0, sizeof device);
        setAttributeText(device, ATTR_UNIQUE_ID, "bench-device-" + std::to_string(i));
        setAttributeText(device, ATTR_DEVICE_NAME, "Phone " + std::to_string(i));
        setAttributeText(device, ATTR_BT_MAC, "00:11:22:33:44:" + std::to_string(10 + i));
        setAttributeText(device, ATTR_SERIAL, "SERIAL" + std::to_string(i));
        for (int tech = 0; tech < 6; ++tech) {
            device.mSessionState[tech] = static_cast<uint8_t>(2 + tech);
            device.mSupportUpdateCnt[tech] = static_cast<uint8_t>(1 + i);
        }
        device.mBtLinkKey[0] = static_cast<uint8_t>(i + 1);
        list.push_back(device);
    }
    return list;
}

// One stored value as SQLite gave it, bound again with its own type.
struct StoredValue {
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    std::string bytes;
};

// One table of the store as the bare transaction rewrites it.
struct TableRows {
    std::string table;
    std::string createSql;
    int columns = 0;
    std::vector<std::string> names;
    std::vector<std::vector<StoredValue>> rows;
};

std::vector<TableRows> rowsOfStore(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::vector<TableRows> tables;
    for (const std::string& table : kTables) {
        TableRows rows{table, "", 0, {}, {}};
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = ?", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            rows.createSql = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
        sqlite3_prepare_v2(db, ("SELECT * FROM " + table).c_str(), -1, &stmt, nullptr);
        rows.columns = sqlite3_column_count(stmt);
        for (int i = 0; i < rows.columns; ++i) {
            rows.names.emplace_back(sqlite3_column_name(stmt, i));
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<StoredValue> row;
            for (int i = 0; i < rows.columns; ++i) {
                StoredValue value;
                value.type = sqlite3_column_type(stmt, i);
                if (value.type == SQLITE_INTEGER) {
                    value.integer = sqlite3_column_int64(stmt, i);
                } else if (value.type != SQLITE_NULL) {
                    const void* bytes = value.type == SQLITE_BLOB ? sqlite3_column_blob(stmt, i)
                                                                  : static_cast<const void*>(sqlite3_column_text(stmt, i));
                    value.bytes.assign(static_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
                }
                row.push_back(value);
            }
            rows.rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        tables.push_back(rows);
    }
    sqlite3_close_v2(db);
    return tables;
}

bool writeWhole(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The bare transaction: the same rows, deleted and inserted again through statements prepared
// once, in a database of the same shape with the same (default) journal and sync settings, and
// the same backup copy: the pending database as its connection sees it (`sqlite3_serialize`),
// written beside it, synced and renamed over the old copy, before the commit.
class BareStore {
    const std::string kKnownList = std::to_string(static_cast<unsigned>(DLIST_KNOWN));

public:
    // `durable` false: the writer's least work, a commit that leaves its pages to the kernel
    // (no sync) and no copy.
    explicit BareStore(std::vector<TableRows> tables, bool durable = true)
        : mTables(std::move(tables)), mDurable(durable)
    {
        std::remove(mPath.c_str());
        sqlite3_open_v2(mPath.c_str(), &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (!mDurable) {
            sqlite3_exec(mDb, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        }
        for (const TableRows& table : mTables) {
            sqlite3_exec(mDb, table.createSql.c_str(), nullptr, nullptr, nullptr);
        }
        mBegin = prepare("BEGIN");
        mCommit = prepare("COMMIT");
        for (const TableRows& table : mTables) {
            // A device row records the local time of its write, as the store's does.
            std::string insert = "INSERT INTO " + table.table + " VALUES (";
            std::vector<int> parameters;
            int next = 0;
            for (int i = 0; i < table.columns; ++i) {
                insert += i == 0 ? "" : ", ";
                const bool now = table.table == "device" && table.names[static_cast<std::size_t>(i)] == "changed_time";
                insert += now ? "DATETIME('now','localtime')" : "?";
                parameters.push_back(now ? 0 : ++next);
            }
            insert += ")";
            mParameters.push_back(parameters);
            // The tables hold the rows of every list, so only the known list's go: the other
            // tables' rows by their device's seq_id, before the device rows themselves.
            mDeletes.push_back(prepare(table.table == "device"
                                           ? "DELETE FROM device WHERE device_list_type = " + kKnownList
                                           : "DELETE FROM " + table.table +
                                                 " WHERE seq_id IN (SELECT seq_id FROM device WHERE device_list_type = " +
                                                 kKnownList + ")"));
            mInserts.push_back(prepare(insert));
        }
    }
    ~BareStore()
    {
        for (sqlite3_stmt* stmt : mPrepared) {
            sqlite3_finalize(stmt);
        }
        sqlite3_close_v2(mDb);
    }
    BareStore(const BareStore&) = delete;
    BareStore& operator=(const BareStore&) = delete;

    // False when a statement failed to prepare: a side that cannot write is not timed.
    bool ready() const
    {
        return std::none_of(mPrepared.begin(), mPrepared.end(), [](sqlite3_stmt* stmt) { return stmt == nullptr; });
    }

    bool write()
    {
        bool done = run(mBegin);
        for (std::size_t t = mTables.size(); done && t-- > 0;) {
            done = run(mDeletes[t]);
        }
        for (std::size_t t = 0; done && t < mTables.size(); ++t) {
            for (const std::vector<StoredValue>& row : mTables[t].rows) {
                sqlite3_stmt* insert = mInserts[t];
                for (std::size_t i = 0; i < row.size(); ++i) {
                    if (mParameters[t][i] > 0) {
                        bind(insert, mParameters[t][i], row[i]);
                    }
                }
                done = done && run(insert);
            }
        }
        done = done && (!mDurable || copy());
        return run(mCommit) && done;
    }

private:
    sqlite3_stmt* prepare(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(mDb, sql.c_str(), -1, &stmt, nullptr);
        mPrepared.push_back(stmt);
        return stmt;
    }

    static void bind(sqlite3_stmt* stmt, int index, const StoredValue& value)
    {
        switch (value.type) {
        case SQLITE_INTEGER:
            sqlite3_bind_int64(stmt, index, value.integer);
            break;
        case SQLITE_BLOB:
            sqlite3_bind_blob(stmt, index, value.bytes.data(), static_cast<int>(value.bytes.size()), SQLITE_STATIC);
            break;
        case SQLITE_NULL:
            sqlite3_bind_null(stmt, index);
            break;
        default:
            sqlite3_bind_text(stmt, index, value.bytes.data(), static_cast<int>(value.bytes.size()), SQLITE_STATIC);
        }
    }

    static bool run(sqlite3_stmt* stmt)
    {
        const int result = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return result == SQLITE_DONE;
    }

    bool copy()
    {
        sqlite3_int64 size = 0;
        unsigned char* image = sqlite3_serialize(mDb, "main", &size, 0);
        if (image == nullptr) {
            return false;
        }
        const std::string temporary = mBackup + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
        bool copied = fd >= 0 && writeWhole(fd, image, static_cast<std::size_t>(size)) && ::fdatasync(fd) == 0;
        copied = fd >= 0 && ::close(fd) == 0 && copied;
        sqlite3_free(image);
        copied = copied && ::rename(temporary.c_str(), mBackup.c_str()) == 0;
        const int folder = ::open(QlmConfig::mQLM_PATH.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        copied = folder >= 0 && ::fsync(folder) == 0 && copied;
        if (folder >= 0) {
            ::close(folder);
        }
        return copied;
    }

    std::vector<TableRows> mTables;
    const bool mDurable;
    const std::string mPath = QlmConfig::mQLM_PATH + "bare.db";
    const std::string mBackup = QlmConfig::mQLM_PATH + "bare.db_bak";
    sqlite3* mDb = nullptr;
    std::vector<sqlite3_stmt*> mPrepared;
    sqlite3_stmt* mBegin = nullptr;
    sqlite3_stmt* mCommit = nullptr;
    std::vector<sqlite3_stmt*> mDeletes;
    std::vector<sqlite3_stmt*> mInserts;
    // Per table and column, the parameter its value is bound to (0: none, the time of the write).
    std::vector<std::vector<int>> mParameters;
};

using Clock = std::chrono::steady_clock;

// Both writes take turns, so that they meet the same load on the disk, and they swap places
// every round: a write that always followed the other's syncs would pay for the disk still
// settling them. The figures are medians of many rounds, as the machine is shared.
void writeInTurns(benchmark::State& state, bool bareDurable = true, double goal = 1.3)
{
    const std::list<DEVICE> list = tenDevices();
    tarq::QlmDeviceProvider provider;
    provider.setDeviceList(DLIST_KNOWN, list);
    BareStore bare(rowsOfStore(QlmConfig::mDB_PATH), bareDurable);
    if (!bare.ready()) {
        state.SkipWithError("the bare statements could not be prepared");
        return;
    }
    std::vector<double> storeMs;
    std::vector<double> bareMs;
    const auto writeStore = [&] {
        const auto start = Clock::now();
        // The cost added to our side (ZORV_BENCH_OURS_COST_US), once a stored list, on the
        // writing thread.
        zorv::bench::burnOursCost();
        const bool written = provider.setDeviceList(DLIST_KNOWN, list);
        storeMs.push_back(zorv::bench::elapsedSince<std::milli>(start));
        return written;
    };
    const auto writeBare = [&] {
        const auto start = Clock::now();
        const bool written = bare.write();
        bareMs.push_back(zorv::bench::elapsedSince<std::milli>(start));
        return written;
    };
    bool storeFirst = true;
    for (auto _ : state) {
        const bool written = storeFirst ? writeStore() && writeBare() : writeBare() && writeStore();
        if (!written) {
            state.SkipWithError("a write failed");
            return;
        }
        storeFirst = !storeFirst;
    }
#ifdef BENCH_STORE_ON_TMPFS
    // A write in memory is the processor's work of a fraction of a millisecond, which a busy
    // loop's slice lifts or not: one unit a sample.
    zorv::bench::reportUnitsAgainstBare(state, "ms per write", storeMs, bareMs, goal, 1e3);
#else
    // A write on the disk waits for its syncs, whose times spread wider than the margin of the
    // lifted samples' rule whatever the loops do: the medians of all samples.
    zorv::bench::reportAgainstBare(state, "ms per write", storeMs, bareMs, goal);
#endif
    state.counters["held"] = zorv::bench::onOneRealTimeProcessor() ? 1 : 0;
}

#ifdef BENCH_STORE_ON_TMPFS
// The processor's work alone: the folder is in memory, so neither side waits for a sync.
void BM_StoreKnownListOnTmpfs(benchmark::State& state)
{
    struct statfs folder {};
    if (::statfs(QlmConfig::mQLM_PATH.c_str(), &folder) != 0 || folder.f_type != TMPFS_MAGIC) {
        state.SkipWithError("the data folder is not on a tmpfs");
        return;
    }
    writeInTurns(state);
}
BENCHMARK(BM_StoreKnownListOnTmpfs)->Iterations(zorv::bench::iterations(300))->Unit(benchmark::kMillisecond)->UseRealTime();
#else
void BM_StoreKnownListAgainstBareTransaction(benchmark::State& state)
{
    writeInTurns(state);
}
BENCHMARK(BM_StoreKnownListAgainstBareTransaction)->Iterations(zorv::bench::iterations(100))->Unit(benchmark::kMillisecond)->UseRealTime();

// The disk busy with another program's writes and syncs, as on a head unit that records or
// updates: the daemon writes the list on the thread that announces it next, so the writer's
// time is what the announcement waits. The bare side is the writer's least work on the same
// disk, a commit without a sync and no copy: the store's syncs and its copy must run behind
// the write, not in it.
class BusyDisk {
public:
    BusyDisk() : mThread([this] { fill(); }) {}
    ~BusyDisk()
    {
        mStopping = true;
        mThread.join();
        std::remove(mPath.c_str());
    }
    BusyDisk(const BusyDisk&) = delete;
    BusyDisk& operator=(const BusyDisk&) = delete;

private:
    void fill()
    {
        // Another program's work: at no real-time priority, on any processor, not on the
        // writer's turn alone.
        sched_param plain {};
        pthread_setschedparam(pthread_self(), SCHED_OTHER, &plain);
        cpu_set_t every;
        CPU_ZERO(&every);
        for (long cpu = 0; cpu < ::sysconf(_SC_NPROCESSORS_ONLN) && cpu < CPU_SETSIZE; ++cpu) {
            CPU_SET(static_cast<int>(cpu), &every);
        }
        pthread_setaffinity_np(pthread_self(), sizeof every, &every);
        const std::vector<char> block(1 << 20, 'x');
        const int fd = ::open(mPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0) {
            return;
        }
        while (!mStopping) {
            // Eight MiB at a time to the disk, the file kept from growing past 64 MiB.
            for (int i = 0; i < 8 && !mStopping; ++i) {
                if (!writeWhole(fd, reinterpret_cast<const unsigned char*>(block.data()), block.size())) {
                    break;
                }
            }
            ::fdatasync(fd);
            if (::lseek(fd, 0, SEEK_CUR) >= (64 << 20)) {
                ::lseek(fd, 0, SEEK_SET);
            }
        }
        ::close(fd);
    }

    const std::string mPath = QlmConfig::mQLM_PATH + "busy-disk";
    std::atomic<bool> mStopping{false};
    std::thread mThread;
};

void BM_KnownListWriteBesideABusyDisk(benchmark::State& state)
{
    const BusyDisk busy;
    writeInTurns(state, false, 1.5);
}
BENCHMARK(BM_KnownListWriteBesideABusyDisk)->Iterations(zorv::bench::iterations(100))->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace

// The writer and the store's backup thread run on one processor at the lowest real-time
// priority, held before the store starts its thread: our write hands its copy to that thread,
// and on a machine others load the thread waited for its turn in some writes and not in others
// (the tmpfs write read 1.37 once in a run beside other builds, 1.13 to 1.20 in the others).
// The bare transaction makes its copy on the writer's thread; both wait by blocking.
int main(int argc, char** argv)
{
    const zorv::bench::RealTimeOnOneProcessor sameProcessor;
    return zorv::bench::runCases(argc, argv);
}
