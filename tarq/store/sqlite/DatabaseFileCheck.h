#pragma once

#include <string>

namespace tarq {

// Opens the file read-only on a connection of its own and runs SQLite's quick integrity
// check; true only when the file is a readable database that answers "ok".
bool isIntactDatabaseFile(const std::string& path);

} // namespace tarq
