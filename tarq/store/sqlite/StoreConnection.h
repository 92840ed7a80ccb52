#pragma once

#include <string>

struct sqlite3;

namespace tarq {

// Opens a connection to a database of the store (sqlite3_open_v2 with `flags`) and sets it up
// to touch as little fresh memory as reading the store needs; answers the SQLite result code.
// As with sqlite3_open_v2, `handle` may be set even when the open fails and must be closed.
int openStoreConnection(const std::string& path, int flags, sqlite3** handle);

} // namespace tarq
