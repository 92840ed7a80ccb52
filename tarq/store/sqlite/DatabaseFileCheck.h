#pragma once
// Opens the file read-only on a connection of its own and runs SQLite's quick integrity check.

#include <string>

namespace tarq {

// Opens the file read-only on a connection of its own and runs SQLite's quick integrity
// check; true only when the file is a readable database that answers "ok" and holds whole
// pages (hasWholePages).
bool isIntactDatabaseFile(const std::string& path);

// True when the file's length is a whole number of its pages and covers the page count that
// its header records (when that count is valid); an empty file holds no page and is whole.
// SQLite reads the missing end of a file cut short inside a page as zeros, so such a file
// passes its integrity checks and serves shortened records.
bool hasWholePages(const std::string& path);

} // namespace tarq
