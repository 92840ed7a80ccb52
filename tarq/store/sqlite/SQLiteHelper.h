#pragma once
// The device store's only access to SQLite.

#include "tarq/store/sqlite/DatabaseImage.h"
#include "tarq/store/sqlite/DeleteOptions.h"
#include "tarq/store/sqlite/SimpleCursor.h"
#include "tarq/store/sqlite/SqlValue.h"
#include "tarq/store/sqlite/StatementCache.h"
#include "tarq/store/sqlite/WhereConditionType.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_file;

namespace tarq {

// The device store's only access to SQLite: one connection, statements composed from the
// store's own table and column names with every value bound as a parameter, and query results
// read into cursors of text cells. Calls must not overlap; the device provider serialises them.
class SQLiteHelper {
public:
    // "[SQL3][operation] ": the start of the lines of the database helper (TARQ_LOG).
    static std::string tag(const char* operation);

    using Callback = int (*)(void*, int, char**, char**);

    SQLiteHelper();
    virtual ~SQLiteHelper();
    SQLiteHelper(const SQLiteHelper&) = delete;
    SQLiteHelper& operator=(const SQLiteHelper&) = delete;

    int open(int flags);
    bool openDatabase(const std::string& path, int flags);
    int close();
    bool closeDatabase();
    bool isOpen() const { return mDB != nullptr; }
    // Whether a transaction is open on the connection.
    bool isInTransaction() const;

    // BEGIN, COMMIT and ROLLBACK on the connection; each answers the SQLite result code.
    int transaction();
    int commit();
    int rollback();
    // Statements that stand or fall together: a transaction of their own, or a savepoint
    // inside a transaction that a caller opened, which they then never end.
    int beginUnit();
    int commitUnit();
    int rollbackUnit();

    // With the transaction flag set the statement runs in a transaction of its own; inside a
    // transaction that a caller opened it runs in a savepoint instead, so it never ends the
    // caller's transaction.
    int executeSql(const std::string& sql, Callback callback, void* argument, bool transaction);
    int executeSql(const std::string& sql, bool transaction);
    int createTable(const std::string& statement);

    // Column and value lists of different lengths are refused (SQLITE_MISUSE), never run.
    int insert(const std::string& table, const std::vector<std::string>& columns,
               const SqlValues& values, bool transaction, int* rowId);
    // The text of an insert of the columns, each value a parameter, and the local time of the
    // write in `localTimeColumn` when one is named: made once by a caller that writes many rows.
    static std::string insertText(const std::string& table, const std::vector<std::string>& columns,
                                  const std::string& localTimeColumn = std::string());
    // One row through a statement of insertText(), its texts bound in order, as insert() writes
    // it; the new row's id in `rowId` when one is asked for. A row of another length than the
    // statement's parameters is refused (SQLITE_MISUSE).
    int insertRow(const std::string& insertSql, const std::vector<std::string>& texts, bool transaction,
                  int* rowId);
    // Rows under one integer key, through one statement of insertText() whose first column is
    // the key: the key bound as the integer it is, each row's texts after it. A row of another
    // length is refused (SQLITE_MISUSE) before any is written; stops at the first row that fails.
    int insertRows(const std::string& insertSql, int64_t key, const std::vector<std::vector<std::string>>& rows);
    int update(const std::string& table, const std::vector<std::string>& columns,
               const SqlValues& values, WHERE_CONDITION_TYPE_e whereType,
               const std::vector<std::string>& whereColumns,
               const std::vector<std::string>& whereValues, bool transaction);
    int deleteRecord(const std::string& table, WHERE_CONDITION_TYPE_e whereType,
                     const std::vector<std::string>& whereColumns, const std::vector<std::string>& whereValues,
                     const DeleteOptions& options = DeleteOptions());
    int deleteRecord(const std::string& table, const DeleteOptions& options = DeleteOptions());
    int deleteRecord(const std::string& table, const std::string& clause, const std::vector<std::string>& clauseValues,
                     const DeleteOptions& options = DeleteOptions());
    int deleteTable(const std::string& table, bool transaction);
    // Starts the table's AUTOINCREMENT counter again (its row in SQLITE_SEQUENCE set to 0).
    int resetSequence(const std::string& table, bool transaction);
    // The rows the last statement on the connection changed.
    int changes() const;

    int64_t getLastInsertRowId() const;
    bool isTableExist(const std::string& table);

    // The clause text marks each value with "?"; the values are bound in that order.
    std::unique_ptr<SimpleCursor> query(const std::string& table,
                                        const std::vector<std::string>& columns,
                                        const std::string& clause,
                                        const std::vector<std::string>& clauseValues);
    std::unique_ptr<SimpleCursor> query(const std::string& table,
                                        const std::vector<std::string>& columns,
                                        WHERE_CONDITION_TYPE_e whereType,
                                        const std::vector<std::string>& whereColumns,
                                        const std::vector<std::string>& whereValues);
    std::unique_ptr<SimpleCursor> query(const std::string& table);

    // False when SQLite's quick integrity check finds the open database damaged (or not a
    // database at all), or when its file is cut short inside a page; a database that is only
    // locked for the moment counts as intact.
    bool checkIntegrity();

    // The bytes that the open database's file holds, as this connection sees them: inside a
    // transaction of its own, with the changes that are not yet committed. Empty when the
    // database cannot be read.
    DatabaseImage imageOfDatabase();
    // The connection's own handle on the database file, for a sync of it on another thread
    // while the connection stays open (null when none is open). Another descriptor of the file,
    // once closed, would drop every lock the connection holds on it (POSIX record locks).
    sqlite3_file* databaseFile();

private:
    int runInOwnTransaction(bool transaction, const std::function<int()>& statement);
    int runWord(const char* operation, const char* sql);
    int runComposed(const std::string& sql, const std::vector<std::string>& parameters,
                    bool transaction);
    int stepComposed(const std::string& sql, const std::vector<std::string>& parameters);
    // The kept statement of the text; an empty use, its failure logged and in `rc`, when it
    // cannot be prepared.
    StatementCache::Use acquireStatement(const std::string& sql, int& rc);
    // Binds the texts from parameter `first` on, steps the statement to its end and resets
    // it; logs a failure.
    int stepBound(sqlite3_stmt* stmt, const std::vector<std::string>& parameters, int first = 1);
    std::unique_ptr<SimpleCursor> queryInternal(const std::string& sql,
                                                const std::vector<std::string>& parameters);
    void queryParseRow(SimpleCursor* cursor, sqlite3_stmt* stmt, int columnCount);
    bool getWhereForColumn(WHERE_CONDITION_TYPE_e whereType,
                           const std::vector<std::string>& whereColumns,
                           const std::vector<std::string>& whereValues, std::string& clause);
    bool getUpdateCommand(const std::string& table, const std::vector<std::string>& columns,
                          const SqlValues& values, const std::string& clause,
                          std::vector<std::string>& parameters, std::string& statement);
    bool bindTexts(sqlite3_stmt* stmt, const std::vector<std::string>& parameters, int first = 1);

    sqlite3* mDB;
    std::string mDbPath;
    // Emptied whenever the connection closes.
    StatementCache mStatements;
    // The open units, innermost last: true for a savepoint, false for a transaction of its own.
    std::vector<bool> mUnits;
};

} // namespace tarq
