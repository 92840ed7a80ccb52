// Table "attribute": one row (index, text) per non-empty attribute of a device.
#include "tarq/store/tables/DeviceAttributeTable.h"

#include "tarq/store/schema/ColumnList.h"
#include "tarq/store/tables/DecimalText.h"
#include "tarq/store/tables/SlotText.h"

namespace tarq {

const std::string kAttributeTableSchema =
    composeColumnList("seq_id", "INTEGER", {"attr_id", "attr_value"});

QlmDeviceProviderImpl::DeviceAttribute::DeviceAttribute(bool readOnly)
    : DeviceRowsTable(readOnly, "DeviceAttribute", "attribute", kAttributeTableSchema,
                      {"attr_id", "attr_value"})
{
}

std::vector<std::vector<std::string>> QlmDeviceProviderImpl::DeviceAttribute::rowsOf(
    const DEVICE& device) const
{
    std::vector<std::vector<std::string>> rows;
    for (int index = 0; index < static_cast<int>(ATTR_MAX); ++index) {
        const std::string text = slotText(device.mAttribute[index]);
        if (!text.empty()) {
            rows.push_back({std::to_string(index), text});
        }
    }
    return rows;
}

void QlmDeviceProviderImpl::DeviceAttribute::parseDbToDevice(std::shared_ptr<SimpleCursor> cursor,
                                                            DEVICE& device)
{
    const std::vector<std::vector<std::string>> rows = rowsOfCursor(cursor);
    if (rows.empty()) {
        return;
    }
    const int idIndex = cursor->getColumnIndex("attr_id");
    const int valueIndex = cursor->getColumnIndex("attr_value");
    for (const std::vector<std::string>& row : rows) {
        int index = static_cast<int>(ATTR_MAX);
        parseDecimal(cell(row, idIndex), index);
        if (index < 0 || index >= static_cast<int>(ATTR_MAX)) {
            continue;
        }
        clearDeviceText(device.mAttribute[index]);
        writeDeviceText(device.mAttribute[index], cell(row, valueIndex));
    }
}

} // namespace tarq
