#pragma once
// One per-technology array of DEVICE as a table.

#include "tarq/store/provider/QlmDeviceProviderImpl.h"
#include "tarq/store/tables/DeviceRowsTable.h"

#include <cstdint>
#include <string>

namespace tarq {

extern const std::string kSessionStateTableSchema;
extern const std::string kMediumStateTableSchema;
extern const std::string kDisconnectReasonTableSchema;
extern const std::string kSupportUpdateCountsTableSchema;
extern const std::string kConnectedUpdateCountsTableSchema;
extern const std::string kForceLastConnectedUpdateCountsTableSchema;
extern const std::string kDataConfirmationTableSchema;
extern const std::string kLastUsedNaviTableSchema;

// One per-technology array of DEVICE as a table: one row (technology, value) for every
// technology 0 to 29 whose entry is not zero.
class PerTechnologyTable : public DeviceRowsTable {
public:
    using TechnologyArray = uint8_t (DEVICE::*)[kTechnologyCount];

    // With `flagValues` a stored number reads back as 1 when it is not 0; otherwise its low
    // eight bits are kept.
    PerTechnologyTable(bool readOnly, const char* description, std::string table,
                       std::string schema, std::string keyColumn, std::string valueColumn,
                       TechnologyArray array, bool flagValues);

protected:
    std::vector<std::vector<std::string>> rowsOf(const DEVICE& device) const override;
    void parseDbToDevice(std::shared_ptr<SimpleCursor> cursor, DEVICE& device) override;

private:
    const std::string mKeyColumn;
    const std::string mValueColumn;
    const TechnologyArray mArray;
    const bool mFlagValues;
};

class QlmDeviceProviderImpl::DeviceSessionState : public PerTechnologyTable {
public:
    explicit DeviceSessionState(bool readOnly);
};

class QlmDeviceProviderImpl::DeviceMediumState : public PerTechnologyTable {
public:
    explicit DeviceMediumState(bool readOnly);
};

class QlmDeviceProviderImpl::DeviceDisconnectReason : public PerTechnologyTable {
public:
    explicit DeviceDisconnectReason(bool readOnly);
};

class QlmDeviceProviderImpl::DeviceSupportUpdateCounts : public PerTechnologyTable {
public:
    explicit DeviceSupportUpdateCounts(bool readOnly);
};

class QlmDeviceProviderImpl::DeviceConnectedUpdateCounts : public PerTechnologyTable {
public:
    explicit DeviceConnectedUpdateCounts(bool readOnly);
};

class QlmDeviceProviderImpl::DeviceForceLastConnectedUpdateCounts : public PerTechnologyTable {
public:
    explicit DeviceForceLastConnectedUpdateCounts(bool readOnly);
};

class QlmDeviceProviderImpl::DeviceDataConfirmation : public PerTechnologyTable {
public:
    explicit DeviceDataConfirmation(bool readOnly);
};

class QlmDeviceProviderImpl::DeviceLastUsedNavi : public PerTechnologyTable {
public:
    explicit DeviceLastUsedNavi(bool readOnly);
};

} // namespace tarq
