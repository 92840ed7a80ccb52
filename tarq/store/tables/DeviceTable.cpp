// Table "device": one row per stored device with its list type.
#include "tarq/store/tables/DeviceTable.h"

#include "tarq/store/log/StoreLog.h"
#include "tarq/store/schema/ColumnList.h"
#include "tarq/store/tables/DecimalText.h"

#include <cstring>

namespace tarq {

const std::string kDeviceTableSchema = composeColumnList(
    "seq_id", "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT",
    {"device_list_type", "device_btlink_key", "device_type", "device_skip_pnt_on_first_round",
     "changed_time"});

namespace {

constexpr const char* kTable = "device";
constexpr int kDeviceTableVersion = 2;
constexpr const char* kSkipColumn = "device_skip_pnt_on_first_round";

// The link key as sixteen decimal byte values joined by ",".
std::string linkKeyText(const DEVICE& device)
{
    std::string text;
    text.reserve(DEVICE_LINK_KEY_SIZE * 4);
    for (std::size_t i = 0; i < DEVICE_LINK_KEY_SIZE; ++i) {
        if (i > 0) {
            text += ",";
        }
        text += std::to_string(static_cast<unsigned>(device.mBtLinkKey[i]));
    }
    return text;
}

void readLinkKey(const std::string& text, DEVICE& device)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < DEVICE_LINK_KEY_SIZE && start <= text.size(); ++i) {
        const std::size_t comma = text.find(',', start);
        int number = 0;
        parseDecimal(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                     number);
        device.mBtLinkKey[i] = static_cast<uint8_t>(number & 0xFF);
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
}

bool available(const QlmSchemaProvider& table, const char* operation)
{
    if (table.isAvailableSchema()) {
        return true;
    }
    TARQ_LOG_START(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, storeLineStart("[LIST_PROVIDER_IMPL]", operation), kErr,
                   "isAvailableSchema() is false.");
    return false;
}

std::string seqIdText(int seqId)
{
    return std::to_string(seqId);
}

} // namespace

std::string QlmDeviceProviderImpl::Device::tag(const char* operation)
{
    return storeLineStart("[LIST_PROVIDER_IMPL]", operation);
}

QlmDeviceProviderImpl::Device::Device(bool readOnly)
{
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_DEVICE_IMPL, "PROV", "Device");
    mReadOnly = readOnly;
}

QlmDeviceProviderImpl::Device::~Device()
{
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_DEVICE_IMPL);
}

void QlmDeviceProviderImpl::Device::createProvider()
{
    prepareTable(kTable, kDeviceTableSchema, kDeviceTableVersion);
}

bool QlmDeviceProviderImpl::Device::addNewColumnsForMigration(const std::string& table,
                                                              int fromVersion,
                                                              std::vector<std::string>& columns,
                                                              std::vector<std::string>& values)
{
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_INFO, "_table :", table, ", _oldVersion :", fromVersion);
    if (fromVersion != 1) {
        TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_WARN, kWarn, "unexpected version");
        return false;
    }
    if (addColumn(table, kSkipColumn) != 0) {
        TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, kErr, "Faield! addColumn()");
        return false;
    }
    columns.emplace_back(kSkipColumn);
    values.emplace_back("0");
    return true;
}

bool QlmDeviceProviderImpl::Device::add(DEVICE_LIST_TYPE listType, const DEVICE& device, int& seqId,
                                        bool transaction)
{
    seqId = -1;
    if (!available(*this, "add")) {
        return false;
    }
    // Every device written runs this one insert; its text is made once.
    static const std::string insertSql = SQLiteHelper::insertText(
        kTable, {"device_list_type", "device_btlink_key", "device_type", kSkipColumn}, "changed_time");
    int rowId = -1;
    const int rc = mDbHelper->insertRow(
        insertSql,
        {std::to_string(static_cast<unsigned>(listType)), linkKeyText(device),
         std::to_string(static_cast<int32_t>(device.mDeviceType)),
         std::to_string(static_cast<unsigned>(device.mSkipPontiloOnFirstRound))},
        transaction, &rowId);
    if (rc != 0) {
        return false;
    }
    seqId = rowId;
    return true;
}

bool QlmDeviceProviderImpl::Device::update(int seqId, const DEVICE& device, bool transaction)
{
    if (!available(*this, "update")) {
        return false;
    }
    return mDbHelper->update(kTable, {"device_btlink_key", "device_type", kSkipColumn, "changed_time"},
                             {linkKeyText(device),
                              std::to_string(static_cast<int32_t>(device.mDeviceType)),
                              std::to_string(static_cast<unsigned>(device.mSkipPontiloOnFirstRound)),
                              SqlValue::localTimeNow()},
                             WHERE_CONDITION_NONE, {"seq_id"}, {seqIdText(seqId)}, transaction) == 0;
}

std::unique_ptr<SimpleCursor> QlmDeviceProviderImpl::Device::queryById(
    DEVICE_LIST_TYPE listType, const std::string& deviceId, const std::vector<std::string>& columns)
{
    // Only the id rows of devices of this list count, the earliest device first: an id row of
    // another list's device, or one left behind by a device row that is gone, never hides it.
    return mDbHelper->query(kTable, columns,
                            "WHERE device_list_type = ? AND seq_id IN (SELECT seq_id FROM attribute "
                            "WHERE attr_id = ? AND attr_value = ?) ORDER BY seq_id",
                            {std::to_string(static_cast<unsigned>(listType)),
                             std::to_string(static_cast<int>(ATTR_UNIQUE_ID)), deviceId});
}

bool QlmDeviceProviderImpl::Device::find(DEVICE_LIST_TYPE listType, std::string deviceId, int& seqId)
{
    seqId = -1;
    if (!available(*this, "find")) {
        return false;
    }
    DEVICE scratch;
    std::memset(&scratch, 0, sizeof scratch);
    return parseDbToDevice(queryById(listType, deviceId, {"seq_id"}), scratch, seqId, true);
}

bool QlmDeviceProviderImpl::Device::find(DEVICE_LIST_TYPE listType, std::string deviceId, int& seqId,
                                         DEVICE& device)
{
    seqId = -1;
    if (!available(*this, "find")) {
        return false;
    }
    return parseDbToDevice(queryById(listType, deviceId, {}), device, seqId, false);
}

bool QlmDeviceProviderImpl::Device::find(int seqId, DEVICE& device)
{
    if (!available(*this, "find")) {
        return false;
    }
    int parsedSeqId = -1;
    return parseDbToDevice(
        mDbHelper->query(kTable, {}, WHERE_CONDITION_NONE, {"seq_id"}, {seqIdText(seqId)}), device,
        parsedSeqId, false);
}

bool QlmDeviceProviderImpl::Device::getDeviceList(DEVICE_LIST_TYPE listType,
                                                  std::list<DEVICE>& deviceList,
                                                  std::vector<int>& seqIds)
{
    if (!available(*this, "getDeviceList")) {
        return false;
    }
    deviceList.clear();
    seqIds.clear();
    return parseDbToDeviceList(
        mDbHelper->query(kTable, {}, "WHERE device_list_type = ? ORDER BY seq_id",
                         {std::to_string(static_cast<unsigned>(listType))}),
        deviceList, seqIds);
}

bool QlmDeviceProviderImpl::Device::remove(int seqId, const DeleteOptions& options)
{
    if (!available(*this, "remove")) {
        return false;
    }
    return mDbHelper->deleteRecord(kTable, WHERE_CONDITION_NONE, {"seq_id"}, {seqIdText(seqId)}, options) == 0;
}

bool QlmDeviceProviderImpl::Device::removeList(DEVICE_LIST_TYPE listType, int& removed)
{
    removed = 0;
    if (!available(*this, "removeList")) {
        return false;
    }
    if (mDbHelper->deleteRecord(kTable, "WHERE device_list_type = ?",
                                {std::to_string(static_cast<unsigned>(listType))}) != 0) {
        return false;
    }
    removed = mDbHelper->changes();
    if (removed > 0) {
        // As every delete with a counter reset: a counter that could not be reset leaves the
        // next seq_ids higher, nothing else.
        mDbHelper->resetSequence(kTable, false);
    }
    return true;
}

bool QlmDeviceProviderImpl::Device::resetProvider(const DeleteOptions& _options)
{
    if (!available(*this, "resetProvider")) {
        return false;
    }
    return mDbHelper->deleteRecord(kTable, _options) == 0;
}

bool QlmDeviceProviderImpl::Device::transaction()
{
    if (!available(*this, "transaction")) {
        return false;
    }
    return mDbHelper->transaction() == 0;
}

bool QlmDeviceProviderImpl::Device::commit()
{
    if (!available(*this, "commit")) {
        return false;
    }
    return mDbHelper->commit() == 0;
}

void QlmDeviceProviderImpl::Device::rollback()
{
    if (available(*this, "rollback")) {
        mDbHelper->rollback();
    }
}

bool QlmDeviceProviderImpl::Device::parseRow(const SimpleCursor& cursor,
                                             const std::vector<std::string>& row, DEVICE& device,
                                             int& seqId, bool seqIdOnly) const
{
    const int seqIdIndex = cursor.getColumnIndex("seq_id");
    const int keyIndex = cursor.getColumnIndex("device_btlink_key");
    const int typeIndex = cursor.getColumnIndex("device_type");
    const int skipIndex = cursor.getColumnIndex(kSkipColumn);
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int column = static_cast<int>(i);
        const std::string& cell = row[i];
        if (column == seqIdIndex) {
            int parsed = -1;
            if (parseDecimal(cell, parsed)) {
                seqId = parsed;
            }
            if (seqIdOnly) {
                break;
            }
        } else if (column == typeIndex) {
            int type = 0;
            parseDecimal(cell, type);
            device.mDeviceType = static_cast<uint32_t>(type);
        } else if (column == keyIndex) {
            readLinkKey(cell, device);
        } else if (column == skipIndex) {
            int skip = 0;
            parseDecimal(cell, skip);
            device.mSkipPontiloOnFirstRound = skip != 0 ? 1 : 0;
        }
    }
    return seqId != -1;
}

bool QlmDeviceProviderImpl::Device::parseDbToDevice(std::shared_ptr<SimpleCursor> cursor,
                                                    DEVICE& device, int& seqId, bool seqIdOnly)
{
    if (!cursor || cursor->size() == 0) {
        return false;
    }
    std::vector<std::vector<std::string>> rows;
    if (!cursor->getValues(rows)) {
        return false;
    }
    std::memset(&device, 0, sizeof device);
    for (const std::vector<std::string>& row : rows) {
        if (parseRow(*cursor, row, device, seqId, seqIdOnly)) {
            return true;
        }
    }
    return false;
}

bool QlmDeviceProviderImpl::Device::parseDbToDeviceList(std::shared_ptr<SimpleCursor> cursor,
                                                        std::list<DEVICE>& deviceList,
                                                        std::vector<int>& seqIds)
{
    if (!cursor || cursor->size() == 0) {
        return false;
    }
    std::vector<std::vector<std::string>> rows;
    if (!cursor->getValues(rows)) {
        return false;
    }
    for (const std::vector<std::string>& row : rows) {
        // A record is large: it is read into its place in the list instead of being copied
        // there, which would touch as much memory again.
        DEVICE& device = deviceList.emplace_back();
        std::memset(&device, 0, sizeof device);
        int seqId = -1;
        if (parseRow(*cursor, row, device, seqId, false)) {
            seqIds.push_back(seqId);
        } else {
            deviceList.pop_back();
        }
    }
    return true;
}

} // namespace tarq
