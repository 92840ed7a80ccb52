// The device store's only access to SQLite.
#include "tarq/store/sqlite/SQLiteHelper.h"

#include "common/Settings.h"
#include "tarq/store/log/StoreLog.h"
#include "tarq/store/sqlite/DatabaseFileCheck.h"

#include <sqlite3.h>

#include <chrono>

namespace tarq {

namespace {

constexpr const char* kTag = "[SQL3]";
// Another process (a reader of the store) may hold the file lock for a moment; wait a bounded
// time for it instead of failing at once, and never wait forever. TARQ_DB_BUSY_TIMEOUT_MS
// replaces it (read at each open).
constexpr int kBusyTimeoutMs = 3000;
constexpr const char* kSavepoint = "tarq_statement";

// Serves both SQLite's own busy handler and the wait on a live journal, so that the two are
// bounded by the same setting.
int busyTimeoutMs()
{
    return zorv::positiveSetting("TARQ_DB_BUSY_TIMEOUT_MS", kBusyTimeoutMs);
}

// A read-only connection looks for a crashed writer's journal by checking the writer's lock,
// then the journal's first bytes: a writer that begins its next transaction between the two has
// its live journal taken for a crashed one's, which only a writable connection could roll back,
// and SQLite answers SQLITE_READONLY_ROLLBACK where a writable connection would have waited for
// the lock. A read begins so at its first step, and at its statement's preparation when that
// reads the schema (a connection's first statement, or the first after a change of the schema):
// there the answer is waited out as a busy database is, for the busy time-out; a journal that is
// truly left over stays a failure.
bool liveJournalTakenForCrashed(sqlite3* db, int rc)
{
    // SQLITE_READONLY alone also answers a write on a read-only connection, which no waiting would
    // cure. The exact reason is asked of the connection, so this has to run before another call on
    // it replaces the error.
    return rc == SQLITE_READONLY && sqlite3_extended_errcode(db) == SQLITE_READONLY_ROLLBACK;
}

// A steady clock keeps the wait bounded when the system time is set forwards or backwards
// meanwhile.
std::chrono::steady_clock::time_point liveJournalDeadline()
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs());
}

// Repeats a statement's first step until the answer is something other than a live journal or the
// time is up. No row has been delivered at that point, so starting over can neither lose nor
// repeat one; later steps must not be retried in this way.
int firstReadStep(sqlite3* db, sqlite3_stmt* stmt)
{
    const auto deadline = liveJournalDeadline();
    int rc = sqlite3_step(stmt);
    while (liveJournalTakenForCrashed(db, rc) && std::chrono::steady_clock::now() < deadline) {
        // The reset puts the failed statement back to its start and keeps its bound values, so the
        // next step tries for the lock afresh.
        sqlite3_reset(stmt);
        sqlite3_sleep(1);
        rc = sqlite3_step(stmt);
    }
    return rc;
}

// The same wait as firstReadStep, for a preparation that has to read the schema. At least one
// attempt is made, and `rc` holds the outcome of the last one, so a time-out reaches the caller as
// the failure itself. A failed Use ends with its round, before the statement is acquired again.
StatementCache::Use preparedRead(StatementCache& statements, sqlite3* db, const std::string& sql, int& rc)
{
    const auto deadline = liveJournalDeadline();
    for (;;) {
        StatementCache::Use stmt = statements.acquire(db, sql, rc);
        if (!liveJournalTakenForCrashed(db, rc) || std::chrono::steady_clock::now() >= deadline) {
            return stmt;
        }
        sqlite3_sleep(1);
    }
}
// Nested units share this one name. SQLite takes ROLLBACK TO and RELEASE to mean the latest
// savepoint so named, hence units have to end in the reverse order of their start.
constexpr const char* kUnitSavepoint = "tarq_unit";

// {"id", "name"} becomes "id, name", and an empty list an empty text. The names enter the
// statement as they are; only values can be bound.
std::string joinColumns(const std::vector<std::string>& columns)
{
    std::string joined;
    for (const std::string& column : columns) {
        if (!joined.empty()) {
            joined += ", ";
        }
        joined += column;
    }
    return joined;
}

// The local-time expression itself, or "?" with the value's text appended to the parameters.
std::string placeholderOf(const SqlValue& value, std::vector<std::string>& parameters)
{
    // An expression has to stand in the statement itself, as a bound text would be stored
    // literally. It takes no parameter, so there can be fewer parameters than values.
    if (value.isLocalTimeNow()) {
        return kDateTimeNowLocal;
    }
    parameters.push_back(value.text());
    return "?";
}

void logSizeMismatch(const char* operation, std::size_t columns, std::size_t values)
{
    TARQ_LOG_START(TARQ_SQL_HELPER, DLT_LOG_ERROR, storeLineStart(kTag, operation), kErr,
                   "size is not matched. columns.size():", static_cast<unsigned long>(columns),
                   " values.size():", static_cast<unsigned long>(values));
}

} // namespace

std::string SQLiteHelper::tag(const char* operation)
{
    return tarq::storeLineStart(kTag, operation);
}

SQLiteHelper::SQLiteHelper() : mDB(nullptr)
{
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_SQL_HELPER, "SQLH", "SQLiteHelper");
    TARQ_LOG(TARQ_SQL_HELPER, DLT_LOG_DEBUG, "costructor");
}

// The log context is given up last, because close() and the line after it still log through it.
SQLiteHelper::~SQLiteHelper()
{
    close();
    TARQ_LOG(TARQ_SQL_HELPER, DLT_LOG_INFO, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_SQL_HELPER);
}

// Opens the file at mDbPath, which has to be set before, and returns SQLite's result code. The
// handle reaches mDB only on success, so after a failure the helper counts as closed and its
// methods answer with an error.
int SQLiteHelper::open(int flags)
{
    if (mDB != nullptr) {
        close();
    }
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(mDbPath.c_str(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The message belongs to the handle and is copied before the handle is released. SQLite
        // gives no handle when it lacks the memory for one; the text then comes from the code
        // alone.
        const std::string message = handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
        TARQ_LOG(TARQ_SQL_HELPER, DLT_LOG_ERROR, kErr, "sqite3 open fail, rc :", rc, ", error:", message,
                 ", path:", mDbPath);
        // A failed open may still hand back a handle; it is of no use and is released now.
        if (handle != nullptr) {
            sqlite3_close_v2(handle);
        }
        return rc;
    }
    mDB = handle;
    sqlite3_busy_timeout(mDB, busyTimeoutMs());
    if ((flags & SQLITE_OPEN_READONLY) == 0) {
        // A writer's commit leaves its pages to the kernel and returns: the daemon writes on the
        // thread that announces the list next, and a sync there waited for every other write of
        // a busy disk. The store syncs the file and its "_bak" copy behind the commit (see
        // QlmSchemaProvider::makeDurableBehind); a killed process loses nothing of a commit.
        runWord("open", "PRAGMA synchronous=OFF");
        // The rollback journal stays in the folder between commits, its header zeroed at each
        // commit (which no reader takes for a hot journal), instead of being created and removed
        // with every commit: both change the folder, and waited for its blocks on the disk while
        // the store's backup thread synced the copy and the folder. The database file's format is
        // the same; a killed writer's journal is still hot and rolled back at the next open.
        // Every removal of the database removes its journal too (removeJournalFiles).
        runWord("open", "PRAGMA journal_mode=PERSIST");
    }
    TARQ_LOG(TARQ_SQL_HELPER, DLT_LOG_DEBUG, "sqite3 open success, rc :", rc, ", path:", mDbPath);
    return rc;
}

// The old connection is closed before the path changes, so that the lines logged by close() still
// name the file they are about.
bool SQLiteHelper::openDatabase(const std::string& path, int flags)
{
    close();
    mDbPath = path;
    const int rc = open(flags);
    if (rc != SQLITE_OK) {
        TARQ_LOG(TARQ_SQL_HELPER, DLT_LOG_ERROR, kErr, "open fail, rc :", rc, ", path:", mDbPath);
        return false;
    }
    TARQ_LOG(TARQ_SQL_HELPER, DLT_LOG_DEBUG, "open success, rc :", rc, ", path:", mDbPath);
    return true;
}

// Closes the connection and forgets what belonged to it. SQLITE_ERROR means that there was nothing
// to close, which open() and openDatabase() take as normal.
int SQLiteHelper::close()
{
    if (mDB == nullptr) {
        // Nothing was opened yet (a first start closes before it creates the database).
        TARQ_LOG(TARQ_SQL_HELPER, DLT_LOG_DEBUG, "mDB is nullptr.");
        return SQLITE_ERROR;
    }
    // A connection with statements left open would only close once they are finalized.
    mStatements.clear();
    // The open units belonged to this connection. An entry left over would make commitUnit or
    // rollbackUnit on the next connection name a savepoint that does not exist there.
    mUnits.clear();
    const int rc = sqlite3_close_v2(mDB);
    if (rc != SQLITE_OK) {
        TARQ_LOG(TARQ_SQL_HELPER, DLT_LOG_ERROR, kErr, "sqite3 close fail, rc :", rc, ", path:", mDbPath);
        return rc;
    }
    mDB = nullptr;
    TARQ_LOG(TARQ_SQL_HELPER, DLT_LOG_INFO, "sqite3 close success, rc :", rc, ", path:", mDbPath);
    return rc;
}

// Unlike close(), it treats a connection that is already closed as worth a warning and answers
// false.
bool SQLiteHelper::closeDatabase()
{
    if (mDB == nullptr) {
        TARQ_LOG(TARQ_SQL_HELPER, DLT_LOG_WARN, kWarn, "Already!!! DB was closed.");
        return false;
    }
    const int rc = close();
    if (rc != SQLITE_OK) {
        TARQ_LOG(TARQ_SQL_HELPER, DLT_LOG_ERROR, kErr, "close fail, rc :", rc, ", path:", mDbPath);
        return false;
    }
    TARQ_LOG(TARQ_SQL_HELPER, DLT_LOG_INFO, "close success, rc :", rc, ", path:", mDbPath);
    return true;
}

int SQLiteHelper::runWord(const char* operation, const char* sql)
{
    if (mDB == nullptr) {
        return SQLITE_ERROR;
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(mDB, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        TARQ_LOG_AS(TARQ_SQL_HELPER, DLT_LOG_ERROR, operation, kErr,
                    "execSQL Error : ", std::string(error != nullptr ? error : sqlite3_errstr(rc)));
    }
    // SQLite allocated the message, so SQLite has to free it; a null pointer is accepted.
    sqlite3_free(error);
    return rc;
}

int SQLiteHelper::transaction()
{
    return runWord("transaction", "BEGIN");
}

int SQLiteHelper::commit()
{
    return runWord("commit", "COMMIT");
}

int SQLiteHelper::rollback()
{
    return runWord("rollback", "ROLLBACK");
}

// Starts a piece of work that can be undone by itself, whether or not a transaction is open. The
// outermost unit runs BEGIN and records false; a unit begun inside it runs SAVEPOINT and records
// true. The record tells commitUnit and rollbackUnit which words end the unit.
int SQLiteHelper::beginUnit()
{
    const bool nested = isInTransaction();
    const int rc = nested ? runWord("transaction", (std::string("SAVEPOINT ") + kUnitSavepoint).c_str())
                          : transaction();
    // A unit that failed to begin leaves no entry. It must not be ended either: commitUnit or
    // rollbackUnit would then end the unit around it.
    if (rc == SQLITE_OK) {
        mUnits.push_back(nested);
    }
    return rc;
}

// Ends the innermost unit. Releasing a nested one merely joins its changes to the transaction
// around it: they are committed with the outermost unit, and lost if that one is rolled back.
int SQLiteHelper::commitUnit()
{
    // With no unit recorded the call ends a transaction that was begun by transaction().
    if (mUnits.empty()) {
        return commit();
    }
    const int rc =
        mUnits.back() ? runWord("commit", (std::string("RELEASE ") + kUnitSavepoint).c_str()) : commit();
    // A unit whose commit failed is still open, for the caller's rollbackUnit.
    if (rc == SQLITE_OK) {
        mUnits.pop_back();
    }
    return rc;
}

// Undoes the innermost unit and leaves those around it open. Its entry is removed before any
// statement runs, so in contrast to commitUnit the unit counts as ended even when the rollback
// reports an error.
int SQLiteHelper::rollbackUnit()
{
    if (mUnits.empty()) {
        return rollback();
    }
    const bool nested = mUnits.back();
    mUnits.pop_back();
    if (!nested) {
        return rollback();
    }
    const int rc = runWord("rollback", (std::string("ROLLBACK TO ") + kUnitSavepoint).c_str());
    // ROLLBACK TO undoes the changes but leaves the savepoint itself in place; RELEASE takes it
    // away. The caller gets the result of the rollback, not of this step.
    runWord("commit", (std::string("RELEASE ") + kUnitSavepoint).c_str());
    return rc;
}

// Asks SQLite rather than mUnits, so it also sees a transaction begun by transaction(), and one
// that SQLite has ended by itself after a severe error such as a full disk.
bool SQLiteHelper::isInTransaction() const
{
    return mDB != nullptr && sqlite3_get_autocommit(mDB) == 0;
}

// Runs `statement` so that a failure leaves none of its changes behind. With `transaction` false
// it runs as it is: inside whatever transaction is open, or with SQLite committing each statement
// by itself. Otherwise it gets a savepoint when a transaction is open and a transaction of its own
// when none is. The result is the statement's code, or that of the BEGIN or COMMIT that failed.
int SQLiteHelper::runInOwnTransaction(bool transaction, const std::function<int()>& statement)
{
    if (!transaction) {
        return statement();
    }
    if (isInTransaction()) {
        // A caller's transaction is open: keep it open, undo only this statement on failure.
        runWord("executeSql", (std::string("SAVEPOINT ") + kSavepoint).c_str());
        const int rc = statement();
        if (rc != SQLITE_OK) {
            runWord("rollback", (std::string("ROLLBACK TO ") + kSavepoint).c_str());
        }
        // Needed on both paths: after a success it joins the changes to the caller's transaction,
        // and after a ROLLBACK TO it removes the savepoint, which is still there.
        runWord("commit", (std::string("RELEASE ") + kSavepoint).c_str());
        return rc;
    }
    const int begin = this->transaction();
    if (begin != SQLITE_OK) {
        return begin;
    }
    int rc = statement();
    if (rc == SQLITE_OK) {
        rc = commit();
        // A commit refused because the database is busy leaves the transaction open, and the next
        // BEGIN would fail inside it.
        if (rc != SQLITE_OK) {
            rollback();
        }
    } else {
        // The result of the rollback is not used: the caller should learn why the statement
        // failed.
        rollback();
    }
    return rc;
}

// For a complete statement text without bound values, which is compiled anew at each call.
// `callback` gets the rows, if there are any; when it returns non-zero SQLite stops with
// SQLITE_ABORT, which undoes the statement if `transaction` is set.
int SQLiteHelper::executeSql(const std::string& sql, Callback callback, void* argument,
                             bool transaction)
{
    if (mDB == nullptr) {
        return SQLITE_ERROR;
    }
    return runInOwnTransaction(transaction, [&]() {
        char* error = nullptr;
        const int rc = sqlite3_exec(mDB, sql.c_str(), callback, argument, &error);
        if (rc != SQLITE_OK && error != nullptr) {
            TARQ_LOG_AS(TARQ_SQL_HELPER, DLT_LOG_ERROR, "executeSql", kErr, "execSQL Error : ", std::string(error));
        }
        sqlite3_free(error);
        return rc;
    });
}

int SQLiteHelper::executeSql(const std::string& sql, bool transaction)
{
    return executeSql(sql, nullptr, nullptr, transaction);
}

int SQLiteHelper::createTable(const std::string& statement)
{
    return executeSql(statement, true);
}

// Binds the texts to consecutive parameters, starting at number `first`, where SQLite counts from
// 1. With first = 2 and three texts the statement must have 3 + 2 - 1 = 4 parameters. The count is
// compared beforehand because SQLite would read a parameter left unbound as NULL without any
// error.
bool SQLiteHelper::bindTexts(sqlite3_stmt* stmt, const std::vector<std::string>& parameters, int first)
{
    if (sqlite3_bind_parameter_count(stmt) != static_cast<int>(parameters.size()) + first - 1) {
        TARQ_LOG_AS(TARQ_SQL_HELPER, DLT_LOG_ERROR, "bind", kErr,
                    "size is not matched. parameters:", sqlite3_bind_parameter_count(stmt) - (first - 1),
                    " values.size():", static_cast<unsigned long>(parameters.size()));
        return false;
    }
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const std::string& value = parameters[i];
        // The texts outlive the statement's use, which unbinds them as it ends: no copy.
        if (sqlite3_bind_text(stmt, static_cast<int>(i) + first, value.data(),
                              static_cast<int>(value.size()), SQLITE_STATIC) != SQLITE_OK) {
            return false;
        }
    }
    return true;
}

// Fetches a prepared statement from the cache and logs a failure. The result is either a usable
// statement with `rc` at SQLITE_OK or none with an error in `rc`.
StatementCache::Use SQLiteHelper::acquireStatement(const std::string& sql, int& rc)
{
    rc = SQLITE_OK;
    StatementCache::Use stmt = mStatements.acquire(mDB, sql, rc);
    if (!stmt) {
        TARQ_LOG_AS(TARQ_SQL_HELPER, DLT_LOG_ERROR, "executeSql", kErr,
                    "execSQL Error : ", std::string(sqlite3_errmsg(mDB)));
        // A text without any statement in it, such as an empty one, compiles to nothing without an
        // error. The code is replaced so that a caller returning `rc` does not report success.
        rc = rc != SQLITE_OK ? rc : SQLITE_ERROR;
    }
    return stmt;
}

// Binds and runs a statement to its end, dropping any rows, and turns SQLITE_DONE into SQLITE_OK
// so that callers have one value for success.
int SQLiteHelper::stepBound(sqlite3_stmt* stmt, const std::vector<std::string>& parameters, int first)
{
    if (!bindTexts(stmt, parameters, first)) {
        return SQLITE_MISUSE;
    }
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_step(stmt);
    } while (rc == SQLITE_ROW);
    // A statement has to be reset before it can take new values, which insertRows relies on
    // between its rows. The error of a failed step stays on the connection and can still be logged
    // after it.
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) {
        TARQ_LOG_AS(TARQ_SQL_HELPER, DLT_LOG_ERROR, "executeSql", kErr,
                    "execSQL Error : ", std::string(sqlite3_errmsg(mDB)));
        return rc;
    }
    return SQLITE_OK;
}

// Holds the statement just for this call. `parameters` has to stay alive until then, since the
// texts are bound without a copy.
int SQLiteHelper::stepComposed(const std::string& sql, const std::vector<std::string>& parameters)
{
    int rc = SQLITE_OK;
    const StatementCache::Use stmt = acquireStatement(sql, rc);
    return stmt ? stepBound(stmt.get(), parameters) : rc;
}

// The common way of the insert, update and delete methods to the database. As values are bound and
// not written into the text, calls that differ only in their values share one text and so one
// cached statement. It is acquired and given back inside the transaction, before the commit or
// rollback.
int SQLiteHelper::runComposed(const std::string& sql, const std::vector<std::string>& parameters,
                              bool transaction)
{
    if (mDB == nullptr) {
        return SQLITE_ERROR;
    }
    return runInOwnTransaction(transaction, [&]() { return stepComposed(sql, parameters); });
}

// Builds the statement from the lists, which must be equally long and not empty. For columns a and
// b, with a text and the current local time as values, it ends in "VALUES (?, " and the time
// expression, and one parameter is bound.
int SQLiteHelper::insert(const std::string& table, const std::vector<std::string>& columns,
                         const SqlValues& values, bool transaction, int* rowId)
{
    if (mDB == nullptr) {
        return SQLITE_ERROR;
    }
    if (columns.empty() || columns.size() != values.size()) {
        logSizeMismatch("insert", columns.size(), values.size());
        return SQLITE_MISUSE;
    }
    std::string placeholders;
    std::vector<std::string> parameters;
    for (const SqlValue& value : values) {
        if (!placeholders.empty()) {
            placeholders += ", ";
        }
        placeholders += placeholderOf(value, parameters);
    }
    const std::string sql = "INSERT INTO " + table + " (" + joinColumns(columns) + ") VALUES (" +
                            placeholders + ") ;";
    const int rc = runComposed(sql, parameters, transaction);
    // `rowId` is written on success alone. SQLite keeps the last row number per connection, so it
    // is read before another insert can replace it.
    if (rc == SQLITE_OK && rowId != nullptr) {
        *rowId = static_cast<int>(sqlite3_last_insert_rowid(mDB));
    }
    return rc;
}

// Builds a statement text for insertRow and insertRows that can be kept and used again. Columns a
// and b with local-time column t give "(a, b, t) VALUES (?, ?, " and the time expression: t takes
// no parameter, so callers pass two texts. An empty `localTimeColumn` leaves that part out.
std::string SQLiteHelper::insertText(const std::string& table, const std::vector<std::string>& columns,
                                     const std::string& localTimeColumn)
{
    std::string placeholders;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        placeholders += i == 0 ? "?" : ", ?";
    }
    if (localTimeColumn.empty()) {
        return "INSERT INTO " + table + " (" + joinColumns(columns) + ") VALUES (" + placeholders + ") ;";
    }
    return "INSERT INTO " + table + " (" + joinColumns(columns) + (columns.empty() ? "" : ", ") +
           localTimeColumn + ") VALUES (" + placeholders + (columns.empty() ? "" : ", ") + kDateTimeNowLocal +
           ") ;";
}

// Takes a finished text such as insertText makes. `texts` must match its placeholders in number
// and order; another number gives SQLITE_MISUSE and stores nothing.
int SQLiteHelper::insertRow(const std::string& insertSql, const std::vector<std::string>& texts,
                            bool transaction, int* rowId)
{
    const int rc = runComposed(insertSql, texts, transaction);
    if (rc == SQLITE_OK && rowId != nullptr) {
        *rowId = static_cast<int>(sqlite3_last_insert_rowid(mDB));
    }
    return rc;
}

// Inserts many rows that share the number `key` through one prepared statement: parameter 1 is the
// key and the row's texts follow from 2. It opens no transaction. The first failure ends the loop
// and leaves the earlier rows inserted, so a caller that wants all or none needs a unit around the
// call.
int SQLiteHelper::insertRows(const std::string& insertSql, int64_t key,
                             const std::vector<std::vector<std::string>>& rows)
{
    if (mDB == nullptr) {
        return SQLITE_ERROR;
    }
    if (rows.empty()) {
        return SQLITE_OK;
    }
    int rc = SQLITE_OK;
    const StatementCache::Use stmt = acquireStatement(insertSql, rc);
    if (!stmt) {
        return rc;
    }
    const auto columns = static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt.get()));
    // All rows are measured before the first is inserted, so a row of the wrong length stores
    // nothing at all. A statement with four placeholders takes rows of three texts, the key being
    // the fourth value.
    for (const std::vector<std::string>& row : rows) {
        if (row.size() + 1 != columns) {
            logSizeMismatch("insert", columns, row.size() + 1);
            return SQLITE_MISUSE;
        }
    }
    for (auto row = rows.begin(); rc == SQLITE_OK && row != rows.end(); ++row) {
        // A bound integer is stored as the number itself; a text would be converted into it by
        // the column's affinity inside every step.
        rc = sqlite3_bind_int64(stmt.get(), 1, static_cast<sqlite3_int64>(key));
        rc = rc == SQLITE_OK ? stepBound(stmt.get(), *row, 2) : rc;
    }
    return rc;
}

// Turns columns a and b with the OR type into "WHERE (a = ? OR b = ?)". The values are only
// counted here; the caller binds them in the same order. No columns give an empty clause and true,
// which in an update or delete means every row of the table.
bool SQLiteHelper::getWhereForColumn(WHERE_CONDITION_TYPE_e whereType,
                                     const std::vector<std::string>& whereColumns,
                                     const std::vector<std::string>& whereValues,
                                     std::string& clause)
{
    clause.clear();
    if (whereColumns.size() != whereValues.size()) {
        logSizeMismatch("getWhereForColumn", whereColumns.size(), whereValues.size());
        return false;
    }
    if (whereColumns.empty()) {
        return true;
    }
    // Each type other than OR joins with AND, WHERE_CONDITION_NONE included.
    const char* joiner = whereType == WHERE_CONDITION_OR ? " OR " : " AND ";
    clause = "WHERE (";
    for (std::size_t i = 0; i < whereColumns.size(); ++i) {
        if (i > 0) {
            clause += joiner;
        }
        clause += whereColumns[i] + " = ?";
    }
    clause += ")";
    return true;
}

// Writes the whole UPDATE text and appends the values for its SET part to `parameters`. True with
// an empty `statement` means that there is no column to set, which is not an error.
bool SQLiteHelper::getUpdateCommand(const std::string& table,
                                    const std::vector<std::string>& columns,
                                    const SqlValues& values, const std::string& clause,
                                    std::vector<std::string>& parameters, std::string& statement)
{
    statement.clear();
    if (columns.size() != values.size()) {
        logSizeMismatch("getUpdateCommand", columns.size(), values.size());
        return false;
    }
    if (columns.empty()) {
        return true;
    }
    statement = "UPDATE " + table + " SET ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            statement += ", ";
        }
        statement += columns[i] + " = " + placeholderOf(values[i], parameters);
    }
    if (!clause.empty()) {
        statement += " " + clause;
    }
    statement += " ;";
    return true;
}

int SQLiteHelper::update(const std::string& table, const std::vector<std::string>& columns,
                         const SqlValues& values, WHERE_CONDITION_TYPE_e whereType,
                         const std::vector<std::string>& whereColumns,
                         const std::vector<std::string>& whereValues, bool transaction)
{
    if (mDB == nullptr) {
        return SQLITE_ERROR;
    }
    std::string clause;
    if (!getWhereForColumn(whereType, whereColumns, whereValues, clause)) {
        return SQLITE_MISUSE;
    }
    std::vector<std::string> parameters;
    std::string statement;
    if (!getUpdateCommand(table, columns, values, clause, parameters, statement)) {
        return SQLITE_MISUSE;
    }
    if (statement.empty()) {
        return SQLITE_OK;
    }
    // Placeholders are numbered from left to right and SET stands before WHERE, so the condition's
    // values come last. "SET a = ?, b = ? WHERE (c = ?)" needs the values of a, b and c in that
    // order.
    parameters.insert(parameters.end(), whereValues.begin(), whereValues.end());
    return runComposed(statement, parameters, transaction);
}

// SQLite gives the next row the larger of this counter and the table's highest row number, plus
// one. Numbering therefore starts at 1 again only in an emptied table. SQLITE_SEQUENCE exists once
// a table with AUTOINCREMENT has been created; before that the statement fails.
int SQLiteHelper::resetSequence(const std::string& table, bool transaction)
{
    return runComposed("UPDATE SQLITE_SEQUENCE SET seq = 0 WHERE name = ? ;", {table}, transaction);
}

int SQLiteHelper::deleteRecord(const std::string& table, WHERE_CONDITION_TYPE_e whereType,
                               const std::vector<std::string>& whereColumns,
                               const std::vector<std::string>& whereValues, const DeleteOptions& options)
{
    if (mDB == nullptr) {
        return SQLITE_ERROR;
    }
    std::string clause;
    if (!getWhereForColumn(whereType, whereColumns, whereValues, clause)) {
        return SQLITE_MISUSE;
    }
    return deleteRecord(table, clause, whereValues, options);
}

// No columns make an empty clause, so this deletes all rows and keeps the table.
int SQLiteHelper::deleteRecord(const std::string& table, const DeleteOptions& options)
{
    return deleteRecord(table, WHERE_CONDITION_NONE, {}, {}, options);
}

// The other two forms end here. `clause` is a complete "WHERE ..." with a "?" for each of
// `clauseValues`, or empty for all rows.
int SQLiteHelper::deleteRecord(const std::string& table, const std::string& clause,
                               const std::vector<std::string>& clauseValues, const DeleteOptions& options)
{
    if (mDB == nullptr) {
        return SQLITE_ERROR;
    }
    std::string sql = "DELETE FROM " + table;
    if (!clause.empty()) {
        sql += " " + clause;
    }
    sql += " ;";
    const int rc = runComposed(sql, clauseValues, options.transaction);
    // The counter is left alone when the delete failed. The returned code is that of the delete.
    if (rc == SQLITE_OK && options.sequenceReset) {
        resetSequence(table, options.transaction);
    }
    return rc;
}

// Counts the rows of the latest insert, update or delete on this connection, so it has to be read
// before the next one. After a delete with `sequenceReset` it speaks of the counter's update and
// not of the deleted rows.
int SQLiteHelper::changes() const
{
    return mDB != nullptr ? sqlite3_changes(mDB) : 0;
}

// Without IF EXISTS a missing table is an error here, unlike in QlmSchemaProvider::removeTable.
int SQLiteHelper::deleteTable(const std::string& table, bool transaction)
{
    return executeSql("DROP TABLE " + table + " ;", transaction);
}

// Also 0 while this connection has not inserted a row yet.
int64_t SQLiteHelper::getLastInsertRowId() const
{
    if (mDB == nullptr) {
        return 0;
    }
    return sqlite3_last_insert_rowid(mDB);
}

// Looks the name up in SQLite's own list of tables. The comparison respects upper and lower case,
// although SQLite itself does not in table names. False also stands for a query that could not be
// run.
bool SQLiteHelper::isTableExist(const std::string& table)
{
    std::unique_ptr<SimpleCursor> cursor =
        query("sqlite_master", {"name"}, WHERE_CONDITION_AND, {"type", "name"}, {"table", table});
    if (!cursor) {
        return false;
    }
    if (cursor->size() == 0) {
        // No such table: the schema provider asks before it creates one.
        TARQ_LOG(TARQ_SQL_HELPER, DLT_LOG_DEBUG, "no item attr:name");
        return false;
    }
    return cursor->findValue("name", table);
}

// Empty `columns` select all of them. A null result means that the query could not be prepared or
// bound; a query that finds nothing gives a cursor without rows.
std::unique_ptr<SimpleCursor> SQLiteHelper::query(const std::string& table,
                                                  const std::vector<std::string>& columns,
                                                  const std::string& clause,
                                                  const std::vector<std::string>& clauseValues)
{
    std::string sql = "SELECT " + (columns.empty() ? std::string("*") : joinColumns(columns)) +
                      " FROM " + table;
    if (!clause.empty()) {
        sql += " " + clause;
    }
    sql += " ;";
    return queryInternal(sql, clauseValues);
}

std::unique_ptr<SimpleCursor> SQLiteHelper::query(const std::string& table,
                                                  const std::vector<std::string>& columns,
                                                  WHERE_CONDITION_TYPE_e whereType,
                                                  const std::vector<std::string>& whereColumns,
                                                  const std::vector<std::string>& whereValues)
{
    std::string clause;
    if (!getWhereForColumn(whereType, whereColumns, whereValues, clause)) {
        return nullptr;
    }
    return query(table, columns, clause, whereValues);
}

std::unique_ptr<SimpleCursor> SQLiteHelper::query(const std::string& table)
{
    return query(table, {}, std::string(), {});
}

// Runs a read and copies its whole result into a cursor, which then depends neither on the
// statement nor on the connection. The other query methods end here.
std::unique_ptr<SimpleCursor> SQLiteHelper::queryInternal(const std::string& sql,
                                                          const std::vector<std::string>& parameters)
{
    if (mDB == nullptr) {
        return nullptr;
    }
    int rc = SQLITE_OK;
    // Not acquireStatement: preparing may read the schema and so meet a writer's live journal,
    // which has to be waited out.
    const StatementCache::Use stmt = preparedRead(mStatements, mDB, sql, rc);
    if (rc != SQLITE_OK) {
        TARQ_LOG(TARQ_SQL_HELPER, DLT_LOG_ERROR, kErr, "query : prepare is failed :", std::string(sqlite3_errmsg(mDB)));
        return nullptr;
    }
    if (!stmt) {
        TARQ_LOG(TARQ_SQL_HELPER, DLT_LOG_ERROR, kErr, "query : stmt is nullptr.");
        return nullptr;
    }
    if (!bindTexts(stmt.get(), parameters)) {
        return nullptr;
    }
    // A kept statement is compiled again by its first step when the schema changed since it
    // was prepared ("SELECT *" may then have other columns): the columns are read after it.
    rc = firstReadStep(mDB, stmt.get());
    auto cursor = std::make_unique<SimpleCursor>();
    // The names are entered even when no row follows, so an empty result still knows its columns.
    const int columnCount = sqlite3_column_count(stmt.get());
    for (int i = 0; i < columnCount; ++i) {
        const char* name = sqlite3_column_name(stmt.get(), i);
        cursor->insertColumn(name != nullptr ? name : "");
    }
    while (rc == SQLITE_ROW) {
        queryParseRow(cursor.get(), stmt.get(), columnCount);
        rc = sqlite3_step(stmt.get());
    }
    if (rc != SQLITE_DONE) {
        TARQ_LOG(TARQ_SQL_HELPER, DLT_LOG_ERROR, kErr, "query : step is failed ", std::string(sqlite3_errmsg(mDB)));
    }
    return cursor;
}

// Adds one row of texts, with one entry for each column in the order of the names in the cursor.
void SQLiteHelper::queryParseRow(SimpleCursor* cursor, sqlite3_stmt* stmt, int columnCount)
{
    if (cursor == nullptr || stmt == nullptr) {
        TARQ_LOG(TARQ_SQL_HELPER, DLT_LOG_ERROR, kErr, "query : cursor or stmt is nullptr.");
        return;
    }
    std::vector<std::string> row;
    row.reserve(static_cast<std::size_t>(columnCount));
    for (int i = 0; i < columnCount; ++i) {
        switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            row.push_back(std::to_string(sqlite3_column_int(stmt, i)));
            break;
        case SQLITE_TEXT: {
            const unsigned char* text = sqlite3_column_text(stmt, i);
            // Asked after sqlite3_column_text, so that it is the length of that very text.
            // Building the string with it keeps zero bytes inside the text.
            const int bytes = sqlite3_column_bytes(stmt, i);
            row.push_back(text != nullptr ? std::string(reinterpret_cast<const char*>(text),
                                                        static_cast<std::size_t>(bytes))
                                          : std::string());
            break;
        }
        // NULL, real numbers and blobs all come out as this word; an entry is still needed, or the
        // later values would move to the wrong columns.
        default:
            row.emplace_back("unknown");
            break;
        }
    }
    cursor->insertRow(row);
}

// Checks the database through the open connection. Where isIntactDatabaseFile asks for a clear
// "ok", here an answer that could not be had, for instance because of a lock, passes this step.
bool SQLiteHelper::checkIntegrity()
{
    if (mDB == nullptr) {
        return false;
    }
    // Only a verdict of damage counts: a database that is merely busy is not thrown away.
    const auto damaged = [](int rc) {
        // The low byte is the primary code. The extended code 267 (SQLITE_CORRUPT_VTAB) becomes
        // 11, which is SQLITE_CORRUPT.
        return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
    };
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(mDB, "PRAGMA quick_check ;", -1, &stmt, nullptr);
    bool intact = !damaged(rc);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const unsigned char* answer = sqlite3_column_text(stmt, 0);
            intact = answer != nullptr && std::string(reinterpret_cast<const char*>(answer)) == "ok" &&
                     sqlite3_step(stmt) == SQLITE_DONE;
        } else {
            intact = !damaged(rc);
        }
    }
    sqlite3_finalize(stmt);
    intact = intact && hasWholePages(mDbPath);
    if (!intact) {
        TARQ_LOG(TARQ_SQL_HELPER, DLT_LOG_ERROR, kErr, "integrity check failed, path:", mDbPath);
    }
    return intact;
}

// Returns SQLite's own file object, which makeDurableBehind syncs through. It belongs to the
// connection: it must not be freed, and is no longer valid after close().
sqlite3_file* SQLiteHelper::databaseFile()
{
    sqlite3_file* file = nullptr;
    if (mDB == nullptr || sqlite3_file_control(mDB, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK) {
        return nullptr;
    }
    return file;
}

// Copies the database as this connection sees it, including changes it has not committed yet;
// QlmSchemaProvider::imageBeforeCommit depends on that. The whole database is held in memory until
// the image is destroyed.
DatabaseImage SQLiteHelper::imageOfDatabase()
{
    if (mDB == nullptr) {
        return DatabaseImage();
    }
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(mDB, "main", &size, 0);
    // The image takes over the buffer at once, so it is freed on each way out. A failed call gives
    // a null pointer and perhaps a negative size, which becomes an empty image.
    DatabaseImage image(bytes, size > 0 ? static_cast<std::size_t>(size) : 0);
    if (image.empty()) {
        TARQ_LOG(TARQ_SQL_HELPER, DLT_LOG_ERROR, kErr, "database not read, path:", mDbPath);
    }
    return image;
}

} // namespace tarq
