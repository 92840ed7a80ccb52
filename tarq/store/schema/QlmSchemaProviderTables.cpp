// Statements of the schema provider that change the structure of the database. Every
// statement text is built from the store's own table names, column names and column lists.
#include "tarq/store/schema/QlmSchemaProvider.h"

#include "tarq/store/log/StoreLog.h"

namespace tarq {

E_QLM_PROVIDER_RESULT_e QlmSchemaProvider::createTable(std::string _table, std::string _schema)
{
    if (!isAvailableSchema()) {
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_ERROR, kErr, "isAvailableSchema() is false.");
        return PROVIDER_RESULT_FAIL;
    }
    if (mDbHelper->isTableExist(_table)) {
        return PROVIDER_RESULT_EXIST;
    }
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_INFO, "_table:", _table, " is not exist. _schema:", _schema);
    if (mDbHelper->createTable("CREATE TABLE IF NOT EXISTS [" + _table + "] " + _schema + " ;") == 0) {
        return PROVIDER_RESULT_OK;
    }
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_ERROR, kErr, "Failed error_code(", 1,
             ") to create table. schema:", kSchemaTableSchema);
    return PROVIDER_RESULT_FAIL;
}

int QlmSchemaProvider::addColumn(std::string _table, std::string _column)
{
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_INFO, "_table:", _table, ", _column:", _column);
    return mDbHelper->executeSql("ALTER TABLE " + _table + " ADD COLUMN " + _column + " TEXT ;", true) == 0
               ? 0
               : 1;
}

int QlmSchemaProvider::renameTable(std::string _oldTable, std::string _newTable)
{
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_INFO, ", _oldTable:", _oldTable, ", _newTable:", _newTable);
    return mDbHelper->executeSql("ALTER TABLE " + _oldTable + " RENAME TO " + _newTable + " ;", true) == 0
               ? 0
               : 1;
}

int QlmSchemaProvider::removeTable(std::string _table)
{
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_INFO, "_table:", _table);
    return mDbHelper->executeSql("DROP TABLE IF EXISTS " + _table + " ;", true) == 0 ? 0 : 1;
}

int QlmSchemaProvider::changeTable(std::string _table, std::string _schema, bool _sameColumn)
{
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_INFO, "_table:", _table, ", _schema:", _schema, ", _sameColumn:", _sameColumn);
    if (!isAvailableSchema()) {
        return 1;
    }
    // The rebuild stands or falls as a whole: until the commit the old table keeps its rows.
    // Inside a caller's transaction (a whole version change) the caller commits or rolls back.
    const bool ownTransaction = !mDbHelper->isInTransaction();
    if (ownTransaction && mDbHelper->transaction() != 0) {
        return 1;
    }
    const std::string newTable = _table + "_new";
    // A "_new" table left by an earlier rebuild holds nothing that belongs to this one.
    bool done = removeTable(newTable) == 0;
    if (done && createTable(newTable, _schema) != PROVIDER_RESULT_OK) {
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_WARN, kWarn, "createTable is in fail");
        done = false;
    }
    if (done && _sameColumn) {
        done = mDbHelper->executeSql("INSERT INTO " + newTable + " SELECT * FROM " + _table + " ;",
                                     true) == 0;
    }
    done = done && removeTable(_table) == 0;
    done = done && renameTable(newTable, _table) == 0;
    if (ownTransaction) {
        done = done && mDbHelper->commit() == 0;
        if (!done) {
            mDbHelper->rollback();
        }
    }
    return done ? 0 : 1;
}

int QlmSchemaProvider::renameColumm(std::string _table, std::string _oldColumn, std::string _newColumn)
{
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_INFO, "_table:", _table, ", _oldColumn:", _oldColumn, ", _newColumn:", _newColumn);
    return 1;
}

} // namespace tarq
