#include "tarq/store/sqlite/StoreConnection.h"

#include <mutex>
#include <sqlite3.h>

namespace tarq {

namespace {

// The store's database is a few dozen pages; the bound only caps the address space a map takes.
constexpr const char* kMapDatabaseFile = "PRAGMA mmap_size = 4194304 ;";

} // namespace

int openStoreConnection(const std::string& path, int flags, sqlite3** handle)
{
    const int rc = sqlite3_open_v2(path.c_str(), handle, flags, nullptr);
    if (rc == SQLITE_OK) {
        // Pages that are only read (the integrity check at start reads every page, the
        // start-up reads the tables) come straight from the kernel's cache of the file through
        // the map, instead of being copied into freshly allocated cache lines. Writes still go
        // through the page cache and the journal as before, and SQLite reads whatever the map
        // does not cover (e.g. a last page cut short) as before. SQLite reads the map only
        // inside a read transaction, after checking the file's size, so a file that another
        // connection shortened is mapped anew; the store itself never shortens a database in
        // place (its copies are renamed over it). A map that cannot be set up only costs the
        // saving, so its outcome is not checked.
        sqlite3_exec(*handle, kMapDatabaseFile, nullptr, nullptr, nullptr);
    }
    return rc;
}

void allocatePageCacheOnDemand()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // By default every connection allocates its first 20 cache lines in one block and
        // threads them all together at its first read, touching ~90 KB of fresh memory even
        // for a database of a few pages. Refused (and harmless) once SQLite is initialised.
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, static_cast<void*>(nullptr), 0, 0);
    });
}

} // namespace tarq
