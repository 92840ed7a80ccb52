// Makes SQLite allocate each page-cache line when a page is first read.
#include "tarq/store/sqlite/PageCacheSetting.h"

#include <mutex>
#include <sqlite3.h>

namespace tarq {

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
