#include "tarq/store/sqlite/DatabaseFileCheck.h"

#include <cstring>
#include <sqlite3.h>

namespace tarq {

bool isIntactDatabaseFile(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    bool intact = false;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check ;", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char* answer = sqlite3_column_text(stmt, 0);
        intact = answer != nullptr && std::strcmp(reinterpret_cast<const char*>(answer), "ok") == 0 &&
                 sqlite3_step(stmt) == SQLITE_DONE;
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return intact;
}

} // namespace tarq
