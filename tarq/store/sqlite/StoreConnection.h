#pragma once

#include <string>

struct sqlite3;

namespace tarq {

// Opens a connection to a database of the store (sqlite3_open_v2 with `flags`) that reads the
// file through a read-only map; answers the SQLite result code. As with sqlite3_open_v2,
// `handle` may be set even when the open fails and must then be closed.
int openStoreConnection(const std::string& path, int flags, sqlite3** handle);

// Makes SQLite allocate each page-cache line when a page is first read, instead of a block of
// lines per connection. A process-wide setting: for the process that owns the store, called
// before it first uses SQLite and while no other thread does; without effect once SQLite is
// initialised.
void allocatePageCacheOnDemand();

} // namespace tarq
