#pragma once
// Table "attribute": one row (index, text) per non-empty attribute of a device.

#include "tarq/store/provider/QlmDeviceProviderImpl.h"
#include "tarq/store/tables/DeviceRowsTable.h"

#include <string>

namespace tarq {

extern const std::string kAttributeTableSchema;

// Table "attribute": one row (index, text) per non-empty attribute of a device; the row of
// attribute 18 is how a device is found by its id.
class QlmDeviceProviderImpl::DeviceAttribute : public DeviceRowsTable {
public:
    explicit DeviceAttribute(bool readOnly);

protected:
    std::vector<std::vector<std::string>> rowsOf(const DEVICE& device) const override;
    void parseDbToDevice(std::shared_ptr<SimpleCursor> cursor, DEVICE& device) override;
};

} // namespace tarq
