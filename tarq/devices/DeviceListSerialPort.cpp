// The serial port side of DeviceList.
#include <cstring>

#include "tarq/devices/DeviceList.h"
#include "tarq/devices/DeviceListText.h"

namespace {

struct UuidText {
    const char* text;
    UUID_TYPE_e type;
};

// Service UUIDs under which a phone announces its projection channels;
// compared whole and case-sensitively, in this order.
const UuidText kUuidTexts[] = {
    {"00000000-DECA-FADE-DECA-DEAFDECACAFE", UUID_CP},
    {"00000000-DECA-FADE-DECA-DEAFDECACAFF", UUID_CP},
    {"4DE17A00-52CB-11E6-BDF4-0800200C9A66", UUID_AA},
    {"NOT IMPLEMENTED", UUID_ML},
};

std::string uuidTypeText(UUID_TYPE_e type)
{
    return std::to_string(static_cast<uint32_t>(type)) + getUuidTypeName(type);
}

// The index of the first entry whose serial port is the given text.
bool entryIndexWithSerialPort(const DEVICE& device, const std::string& serialPort, UUID_TYPE_e& type)
{
    for (uint32_t index = UUID_CP; index < UUID_MAX; ++index) {
        if (readBoundedText(device.mUuid[index].serialPort) == serialPort) {
            type = static_cast<UUID_TYPE_e>(index);
            return true;
        }
    }
    return false;
}

void storeSerialPortTexts(SPP_INFORM_s& entry, const std::string& serialPort, const std::string& interfaceName)
{
    writeDeviceText(entry.serialPort, serialPort);
    writeDeviceText(entry.interfaceName, interfaceName);
}

} // namespace

bool _DeviceList_::checkUuidAvailability_l(UUID_TYPE_e type)
{
    logInfo(__func__, "_uuid:", static_cast<uint32_t>(type));
    if (type < UUID_MAX) {
        logInfo(__func__, "Extracted uuid type name:", getUuidTypeName(type));
        return true;
    }
    logWarn(__func__, "Unexpected _uuid!");
    return false;
}

bool _DeviceList_::checkUuidType_l(const std::string& uuid, UUID_TYPE_e& type)
{
    logInfo(__func__, "_uuid:", uuid);
    if (uuid.empty()) {
        logError(__func__, "(_uuid.length() == 0) is true. Return!");
        return false;
    }
    for (const UuidText& entry : kUuidTexts) {
        if (uuid == entry.text) {
            type = entry.type;
            logInfo(__func__, "Found uuid type : ", static_cast<uint32_t>(type));
            return true;
        }
    }
    logError(__func__, "Unexpected _uuid! Return!");
    return false;
}

bool _DeviceList_::findUuidTypeWithTechnology_l(TECHNOLOGY_e technology, UUID_TYPE_e& type)
{
    logInfo(__func__, "_technology:", technologyText(technology));
    switch (technology) {
    case TECH_CARPLAY_WIRELESS:
    case TECH_IPOD_WIRELESS:
        type = UUID_CP;
        return true;
    case TECH_ANDROIDAUTO_WIRELESS:
        type = UUID_AA;
        return true;
    case TECH_MIRRORLINK_WIRELESS:
        type = UUID_ML;
        return true;
    default:
        type = UUID_MAX;
        return false;
    }
}

bool _DeviceList_::checkUuidTypeWithSerialPort_l(const std::string& serialPort, const std::string& deviceId,
                                                 UUID_TYPE_e& type)
{
    logInfo(__func__, "_serialPort:", serialPort);
    if (serialPort.empty()) {
        logError(__func__, "(_uuid.length() == 0) is true. Return!");
        return false;
    }
    const DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    if (!entryIndexWithSerialPort(*device, serialPort, type)) {
        logInfo(__func__, "Not Found! Return false!");
        return false;
    }
    logInfo(__func__, "Found uuid type : ", uuidTypeText(type));
    return true;
}

bool _DeviceList_::findUuidTypeWithSerialPort_l(const std::string& serialPort, Iterator& it, UUID_TYPE_e& type)
{
    logInfo(__func__, "_serialPort:", serialPort);
    if (serialPort.empty()) {
        logError(__func__, "(_uuid.length() == 0) is true. Return!");
        return false;
    }
    if (!entryIndexWithSerialPort(*it, serialPort, type)) {
        logError(__func__, "UUID was not found! Return!");
        return false;
    }
    logInfo(__func__, "Found. _type:", uuidTypeText(type));
    return true;
}

bool _DeviceList_::initializeSerialPort(const std::string& deviceId)
{
    logInfo(__func__, "_deviceId:", deviceId);
    DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    std::memset(device->mUuid, 0, sizeof(device->mUuid));
    return true;
}

bool _DeviceList_::getBTInterfaceName(const std::string& deviceId, UUID_TYPE_e type, std::string& interfaceName)
{
    logInfo(__func__, "_deviceId:", deviceId, ", _uuidType:", static_cast<uint32_t>(type));
    if (!checkUuidAvailability_l(type)) {
        logError(__func__, "checkUuidAvailability_l() failed! Return!");
        return false;
    }
    const DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    interfaceName = readBoundedText(device->mUuid[type].interfaceName);
    if (interfaceName.empty()) {
        logError(__func__, "_destInterfaceName is empty! Return!");
        return false;
    }
    logInfo(__func__, "Extracted _destInterfaceName : ", interfaceName);
    return true;
}

bool _DeviceList_::getConnectedSppUuid(const std::string& macAddress, TECHNOLOGY_e technology, uint32_t serviceType,
                                       std::string& uuid)
{
    logInfo(__func__, "_mac:", macAddress, ", _technology:", technologyText(technology), ", _serviceType:",
            serviceType);
    std::string deviceId;
    if (!findDeviceWithMacBT(macAddress, deviceId)) {
        logError(__func__, "[HD.V] There is none of this mac!!!");
        return false;
    }
    const DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    UUID_TYPE_e type = UUID_MAX;
    if (!findUuidTypeWithTechnology_l(technology, type)) {
        logError(__func__, "[HD.V] There is none of uuid type!!!");
        return false;
    }
    if (device->mUuid[type].mState != BT_CONN_STATUS_CONNECTED) {
        logError(__func__, "[HD.V] (*iter).mUuid[uuidType].mState != BT_CONN_STATUS_CONNECTED");
        return false;
    }
    uuid = readBoundedText(device->mUuid[type].uuid);
    return true;
}

SPP_INFORM_s* _DeviceList_::findEntryWithUuid(const char* operation, const std::string& deviceId,
                                              const std::string& uuid)
{
    DEVICE* device = findOrReport(operation, deviceId);
    if (device == nullptr) {
        return nullptr;
    }
    UUID_TYPE_e type = UUID_MAX;
    if (!checkUuidType_l(uuid, type)) {
        logError(operation, "checkUuidType_l() failed. Return!");
        return nullptr;
    }
    return &device->mUuid[type];
}

SPP_INFORM_s* _DeviceList_::findEntryWithSerialPort(const char* operation, const std::string& deviceId,
                                                    const std::string& serialPort, UUID_TYPE_e& type)
{
    Iterator it;
    if (!findDevice(deviceId, it)) {
        logError(operation, "findDevice() failed! Return!");
        return nullptr;
    }
    if (!findUuidTypeWithSerialPort_l(serialPort, it, type)) {
        logError(operation, "findUuidTypeWithSerialPort_l() failed. Return!");
        return nullptr;
    }
    return &it->mUuid[type];
}

bool _DeviceList_::updateSerialPortUuid(const std::string& deviceId, const std::string& serialPort,
                                        const std::string& uuid)
{
    logInfo(__func__, "_deviceId:", deviceId, ", _serialPort:", serialPort, ", _uuid:", uuid);
    SPP_INFORM_s* entry = findEntryWithUuid(__func__, deviceId, uuid);
    if (entry == nullptr) {
        return false;
    }
    writeDeviceText(entry->serialPort, serialPort);
    return true;
}

bool _DeviceList_::updateSerialPort(const std::string& deviceId, const std::string& serialPort,
                                    const std::string& interfaceName, const std::string& uuid)
{
    logInfo(__func__, "_deviceId:", deviceId, ", _serialPort:", serialPort, ", _interfaceName:", interfaceName,
            ", _uuid:", uuid);
    SPP_INFORM_s* entry = findEntryWithUuid(__func__, deviceId, uuid);
    if (entry == nullptr) {
        return false;
    }
    storeSerialPortTexts(*entry, serialPort, interfaceName);
    return true;
}

bool _DeviceList_::updateSerialPort(const std::string& deviceId, const std::string& serialPort,
                                    const std::string& interfaceName, UUID_TYPE_e type)
{
    logInfo(__func__, "_deviceId:", deviceId, ", _serialPort:", serialPort, ", _interfaceName:", interfaceName,
            ", _uuid:", uuidTypeText(type));
    if (type >= UUID_MAX) {
        logError(__func__, "uuid is not valid!");
        return false;
    }
    DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    SPP_INFORM_s& entry = device->mUuid[type];
    if (entry.mState == BT_CONN_STATUS_CONNECTED) {
        // A connected channel keeps its texts; the report that brought them
        // goes on (marks, notices) as after an update.
        logError(__func__, "SPP Session state is connected. Don't update serial port status");
        return true;
    }
    storeSerialPortTexts(entry, serialPort, interfaceName);
    return true;
}

bool _DeviceList_::updateSerialPortInterfaceName(const std::string& deviceId, const std::string& serialPort,
                                                 const std::string& interfaceName)
{
    logInfo(__func__, "_deviceId:", deviceId, ", _serialPort:", serialPort, ", _ifName:", interfaceName);
    DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    UUID_TYPE_e type = UUID_MAX;
    if (!checkUuidTypeWithSerialPort_l(serialPort, deviceId, type)) {
        logError(__func__, "checkUuidTypeWithSerialPort_l() failed. Return!");
        return false;
    }
    writeDeviceText(device->mUuid[type].interfaceName, interfaceName);
    return true;
}

bool _DeviceList_::updateSppStatus(const std::string& deviceId, const std::string& uuid,
                                   const std::string& interfaceName, BT_CONNECTION_STATUS_TYPE_e status)
{
    logInfo(__func__, "_deviceId:", deviceId, ", _uuid:", uuid, ", _interfaceName:", interfaceName,
            ", _connStatus:", static_cast<uint8_t>(status));
    UUID_TYPE_e type = UUID_MAX;
    const bool known = checkUuidType_l(uuid, type);
    if (uuid.empty() || interfaceName.empty()) {
        logError(__func__, "Parameter is not valid !!! (_uuid == 0 or _interfaceName == 0)");
        return false;
    }
    if (!known) {
        return false;
    }
    DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    SPP_INFORM_s& entry = device->mUuid[type];
    const bool sameUuid = readBoundedText(entry.uuid) == uuid;
    if (status == BT_CONN_STATUS_CONNECTED) {
        if (sameUuid && entry.mState == BT_CONN_STATUS_CONNECTED) {
            logError(__func__, "Pre-saved state is same as updating state. Return!");
            return false;
        }
        logInfo(__func__, "_uuid:", uuid, " is BT_CONN_STATUS_CONNECTED");
        entry.mState = BT_CONN_STATUS_CONNECTED;
        writeDeviceText(entry.uuid, uuid);
        writeDeviceText(entry.interfaceName, interfaceName);
        return true;
    }
    if (status == BT_CONN_STATUS_DISCONNECTED) {
        if (!sameUuid) {
            logError(__func__, "This disconnected event is not valid !!!");
            return false;
        }
        if (entry.mState == BT_CONN_STATUS_DISCONNECTED) {
            logError(__func__, "Pre-saved state is same as updating state. Return!");
            return false;
        }
        if (entry.mState != BT_CONN_STATUS_CONNECTED) {
            logError(__func__, "This disconnected event is not valid !!!");
            return false;
        }
        logInfo(__func__, "_uuid:", uuid, " is BT_CONN_STATUS_DISCONNECTED");
        entry.mState = BT_CONN_STATUS_DISCONNECTED;
        clearDeviceText(entry.uuid);
        clearDeviceText(entry.interfaceName);
        return true;
    }
    logError(__func__, "BT CONN STATUS is not valid !!!");
    return false;
}

bool _DeviceList_::updateSerialPortStatus(const std::string& deviceId, const std::string& serialPort,
                                          const BT_CONNECTION_STATUS_TYPE_e& status, UUID_TYPE_e& type)
{
    logInfo(__func__, "_deviceId:", deviceId, ", _serialPort:", serialPort, ", _status:",
            static_cast<uint8_t>(status), ", _uuidType:", static_cast<uint32_t>(type));
    SPP_INFORM_s* found = findEntryWithSerialPort(__func__, deviceId, serialPort, type);
    if (found == nullptr) {
        return false;
    }
    SPP_INFORM_s& entry = *found;
    if (entry.mState == status) {
        logError(__func__, "Pre-saved state is same as updating state. Return!");
        return false;
    }
    if (status == BT_CONN_STATUS_CONNECTED) {
        entry.mState = BT_CONN_STATUS_CONNECTED;
        return true;
    }
    if (status == BT_CONN_STATUS_DISCONNECTED) {
        logInfo(__func__, "Connected serial port == _serialPort");
        entry.mState = BT_CONN_STATUS_DISCONNECTED;
        return true;
    }
    logError(__func__, "Nothing to do !!");
    return false;
}

bool _DeviceList_::removeSerialPort(const std::string& deviceId, const std::string& serialPort)
{
    logInfo(__func__, "_deviceId:", deviceId, ", _serialPort:", serialPort);
    UUID_TYPE_e type = UUID_MAX;
    SPP_INFORM_s* entry = findEntryWithSerialPort(__func__, deviceId, serialPort, type);
    if (entry == nullptr) {
        return false;
    }
    std::memset(entry, 0, sizeof(SPP_INFORM_s));
    return true;
}

void _DeviceList_::changeUuid_l(const DEVICE& source, DEVICE& destination)
{
    logInfo(__func__, "");
    for (uint32_t index = UUID_CP; index < UUID_MAX; ++index) {
        const SPP_INFORM_s& from = source.mUuid[index];
        SPP_INFORM_s& to = destination.mUuid[index];
        const std::string serialPort = readBoundedText(from.serialPort);
        const std::string interfaceName = readBoundedText(from.interfaceName);
        logInfo(__func__, "Index[", index, "]'s info > ", "srcSerialPort:", serialPort, ", srcInterfaceName:",
                interfaceName, ", srcCheckCapabilityDone:", from.checkCapabilityDone != 0);
        if (!writeDeviceText(to.serialPort, serialPort)) {
            logInfo(__func__, "Index[", index, "] srcSerialPort is empty! Skip!");
        }
        if (!writeDeviceText(to.interfaceName, interfaceName)) {
            logInfo(__func__, "Index[", index, "] srcInterfaceName is empty! Skip!");
        }
        if (to.checkCapabilityDone != 0) {
            logInfo(__func__, "Index[", index, "] _destDevice.mUuid.checkCapabilityDone is true! Skip!");
        } else {
            to.checkCapabilityDone = from.checkCapabilityDone;
        }
    }
}
