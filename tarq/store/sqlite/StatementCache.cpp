// The prepared statements of one connection, kept by their text.
#include "tarq/store/sqlite/StatementCache.h"

#include <sqlite3.h>

namespace tarq {

StatementCache::Use::Use(Use&& other) noexcept : mStatement(other.mStatement), mKept(other.mKept)
{
    other.mStatement = nullptr;
}

StatementCache::Use::~Use()
{
    if (mStatement == nullptr) {
        return;
    }
    if (mKept) {
        sqlite3_reset(mStatement);
        sqlite3_clear_bindings(mStatement);
    } else {
        sqlite3_finalize(mStatement);
    }
}

StatementCache::~StatementCache()
{
    clear();
}

StatementCache::Use StatementCache::acquire(sqlite3* db, const std::string& sql, int& rc)
{
    const auto kept = mStatements.find(sql);
    // A statement still stepping (a use inside another use of the same text) is not shared.
    if (kept != mStatements.end() && sqlite3_stmt_busy(kept->second) == 0) {
        rc = SQLITE_OK;
        return Use(kept->second, true);
    }
    sqlite3_stmt* statement = nullptr;
    rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size() + 1), &statement, nullptr);
    if (rc != SQLITE_OK || statement == nullptr) {
        sqlite3_finalize(statement);
        return Use(nullptr, false);
    }
    if (kept != mStatements.end() || mStatements.size() >= kCapacity) {
        return Use(statement, false);
    }
    mStatements.emplace(sql, statement);
    return Use(statement, true);
}

void StatementCache::clear()
{
    for (auto& entry : mStatements) {
        sqlite3_finalize(entry.second);
    }
    mStatements.clear();
}

} // namespace tarq
