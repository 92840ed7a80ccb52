// One per-technology array of DEVICE as a table.
#include "tarq/store/tables/PerTechnologyTables.h"

#include "tarq/store/schema/ColumnList.h"
#include "tarq/store/tables/DecimalText.h"

#include <utility>

namespace tarq {

const std::string kSessionStateTableSchema =
    composeColumnList("seq_id", "INTEGER", {"tech_id", "tech_state"});
const std::string kMediumStateTableSchema =
    composeColumnList("seq_id", "INTEGER", {"tech_id", "tech_state"});
const std::string kDisconnectReasonTableSchema =
    composeColumnList("seq_id", "INTEGER", {"tech_id", "tech_state"});
const std::string kSupportUpdateCountsTableSchema =
    composeColumnList("seq_id", "INTEGER", {"tech_id", "tech_counts"});
const std::string kConnectedUpdateCountsTableSchema =
    composeColumnList("seq_id", "INTEGER", {"tech_id", "tech_counts"});
const std::string kForceLastConnectedUpdateCountsTableSchema =
    composeColumnList("seq_id", "INTEGER", {"tech_id", "tech_counts"});
const std::string kDataConfirmationTableSchema = composeColumnList(
    "seq_id", "INTEGER", {"data_confirmation_colume_id", "data_confirmation_colume_value"});
const std::string kLastUsedNaviTableSchema =
    composeColumnList("seq_id", "INTEGER", {"tech_id", "navi_type"});

namespace {

// TECH_MAX has a byte in every array but is never a technology of a device.
constexpr int kStoredTechnologies = TECH_MAX;

} // namespace

PerTechnologyTable::PerTechnologyTable(bool readOnly, const char* description, std::string table,
                                       std::string schema, std::string keyColumn,
                                       std::string valueColumn, TechnologyArray array,
                                       bool flagValues)
    : DeviceRowsTable(readOnly, description, std::move(table), std::move(schema),
                      {keyColumn, valueColumn}),
      mKeyColumn(std::move(keyColumn)),
      mValueColumn(std::move(valueColumn)),
      mArray(array),
      mFlagValues(flagValues)
{
}

std::vector<std::vector<std::string>> PerTechnologyTable::rowsOf(const DEVICE& device) const
{
    std::vector<std::vector<std::string>> rows;
    for (int technology = 0; technology < kStoredTechnologies; ++technology) {
        const unsigned value = (device.*mArray)[technology];
        if (value != 0) {
            rows.push_back({std::to_string(technology), std::to_string(value)});
        }
    }
    return rows;
}

void PerTechnologyTable::parseDbToDevice(std::shared_ptr<SimpleCursor> cursor, DEVICE& device)
{
    const std::vector<std::vector<std::string>> rows = rowsOfCursor(cursor);
    if (rows.empty()) {
        return;
    }
    const int keyIndex = cursor->getColumnIndex(mKeyColumn);
    const int valueIndex = cursor->getColumnIndex(mValueColumn);
    for (const std::vector<std::string>& row : rows) {
        int technology = TECH_MAX;
        int number = 0;
        // A row whose technology or value is no number is left out rather than guessed.
        if (!parseDecimal(cell(row, keyIndex), technology) || !parseDecimal(cell(row, valueIndex), number)) {
            continue;
        }
        if (technology < 0 || technology >= kStoredTechnologies) {
            continue;
        }
        (device.*mArray)[technology] =
            mFlagValues ? static_cast<uint8_t>(number != 0 ? 1 : 0) : static_cast<uint8_t>(number & 0xFF);
    }
}

QlmDeviceProviderImpl::DeviceSessionState::DeviceSessionState(bool readOnly)
    : PerTechnologyTable(readOnly, "DeviceSessionState", "session_state", kSessionStateTableSchema,
                         "tech_id", "tech_state", &DEVICE::mSessionState, false)
{
}

QlmDeviceProviderImpl::DeviceMediumState::DeviceMediumState(bool readOnly)
    : PerTechnologyTable(readOnly, "DeviceMediumState", "medium_state", kMediumStateTableSchema,
                         "tech_id", "tech_state", &DEVICE::mMediumState, false)
{
}

QlmDeviceProviderImpl::DeviceDisconnectReason::DeviceDisconnectReason(bool readOnly)
    : PerTechnologyTable(readOnly, "DeviceDisconnectReason", "disconnect_reason",
                         kDisconnectReasonTableSchema, "tech_id", "tech_state",
                         &DEVICE::mDisconnectReason, false)
{
}

QlmDeviceProviderImpl::DeviceSupportUpdateCounts::DeviceSupportUpdateCounts(bool readOnly)
    : PerTechnologyTable(readOnly, "DeviceSupportUpdateCounts", "support_update_counts",
                         kSupportUpdateCountsTableSchema, "tech_id", "tech_counts",
                         &DEVICE::mSupportUpdateCnt, false)
{
}

QlmDeviceProviderImpl::DeviceConnectedUpdateCounts::DeviceConnectedUpdateCounts(bool readOnly)
    : PerTechnologyTable(readOnly, "DeviceConnectedUpdateCounts", "connected_update_counts",
                         kConnectedUpdateCountsTableSchema, "tech_id", "tech_counts",
                         &DEVICE::mConnectedUpdateCnt, false)
{
}

QlmDeviceProviderImpl::DeviceForceLastConnectedUpdateCounts::DeviceForceLastConnectedUpdateCounts(
    bool readOnly)
    : PerTechnologyTable(readOnly, "DeviceForceLastConnectedUpdateCounts",
                         "force_last_connected_update_counts",
                         kForceLastConnectedUpdateCountsTableSchema, "tech_id", "tech_counts",
                         &DEVICE::mForcedLastConnectedUpdateCnt, false)
{
}

QlmDeviceProviderImpl::DeviceDataConfirmation::DeviceDataConfirmation(bool readOnly)
    : PerTechnologyTable(readOnly, "DeviceDataConfirmation", "data_confirmation",
                         kDataConfirmationTableSchema, "data_confirmation_colume_id",
                         "data_confirmation_colume_value", &DEVICE::mDataConfirmation, true)
{
}

QlmDeviceProviderImpl::DeviceLastUsedNavi::DeviceLastUsedNavi(bool readOnly)
    : PerTechnologyTable(readOnly, "DeviceLastUsedNavi", "last_used_navi", kLastUsedNaviTableSchema,
                         "tech_id", "navi_type", &DEVICE::mLastUsedNavi, false)
{
}

} // namespace tarq
