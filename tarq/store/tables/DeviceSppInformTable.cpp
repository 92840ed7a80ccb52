// Table "spp_inform": one row per serial-port entry of a device whose serial-port text is set.
#include "tarq/store/tables/DeviceSppInformTable.h"

#include "tarq/store/schema/ColumnList.h"
#include "tarq/store/tables/DecimalText.h"
#include "tarq/store/tables/SlotText.h"

namespace tarq {

const std::string kSppInformTableSchema = composeColumnList(
    "seq_id", "INTEGER",
    {"uuid_type_id", "serial_port", "uuid", "interface_name", "connection_state", "check_capa_done"});

namespace {

struct SppRow {
    int index = static_cast<int>(UUID_MAX);
    std::string serialPort;
    std::string uuid;
    std::string interfaceName;
    int state = 0;
    int done = 0;
};

} // namespace

QlmDeviceProviderImpl::DeviceSppInform::DeviceSppInform(bool readOnly)
    : DeviceRowsTable(readOnly, "DeviceSppInform", "spp_inform", kSppInformTableSchema,
                      {"uuid_type_id", "serial_port", "uuid", "interface_name", "connection_state",
                       "check_capa_done"})
{
}

std::vector<std::vector<std::string>> QlmDeviceProviderImpl::DeviceSppInform::rowsOf(
    const DEVICE& device) const
{
    std::vector<std::vector<std::string>> rows;
    for (int index = 0; index < static_cast<int>(UUID_MAX); ++index) {
        const SPP_INFORM_s& entry = device.mUuid[index];
        const std::string serialPort = slotText(entry.serialPort);
        if (serialPort.empty()) {
            continue;
        }
        rows.push_back({std::to_string(index), serialPort, slotText(entry.uuid),
                        slotText(entry.interfaceName), std::to_string(entry.mState),
                        std::to_string(entry.checkCapabilityDone)});
    }
    return rows;
}

void QlmDeviceProviderImpl::DeviceSppInform::parseDbToDevice(std::shared_ptr<SimpleCursor> cursor,
                                                            DEVICE& device)
{
    const std::vector<std::vector<std::string>> rows = rowsOfCursor(cursor);
    if (rows.empty()) {
        return;
    }
    const int typeIndex = cursor->getColumnIndex("uuid_type_id");
    const int portIndex = cursor->getColumnIndex("serial_port");
    const int uuidIndex = cursor->getColumnIndex("uuid");
    const int interfaceIndex = cursor->getColumnIndex("interface_name");
    const int stateIndex = cursor->getColumnIndex("connection_state");
    const int doneIndex = cursor->getColumnIndex("check_capa_done");
    for (const std::vector<std::string>& row : rows) {
        SppRow spp;
        parseDecimal(cell(row, typeIndex), spp.index);
        spp.serialPort = cell(row, portIndex);
        spp.uuid = cell(row, uuidIndex);
        spp.interfaceName = cell(row, interfaceIndex);
        parseDecimal(cell(row, stateIndex), spp.state);
        parseDecimal(cell(row, doneIndex), spp.done);
        // An entry exists when its serial port is set: the same test that decided to write it.
        if (spp.serialPort.empty() || spp.index < 0 || spp.index >= static_cast<int>(UUID_MAX)) {
            continue;
        }
        SPP_INFORM_s& entry = device.mUuid[spp.index];
        clearDeviceText(entry.serialPort);
        writeDeviceText(entry.serialPort, spp.serialPort);
        clearDeviceText(entry.uuid);
        writeDeviceText(entry.uuid, spp.uuid);
        clearDeviceText(entry.interfaceName);
        writeDeviceText(entry.interfaceName, spp.interfaceName);
        entry.mState = static_cast<uint8_t>(spp.state & 0xFF);
        entry.checkCapabilityDone = spp.done != 0 ? 1 : 0;
    }
}

} // namespace tarq
