// Base of the table classes of the known-device database.
#include "tarq/store/schema/QlmSchemaProvider.h"

#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/store/schema/ColumnList.h"
#include "tarq/store/log/StoreLog.h"
#include "tarq/store/sqlite/DatabaseFileCheck.h"

#include <cerrno>
#include <cstdlib>
#include <sqlite3.h>
#include <sys/stat.h>

namespace tarq {

const std::string kSchemaTableSchema = composeColumnList("name", "TEXT", {"version", "changed_time"});

namespace {

constexpr int kDatabaseVersion = 1;
constexpr int kSchemaTableVersion = 1;
constexpr const char* kSchemaTable = "schema";

// Whether the file is there; a file that cannot be examined counts as there, so that opening
// it reports why.
bool databaseFileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 || errno != ENOENT;
}

} // namespace

std::string QlmSchemaProvider::tag(const char* operation)
{
    return storeLineStart("[QlmSchemaProvider]", operation);
}

std::unique_ptr<SQLiteHelper> QlmSchemaProvider::mDbHelper;
zorv::LatestWorkThread* QlmSchemaProvider::mSyncWorker = nullptr;
bool QlmSchemaProvider::mDbOpen = false;
std::string QlmSchemaProvider::mDbFileName;
std::string QlmSchemaProvider::mDbFullPathName;
int QlmSchemaProvider::mIsDebug = -1;
bool QlmSchemaProvider::mIsCheckedDbFile = false;

QlmSchemaProvider::QlmSchemaProvider(std::string directory, std::string fileName) : mReadOnly(false)
{
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_SCHEMA, "PROV", "QlmSchemaProvider");
    if (mDbFullPathName.empty() && mDbFileName.empty()) {
        if (!directory.empty() && !fileName.empty()) {
            mDbFileName = fileName;
            mDbFullPathName = directory + fileName;
        } else {
            mDbFileName = QlmConfig::mDB_FILE;
            mDbFullPathName = QlmConfig::mDB_PATH;
        }
    }
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_DEBUG, "constructor, mReadOnly:", mReadOnly);
    if (!mDbHelper) {
        mDbHelper = std::make_unique<SQLiteHelper>();
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_DEBUG, "mDbHelper is created.");
    }
}

QlmSchemaProvider::QlmSchemaProvider() : QlmSchemaProvider(std::string(), std::string()) {}

QlmSchemaProvider::~QlmSchemaProvider()
{
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_INFO, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_SCHEMA);
}

bool QlmSchemaProvider::isAvailableSchema() const
{
    if (mDbHelper && mDbOpen) {
        return true;
    }
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_ERROR, kErr, "mDbHelper is nullptr or mDbOpen:", mDbOpen);
    return false;
}

int QlmSchemaProvider::openWithFlags(int flags, const char* operation, const char* failText)
{
    if (!mDbHelper) {
        TARQ_LOG_AS(TARQ_SCHEMA, DLT_LOG_ERROR, operation, kErr, failText, mDbFullPathName, ", mDbHelper is nullptr.");
        return 1;
    }
    if (mDbOpen) {
        return 1;
    }
    if (!mDbHelper->openDatabase(mDbFullPathName, flags)) {
        return 1;
    }
    mDbOpen = true;
    TARQ_LOG_AS(TARQ_SCHEMA, DLT_LOG_INFO, operation, "database name:", mDbFullPathName, ", mDbOpen:", mDbOpen);
    return 0;
}

int QlmSchemaProvider::openDatabase()
{
    // A read-only object never writes, so it never needs more than read access.
    const int flags = mReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    return openWithFlags(flags, "openDatabase", "Failed to open db file:");
}

int QlmSchemaProvider::createDatabase()
{
    const int rc = openWithFlags(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "createDatabase",
                                 "Failed to create db file:");
    if (rc == 0) {
        // The database holds link keys and Wi-Fi passphrases: the daemon's user alone.
        ::chmod(mDbFullPathName.c_str(), S_IRUSR | S_IWUSR);
    }
    return rc;
}

void QlmSchemaProvider::syncBehindOn(zorv::LatestWorkThread& worker)
{
    mSyncWorker = &worker;
}

void QlmSchemaProvider::stopSyncingBehindOn(const zorv::LatestWorkThread& worker)
{
    if (mSyncWorker == &worker) {
        mSyncWorker = nullptr;
    }
}

int QlmSchemaProvider::closeDatabase()
{
    if (mSyncWorker != nullptr) {
        // Its tasks sync the file through the connection: they end first.
        mSyncWorker->drain();
    }
    if (isAvailableSchema()) {
        if (!mDbHelper->closeDatabase()) {
            return 1;
        }
        mDbOpen = false;
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_INFO, "database name:", mDbFullPathName, ", mDbOpen:", mDbOpen);
        return 0;
    }
    if (!mDbHelper) {
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_ERROR, kErr, "Failed to close db file:", mDbFullPathName,
                 ", mDbHelper is nullptr.");
    }
    return 1;
}

void QlmSchemaProvider::recoverDamagedDatabase(const char* reason)
{
    TARQ_LOG_AS(TARQ_SCHEMA, DLT_LOG_ERROR, "createProvider", kErr, reason, mDbFullPathName);
    closeDatabase();
    checkDatabaseRecovery();
    if (createDatabase() == 0 && mDbHelper->checkIntegrity()) {
        return;
    }
    // No usable copy replaced it: start again from an empty database rather than work on
    // one that cannot be read.
    closeDatabase();
    removeJournalFiles(mDbFullPathName);
    removeFile(mDbFullPathName);
    createDatabase();
}

void QlmSchemaProvider::createProvider()
{
    if (mDbOpen) {
        return;
    }
    openStore();
    if (!mReadOnly) {
        prepareSchemaTable();
    }
}

void QlmSchemaProvider::prepareStore(const std::function<void()>& prepareTables)
{
    if (mReadOnly) {
        // A reader only opens the file, as its tables' createProvider calls do.
        prepareTables();
        return;
    }
    const bool opening = !mDbOpen;
    if (opening) {
        openStore();
    }
    // The schema table and every table's check or creation make one transaction: a new store's
    // schema is one commit (each commit of its own syncs the journal and the file, some 25 of
    // them on a first start), and an existing store is checked under one shared lock instead
    // of one lock round per query. The opening above stays outside: its checks and recovery
    // may close the file and put another in its place. A step that fails inside is undone
    // alone (the statements nest as savepoints), as when each committed on its own.
    const bool batched = mDbHelper && mDbOpen && !mDbHelper->isInTransaction() && mDbHelper->transaction() == 0;
    if (opening) {
        prepareSchemaTable();
    }
    prepareTables();
    // A failed statement may have ended the transaction already (a full disk, say).
    if (batched && mDbHelper->isInTransaction() && mDbHelper->commit() != 0) {
        mDbHelper->rollback();
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_ERROR, kErr, "The schema could not be committed:", mDbFullPathName);
    }
}

void QlmSchemaProvider::openStore()
{
    if (mReadOnly) {
        if (openDatabase() != 0) {
            TARQ_LOG_AS(TARQ_SCHEMA, DLT_LOG_ERROR, "createProvider", kErr, "Failed openDatabase()");
        }
        return;
    }
    if (!databaseFileExists(mDbFullPathName)) {
        // The first start, or a file removed on purpose: nothing to open, a new database (or
        // the backup's copy) takes its place.
        TARQ_LOG_AS(TARQ_SCHEMA, DLT_LOG_INFO, "createProvider", "No database yet:", mDbFullPathName);
        checkDatabaseRecovery();
        createDatabase();
    } else if (openDatabase() != 0) {
        checkDatabaseRecovery();
        createDatabase();
    } else if (!mDbHelper->checkIntegrity()) {
        recoverDamagedDatabase("integrity check failed:");
    } else if (!holdsStoreTables() && isIntactDatabaseFile(backupPath())) {
        // A file emptied by a crash or a full disk opens as an empty database; serving it
        // would start with no devices and overwrite the backup that still holds them.
        recoverDamagedDatabase("no table of the store in:");
    } else {
        checkDatabaseVersion();
    }
}

void QlmSchemaProvider::prepareSchemaTable()
{
    const E_QLM_PROVIDER_RESULT_e result = createTable(kSchemaTable, kSchemaTableSchema);
    if (result == PROVIDER_RESULT_OK) {
        setSchemaVersion(mDbFileName, kDatabaseVersion, true);
        setSchemaVersion(kSchemaTable, kSchemaTableVersion, true);
        return;
    }
    if (result != PROVIDER_RESULT_EXIST) {
        return;
    }
    int version = -1;
    if (getSchemaVersion(kSchemaTable, version) != 0 || version == kSchemaTableVersion) {
        return;
    }
    TARQ_LOG_AS(TARQ_SCHEMA, DLT_LOG_INFO, "createProvider", "Table version was changed. - old:", version,
                ", new:", kSchemaTableVersion);
    if (version < kSchemaTableVersion) {
        changeTableVersion(kSchemaTable, kSchemaTableSchema, version, kSchemaTableVersion);
    } else {
        TARQ_LOG_AS(TARQ_SCHEMA, DLT_LOG_ERROR, "createProvider", kErr, "Schema table can not reset table.");
    }
}

bool QlmSchemaProvider::holdsStoreTables()
{
    std::unique_ptr<SimpleCursor> cursor =
        mDbHelper->query("sqlite_master", {"name"}, "WHERE type = 'table' AND name IN (?, ?)", {kSchemaTable, "device"});
    return !cursor || cursor->size() > 0;
}

void QlmSchemaProvider::checkDatabaseVersion()
{
    int version = -1;
    if (getSchemaVersion(mDbFileName, version) != 0 || version == kDatabaseVersion) {
        return;
    }
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_INFO, "DB Version was changed. - Current:", kDatabaseVersion, ", Record:", version);
    QlmSchemaProvider::resetProvider(DeleteOptions().InTransaction());
}

bool QlmSchemaProvider::resetProvider(const DeleteOptions& _options)
{
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_INFO, "mDbFullPathName:", mDbFullPathName, ", _transaction:", _options.transaction,
             ", _sequenceReset:", _options.sequenceReset);
    closeDatabase();
    // The copy of the database being dropped must never bring its devices back by a later
    // recovery; it goes first, so a reset cut short at any point cannot restore it either.
    if (existFile(backupPath())) {
        removeFile(backupPath());
    }
    if (!removeFile(mDbFullPathName)) {
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_ERROR, kErr, "can not remove db file due to ");
        return false;
    }
    // A journal left beside the removed file must not be replayed into the new one.
    removeJournalFiles(mDbFullPathName);
    return createDatabase() == 0;
}

int QlmSchemaProvider::setSchemaVersion(std::string _name, int _version, bool _created)
{
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_DEBUG, "_name:", _name, "_version:", _version, "_created:", _created);
    if (!isAvailableSchema()) {
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_ERROR, kErr, "isAvailableSchema() is false.");
        return 1;
    }
    int rc = 0;
    if (_created) {
        rc = mDbHelper->insert(kSchemaTable, {"name", "version", "changed_time"},
                               {_name, std::to_string(_version), SqlValue::localTimeNow()}, true,
                               nullptr);
    } else {
        rc = mDbHelper->update(kSchemaTable, {"version", "changed_time"},
                               {std::to_string(_version), SqlValue::localTimeNow()},
                               WHERE_CONDITION_NONE, {"name"}, {_name}, true);
    }
    if (rc == 0) {
        return 0;
    }
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_ERROR, kErr, "Failed error_code(", rc, ") to insert value.");
    return 1;
}

int QlmSchemaProvider::getSchemaVersion(std::string name, int& version)
{
    if (!isAvailableSchema()) {
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_ERROR, kErr, "isAvailableSchema() is false.");
        return 1;
    }
    std::unique_ptr<SimpleCursor> cursor =
        mDbHelper->query(kSchemaTable, {}, WHERE_CONDITION_NONE, {"name"}, {name});
    version = -1;
    if (!cursor || cursor->size() == 0) {
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_WARN, kWarn, "cursor->size() is zero.");
        return 1;
    }
    std::vector<std::string> values;
    if (!cursor->getValues("version", values)) {
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_WARN, kWarn, "no item attr:", "version", ", value:", -1);
        return 1;
    }
    version = std::atoi(values.front().c_str());
    return 0;
}

void QlmSchemaProvider::checkTableVersion(const std::string& table, const std::string& schema,
                                          int version, bool& reset)
{
    reset = false;
    int recorded = -1;
    if (getSchemaVersion(table, recorded) != 0 || recorded == version) {
        return;
    }
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_INFO, "Table version was changed. - old:", recorded, ", new:", version);
    if (recorded < version) {
        changeTableVersion(table, schema, recorded, version);
    } else {
        resetTableVersion(table, schema, version);
        reset = true;
    }
}

void QlmSchemaProvider::changeTableVersion(const std::string& table, const std::string& schema,
                                           int fromVersion, int toVersion)
{
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_INFO, table, "'s version will be changed from:", fromVersion, " to:", toVersion);
    // The added columns, the rebuild, the new version and the values of the added columns
    // stand or fall together. The rebuild copies the rows by position, so a change cut short
    // after it would leave the added columns holding other columns' values; cut short anywhere,
    // the table stays as it was and is changed again at the next start.
    if (mDbHelper->beginUnit() != 0) {
        return;
    }
    std::vector<std::string> columns;
    std::vector<std::string> values;
    if (addNewColumnsForMigration(table, fromVersion, columns, values)) {
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_INFO, "new colums added");
    }
    if (changeTable(table, schema, true) != 0) {
        mDbHelper->rollbackUnit();
        return;
    }
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_INFO, table, "'s version was changed to:", toVersion);
    if (setSchemaVersion(table, toVersion, false) != 0) {
        mDbHelper->rollbackUnit();
        return;
    }
    const bool columnsAdded = !values.empty();
    SqlValues newValues(values.begin(), values.end());
    columns.emplace_back("changed_time");
    newValues.push_back(SqlValue::localTimeNow());
    if (mDbHelper->update(table, columns, newValues, WHERE_CONDITION_NONE, {}, {}, true) != 0) {
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_ERROR, kErr, "Failed! mDbHelper->update()");
        // Without their values the added columns would keep what the copy put there. A table
        // without a time column only misses its stamp.
        if (columnsAdded) {
            mDbHelper->rollbackUnit();
            return;
        }
    }
    if (mDbHelper->commitUnit() != 0) {
        mDbHelper->rollbackUnit();
    }
}

void QlmSchemaProvider::resetTableVersion(const std::string& table, const std::string& schema,
                                          int version)
{
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_INFO, table, "'s version will be reset to:", version);
    // Dropped, created again and recorded together: a reset cut short never leaves the table
    // missing, nor recorded a second time when the next start creates it anew.
    if (mDbHelper->beginUnit() != 0) {
        return;
    }
    if (removeTable(table) != 0) {
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_ERROR, kErr, "Failed removeTable().");
        mDbHelper->rollbackUnit();
        return;
    }
    const bool recreated = createTable(table, schema) == PROVIDER_RESULT_OK &&
                           setSchemaVersion(table, version, false) == 0;
    if (!recreated || mDbHelper->commitUnit() != 0) {
        mDbHelper->rollbackUnit();
    }
}

bool QlmSchemaProvider::isDebug()
{
    if (mIsDebug != -1) {
        return mIsDebug == 1;
    }
    if (!isAvailableSchema()) {
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_ERROR, kErr, "isAvailableSchema() is false.");
        return false;
    }
    std::unique_ptr<SimpleCursor> cursor = mDbHelper->query("tarq");
    mIsDebug = 1;
    if (!cursor || cursor->size() == 0) {
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_WARN, kWarn, "cursor->size() is zero.");
        return true;
    }
    std::vector<std::string> values;
    if (!cursor->getValues("debug_enable", values)) {
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_WARN, kWarn, "no item attr:", "debug_enable", ", value:", mIsDebug);
        return true;
    }
    mIsDebug = std::atoi(values.front().c_str());
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_INFO, "attr:", "debug_enable", ", value:", values.front());
    return mIsDebug == 1;
}

void QlmSchemaProvider::prepareTable(const std::string& table, const std::string& schema, int version)
{
    QlmSchemaProvider::createProvider();
    const bool available = isAvailableSchema();
    if (!available || mReadOnly) {
        TARQ_LOG_START(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, storeLineStart("[LIST_PROVIDER_IMPL]", "createProvider"), kErr,
                       "isAvailableSchema():", available, ", mReadOnly:", mReadOnly);
        return;
    }
    const E_QLM_PROVIDER_RESULT_e result = createTable(table, schema);
    if (result == PROVIDER_RESULT_OK) {
        setSchemaVersion(table, version, true);
    } else if (result == PROVIDER_RESULT_EXIST) {
        bool reset = false;
        checkTableVersion(table, schema, version, reset);
    } else {
        TARQ_LOG_START(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, storeLineStart("[LIST_PROVIDER_IMPL]", "createProvider"), kErr,
                       "table(", table, ") is not opened. result:", static_cast<int>(result));
    }
}

} // namespace tarq
