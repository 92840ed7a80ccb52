#include "tarq/store/sqlite/StoreConnection.h"

#include <mutex>
#include <sqlite3.h>

namespace tarq {

namespace {

// The store's database is a few dozen pages; the bound only caps the address space a map takes.
constexpr const char* kMapDatabaseFile = "PRAGMA mmap_size = 4194304 ;";

// Process-wide choices, which SQLite accepts only before it first initialises. SQLite serves
// nothing but the store in this process, and the store opens its connections one at a time,
// so nothing else calls into SQLite while they are made.
void configureSqliteOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // By default every connection allocates its first 20 page-cache lines in one block and
        // threads them all together at its first read, touching ~90 KB of fresh memory even
        // for a database of a few pages. Without that block each line is allocated when a page
        // is first read. Refused (and harmless) when SQLite is already initialised.
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, static_cast<void*>(nullptr), 0, 0);
    });
}

} // namespace

int openStoreConnection(const std::string& path, int flags, sqlite3** handle)
{
    configureSqliteOnce();
    const int rc = sqlite3_open_v2(path.c_str(), handle, flags, nullptr);
    if (rc == SQLITE_OK) {
        // Pages that are only read (the integrity check at start reads every page, the
        // start-up reads the tables) come straight from the kernel's cache of the file through
        // a read-only map, instead of being copied into freshly allocated cache lines. Writes
        // still go through the page cache and the journal as before. SQLite falls back to
        // plain reads for whatever the map does not cover, e.g. a last page cut short. A map
        // that cannot be set up only costs that saving, so its outcome is not checked.
        sqlite3_exec(*handle, kMapDatabaseFile, nullptr, nullptr, nullptr);
    }
    return rc;
}

} // namespace tarq
