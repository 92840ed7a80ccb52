// The serial port side of DeviceList.
#include <cstring>

#include "tarq/devices/DeviceList.h"
#include "tarq/devices/DeviceListText.h"

using vosk::kErr;
using vosk::kWarn;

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
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_uuid:", static_cast<uint32_t>(type));
    if (type < UUID_MAX) {
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Extracted uuid type name:", getUuidTypeName(type));
        return true;
    }
    TARQ_LOG(mLogContext, DLT_LOG_WARN, kWarn, "Unexpected _uuid!");
    return false;
}

bool _DeviceList_::checkUuidType_l(const std::string& uuid, UUID_TYPE_e& type)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_uuid:", uuid);
    if (uuid.empty()) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "(_uuid.length() == 0) is true. Return!");
        return false;
    }
    for (const UuidText& entry : kUuidTexts) {
        if (uuid == entry.text) {
            type = entry.type;
            TARQ_LOG(mLogContext, DLT_LOG_INFO, "Found uuid type : ", static_cast<uint32_t>(type));
            return true;
        }
    }
    TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "Unexpected _uuid! Return!");
    return false;
}

bool _DeviceList_::findUuidTypeWithTechnology_l(TECHNOLOGY_e technology, UUID_TYPE_e& type)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_technology:", technologyText(technology));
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
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_serialPort:", serialPort);
    if (serialPort.empty()) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "(_uuid.length() == 0) is true. Return!");
        return false;
    }
    const DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    if (!entryIndexWithSerialPort(*device, serialPort, type)) {
        TARQ_LOG(mLogContext, DLT_LOG_INFO, "Not Found! Return false!");
        return false;
    }
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "Found uuid type : ", uuidTypeText(type));
    return true;
}

bool _DeviceList_::findUuidTypeWithSerialPort_l(const std::string& serialPort, Iterator& it, UUID_TYPE_e& type)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_serialPort:", serialPort);
    if (serialPort.empty()) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "(_uuid.length() == 0) is true. Return!");
        return false;
    }
    if (!entryIndexWithSerialPort(*it, serialPort, type)) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "UUID was not found! Return!");
        return false;
    }
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "Found. _type:", uuidTypeText(type));
    return true;
}

bool _DeviceList_::initializeSerialPort(const std::string& deviceId)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId);
    DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    std::memset(device->mUuid, 0, sizeof(device->mUuid));
    return true;
}

bool _DeviceList_::getBTInterfaceName(const std::string& deviceId, UUID_TYPE_e type, std::string& interfaceName)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _uuidType:", static_cast<uint32_t>(type));
    if (!checkUuidAvailability_l(type)) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "checkUuidAvailability_l() failed! Return!");
        return false;
    }
    const DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    interfaceName = readBoundedText(device->mUuid[type].interfaceName);
    if (interfaceName.empty()) {
        // A phone whose serial port is not connected has none; the caller decides what that means.
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_destInterfaceName is empty! Return!");
        return false;
    }
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "Extracted _destInterfaceName : ", interfaceName);
    return true;
}

bool _DeviceList_::getConnectedSppUuid(const std::string& macAddress, TECHNOLOGY_e technology, uint32_t serviceType,
                                       std::string& uuid)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_mac:", macAddress, ", _technology:", technologyText(technology),
             ", _serviceType:", serviceType);
    std::string deviceId;
    if (!findDeviceWithMacBT(macAddress, deviceId)) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "[HD.V] There is none of this mac!!!");
        return false;
    }
    const DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    UUID_TYPE_e type = UUID_MAX;
    if (!findUuidTypeWithTechnology_l(technology, type)) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "[HD.V] There is none of uuid type!!!");
        return false;
    }
    if (device->mUuid[type].mState != BT_CONN_STATUS_CONNECTED) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "[HD.V] (*iter).mUuid[uuidType].mState != BT_CONN_STATUS_CONNECTED");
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
        TARQ_LOG_AS(mLogContext, DLT_LOG_ERROR, operation, kErr, "checkUuidType_l() failed. Return!");
        return nullptr;
    }
    return &device->mUuid[type];
}

SPP_INFORM_s* _DeviceList_::findEntryWithSerialPort(const char* operation, const std::string& deviceId,
                                                    const std::string& serialPort, UUID_TYPE_e& type)
{
    Iterator it;
    if (!findDevice(deviceId, it)) {
        TARQ_LOG_AS(mLogContext, DLT_LOG_ERROR, operation, kErr, "findDevice() failed! Return!");
        return nullptr;
    }
    if (!findUuidTypeWithSerialPort_l(serialPort, it, type)) {
        TARQ_LOG_AS(mLogContext, DLT_LOG_ERROR, operation, kErr, "findUuidTypeWithSerialPort_l() failed. Return!");
        return nullptr;
    }
    return &it->mUuid[type];
}

bool _DeviceList_::updateSerialPortUuid(const std::string& deviceId, const std::string& serialPort,
                                        const std::string& uuid)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId, ", _serialPort:", serialPort, ", _uuid:", uuid);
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
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId, ", _serialPort:", serialPort,
             ", _interfaceName:", interfaceName, ", _uuid:", uuid);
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
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId, ", _serialPort:", serialPort,
             ", _interfaceName:", interfaceName, ", _uuid:", uuidTypeText(type));
    if (type >= UUID_MAX) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "uuid is not valid!");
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
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "SPP Session state is connected. Don't update serial port status");
        return true;
    }
    storeSerialPortTexts(entry, serialPort, interfaceName);
    return true;
}

bool _DeviceList_::updateSerialPortInterfaceName(const std::string& deviceId, const std::string& serialPort,
                                                 const std::string& interfaceName)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId, ", _serialPort:", serialPort,
             ", _ifName:", interfaceName);
    DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    UUID_TYPE_e type = UUID_MAX;
    if (!checkUuidTypeWithSerialPort_l(serialPort, deviceId, type)) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "checkUuidTypeWithSerialPort_l() failed. Return!");
        return false;
    }
    writeDeviceText(device->mUuid[type].interfaceName, interfaceName);
    return true;
}

bool _DeviceList_::updateSppStatus(const std::string& deviceId, const std::string& uuid,
                                   const std::string& interfaceName, BT_CONNECTION_STATUS_TYPE_e status)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId, ", _uuid:", uuid, ", _interfaceName:", interfaceName,
             ", _connStatus:", static_cast<uint8_t>(status));
    UUID_TYPE_e type = UUID_MAX;
    const bool known = checkUuidType_l(uuid, type);
    if (uuid.empty() || interfaceName.empty()) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "Parameter is not valid !!! (_uuid == 0 or _interfaceName == 0)");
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
            TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "Pre-saved state is same as updating state. Return!");
            return false;
        }
        TARQ_LOG(mLogContext, DLT_LOG_INFO, "_uuid:", uuid, " is BT_CONN_STATUS_CONNECTED");
        entry.mState = BT_CONN_STATUS_CONNECTED;
        writeDeviceText(entry.uuid, uuid);
        writeDeviceText(entry.interfaceName, interfaceName);
        return true;
    }
    if (status == BT_CONN_STATUS_DISCONNECTED) {
        if (!sameUuid) {
            TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "This disconnected event is not valid !!!");
            return false;
        }
        if (entry.mState == BT_CONN_STATUS_DISCONNECTED) {
            TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "Pre-saved state is same as updating state. Return!");
            return false;
        }
        if (entry.mState != BT_CONN_STATUS_CONNECTED) {
            TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "This disconnected event is not valid !!!");
            return false;
        }
        TARQ_LOG(mLogContext, DLT_LOG_INFO, "_uuid:", uuid, " is BT_CONN_STATUS_DISCONNECTED");
        entry.mState = BT_CONN_STATUS_DISCONNECTED;
        clearDeviceText(entry.uuid);
        clearDeviceText(entry.interfaceName);
        return true;
    }
    TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "BT CONN STATUS is not valid !!!");
    return false;
}

bool _DeviceList_::updateSerialPortStatus(const std::string& deviceId, const std::string& serialPort,
                                          const BT_CONNECTION_STATUS_TYPE_e& status, UUID_TYPE_e& type)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId, ", _serialPort:", serialPort,
             ", _status:", static_cast<uint8_t>(status), ", _uuidType:", static_cast<uint32_t>(type));
    SPP_INFORM_s* found = findEntryWithSerialPort(__func__, deviceId, serialPort, type);
    if (found == nullptr) {
        return false;
    }
    SPP_INFORM_s& entry = *found;
    if (entry.mState == status) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "Pre-saved state is same as updating state. Return!");
        return false;
    }
    if (status == BT_CONN_STATUS_CONNECTED) {
        entry.mState = BT_CONN_STATUS_CONNECTED;
        return true;
    }
    if (status == BT_CONN_STATUS_DISCONNECTED) {
        TARQ_LOG(mLogContext, DLT_LOG_INFO, "Connected serial port == _serialPort");
        entry.mState = BT_CONN_STATUS_DISCONNECTED;
        return true;
    }
    TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "Nothing to do !!");
    return false;
}

bool _DeviceList_::removeSerialPort(const std::string& deviceId, const std::string& serialPort)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId, ", _serialPort:", serialPort);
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
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "");
    for (uint32_t index = UUID_CP; index < UUID_MAX; ++index) {
        const SPP_INFORM_s& from = source.mUuid[index];
        SPP_INFORM_s& to = destination.mUuid[index];
        const std::string serialPort = readBoundedText(from.serialPort);
        const std::string interfaceName = readBoundedText(from.interfaceName);
        TARQ_LOG(mLogContext, DLT_LOG_INFO, "Index[", index, "]'s info > ", "srcSerialPort:", serialPort,
                 ", srcInterfaceName:", interfaceName, ", srcCheckCapabilityDone:", from.checkCapabilityDone != 0);
        if (!writeDeviceText(to.serialPort, serialPort)) {
            TARQ_LOG(mLogContext, DLT_LOG_INFO, "Index[", index, "] srcSerialPort is empty! Skip!");
        }
        if (!writeDeviceText(to.interfaceName, interfaceName)) {
            TARQ_LOG(mLogContext, DLT_LOG_INFO, "Index[", index, "] srcInterfaceName is empty! Skip!");
        }
        if (to.checkCapabilityDone != 0) {
            TARQ_LOG(mLogContext, DLT_LOG_INFO, "Index[", index,
                     "] _destDevice.mUuid.checkCapabilityDone is true! Skip!");
        } else {
            to.checkCapabilityDone = from.checkCapabilityDone;
        }
    }
}
