#pragma once
// Table "spp_inform": one row per serial-port entry of a device whose serial-port text is set.

#include "tarq/store/provider/QlmDeviceProviderImpl.h"
#include "tarq/store/tables/DeviceRowsTable.h"

#include <string>

namespace tarq {

extern const std::string kSppInformTableSchema;

class QlmDeviceProviderImpl::DeviceSppInform : public DeviceRowsTable {
public:
    explicit DeviceSppInform(bool readOnly);

protected:
    std::vector<std::vector<std::string>> rowsOf(const DEVICE& device) const override;
    void parseDbToDevice(std::shared_ptr<SimpleCursor> cursor, DEVICE& device) override;
};

} // namespace tarq
