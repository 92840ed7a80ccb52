// Cost of one known-list write through the device store, next to the floor that SQLite itself
// sets: one bare transaction that deletes and inserts exactly the same rows in a database of
// the same shape, with the same (default) journal and sync settings. The store's write also
// refreshes the "_bak" copy, which the bare transaction does not. The store writes its errors
// and warnings, as in the car.
#include "bench/GoalRatio.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/store/QlmDeviceProvider.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Runs before the settings are read at load: the benchmark works in a directory of its own,
// removed again when it ends.
struct BenchDataDirectory {
    BenchDataDirectory()
    {
        if (std::getenv("TARQ_DATA_DIR") == nullptr) {
            char pattern[] = "/tmp/bench_store.XXXXXX";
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

// One table of the store as the bare transaction rewrites it.
struct TableRows {
    std::string table;
    std::string createSql;
    std::vector<std::vector<std::string>> rows;
};

std::vector<TableRows> rowsOfStore(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::vector<TableRows> tables;
    for (const std::string& table : kTables) {
        TableRows rows{table, "", {}};
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = ?", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            rows.createSql = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
        sqlite3_prepare_v2(db, ("SELECT * FROM " + table).c_str(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char* text = sqlite3_column_text(stmt, i);
                row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
            }
            rows.rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        tables.push_back(rows);
    }
    sqlite3_close_v2(db);
    return tables;
}

// The bare transaction: the same rows, deleted and inserted again, in a database of the same
// shape with the same (default) journal and sync settings.
class BareStore {
public:
    explicit BareStore(std::vector<TableRows> tables) : mTables(std::move(tables))
    {
        const std::string path = QlmConfig::mQLM_PATH + "bare.db";
        std::remove(path.c_str());
        sqlite3_open_v2(path.c_str(), &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        for (const TableRows& table : mTables) {
            sqlite3_exec(mDb, table.createSql.c_str(), nullptr, nullptr, nullptr);
        }
    }
    ~BareStore() { sqlite3_close_v2(mDb); }

    bool write()
    {
        sqlite3_exec(mDb, "BEGIN", nullptr, nullptr, nullptr);
        for (const TableRows& table : mTables) {
            sqlite3_exec(mDb, ("DELETE FROM " + table.table).c_str(), nullptr, nullptr, nullptr);
            for (const std::vector<std::string>& row : table.rows) {
                std::string sql = "INSERT INTO " + table.table + " VALUES (";
                for (std::size_t i = 0; i < row.size(); ++i) {
                    sql += i == 0 ? "?" : ", ?";
                }
                sql += ")";
                sqlite3_stmt* stmt = nullptr;
                sqlite3_prepare_v2(mDb, sql.c_str(), -1, &stmt, nullptr);
                for (std::size_t i = 0; i < row.size(); ++i) {
                    sqlite3_bind_text(stmt, static_cast<int>(i + 1), row[i].c_str(), -1, SQLITE_TRANSIENT);
                }
                sqlite3_step(stmt);
                sqlite3_finalize(stmt);
            }
        }
        return sqlite3_exec(mDb, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    std::vector<TableRows> mTables;
    sqlite3* mDb = nullptr;
};

using Clock = std::chrono::steady_clock;

// Both writes take turns, so that they meet the same load on the disk, and they swap places
// every round: a write that always followed the other's syncs would pay for the disk still
// settling them. The figures are medians of many rounds, as the machine is shared.
void BM_StoreKnownListAgainstBareTransaction(benchmark::State& state)
{
    const std::list<DEVICE> list = tenDevices();
    tarq::QlmDeviceProvider provider;
    provider.setDeviceList(DLIST_KNOWN, list);
    BareStore bare(rowsOfStore(QlmConfig::mDB_PATH));
    std::vector<double> storeMs;
    std::vector<double> bareMs;
    const auto writeStore = [&] {
        const auto start = Clock::now();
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
            break;
        }
        storeFirst = !storeFirst;
    }
    zorv::bench::reportAgainstBare(state, "ms per write", storeMs, bareMs, 1.3);
}
BENCHMARK(BM_StoreKnownListAgainstBareTransaction)->Iterations(zorv::bench::iterations(100))->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
