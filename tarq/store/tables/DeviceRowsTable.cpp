// Shape shared by the ten tables that hold a device's rows under its seq_id.
#include "tarq/store/tables/DeviceRowsTable.h"

#include "tarq/store/log/StoreLog.h"

#include <utility>

namespace tarq {

namespace {

constexpr int kTableVersion = 1;

} // namespace

std::string DeviceRowsTable::tag(const char* operation)
{
    return storeLineStart("[LIST_PROVIDER_IMPL]", operation);
}

DeviceRowsTable::DeviceRowsTable(bool readOnly, const char* description, std::string table,
                                 std::string schema, std::vector<std::string> columns)
    : mTable(std::move(table)), mSchema(std::move(schema))
{
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_DEVICE_IMPL, "PROV", description);
    mReadOnly = readOnly;
    columns.insert(columns.begin(), "seq_id");
    mInsertSql = SQLiteHelper::insertText(mTable, columns);
}

DeviceRowsTable::~DeviceRowsTable()
{
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_DEVICE_IMPL);
}

void DeviceRowsTable::createProvider()
{
    prepareTable(mTable, mSchema, kTableVersion);
}

bool DeviceRowsTable::resetProvider(const DeleteOptions& _options)
{
    if (!isAvailableSchema()) {
        TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, kErr, "isAvailableSchema() is false.");
        return false;
    }
    return mDbHelper->deleteRecord(mTable, _options) == 0;
}

bool DeviceRowsTable::addNewColumnsForMigration(const std::string& table, int fromVersion,
                                                std::vector<std::string>& columns,
                                                std::vector<std::string>& values)
{
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_INFO, "_table :", table, ", _oldVersion :", fromVersion,
             ", _columns.size:", static_cast<unsigned long>(columns.size()),
             ", _values.size:", static_cast<unsigned long>(values.size()));
    if (fromVersion == 1) {
        return true;
    }
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_WARN, kWarn, "unexpected version");
    return false;
}

bool DeviceRowsTable::add(int seqId, const DEVICE& device, bool transaction)
{
    if (!isAvailableSchema()) {
        TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, kErr, "isAvailableSchema() is false.");
        return false;
    }
    const std::vector<std::vector<std::string>> rows = rowsOf(device);
    if (rows.empty()) {
        return true;
    }
    if (transaction && mDbHelper->transaction() != 0) {
        return false;
    }
    bool written = mDbHelper->insertRows(mInsertSql, seqId, rows) == 0;
    if (transaction) {
        if (written) {
            written = mDbHelper->commit() == 0;
        }
        if (!written) {
            mDbHelper->rollback();
        }
    }
    return written;
}

bool DeviceRowsTable::remove(int seqId, bool transaction)
{
    if (!isAvailableSchema()) {
        TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, kErr, "isAvailableSchema() is false.");
        return false;
    }
    const DeleteOptions options = transaction ? DeleteOptions().InTransaction() : DeleteOptions();
    if (mDbHelper->deleteRecord(mTable, WHERE_CONDITION_NONE, {"seq_id"}, {std::to_string(seqId)}, options) != 0) {
        TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, kErr, "deleteRecord() failed.");
        return false;
    }
    return true;
}

bool DeviceRowsTable::removeRowsOfNoDevice()
{
    if (!isAvailableSchema()) {
        TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, kErr, "isAvailableSchema() is false.");
        return false;
    }
    if (mDbHelper->deleteRecord(mTable, "WHERE seq_id NOT IN (SELECT seq_id FROM device)", {}) != 0) {
        TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, kErr, "deleteRecord() failed.");
        return false;
    }
    return true;
}

bool DeviceRowsTable::update(int seqId, const DEVICE& device, bool transaction)
{
    remove(seqId, transaction);
    return add(seqId, device, transaction);
}

void DeviceRowsTable::find(int seqId, DEVICE& device)
{
    if (!isAvailableSchema()) {
        TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, kErr, "isAvailableSchema() is false.");
        return;
    }
    std::shared_ptr<SimpleCursor> cursor =
        mDbHelper->query(mTable, {}, WHERE_CONDITION_NONE, {"seq_id"}, {std::to_string(seqId)});
    parseDbToDevice(cursor, device);
}

std::vector<std::vector<std::string>> DeviceRowsTable::rowsOfCursor(
    const std::shared_ptr<SimpleCursor>& cursor)
{
    std::vector<std::vector<std::string>> rows;
    if (!cursor || cursor->size() == 0 || !cursor->getValues(rows)) {
        rows.clear();
    }
    return rows;
}

std::string DeviceRowsTable::cell(const std::vector<std::string>& row, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < row.size()
               ? row[static_cast<std::size_t>(index)]
               : std::string();
}

} // namespace tarq
