// The attributes side of DeviceList.
#include "tarq/devices/DeviceList.h"
#include "tarq/devices/DeviceListText.h"

using vosk::kErr;
using vosk::kWarn;

namespace {

bool isAttributeIndex(ATTRIBUTE_e attribute)
{
    return attribute < ATTR_MAX;
}

// The attribute that holds each kind of display name, in order of preference.
const ATTRIBUTE_e kNameAttributes[NAME_MAX] = {
    ATTR_IAP_DEVICE_NAME,    ATTR_BT_FRIENDLY_NAME,     ATTR_ANDROIDAUTO_FRIENDLY_NAME,
    ATTR_UPNP_FRIENDLY_NAME, ATTR_WLAN_P2P_DEVICE_NAME, ATTR_USB_PRODUCT_STRING_DESCRIPTOR,
    ATTR_DEVICE_NAME};

} // namespace

DEVICE* _DeviceList_::attributeTarget(const char* operation, const std::string& deviceId, ATTRIBUTE_e attribute,
                                     DEVICE* target)
{
    return checkedTarget(operation, isAttributeIndex(attribute), "Unexpected _attribute! Return!", deviceId, target);
}

bool _DeviceList_::clearAttribute(const std::string& deviceId, ATTRIBUTE_e attribute, DEVICE* target)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_targetDevice:", addressOf(target), ", _attribute:", attributeText(attribute));
    if (attribute == ATTR_UNIQUE_ID) {
        // A record without an id is no device: never make one.
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "_attribute is the device id! Return!");
        return false;
    }
    target = attributeTarget(__func__, deviceId, attribute, target);
    if (target == nullptr) {
        return false;
    }
    clearDeviceText(target->mAttribute[attribute]);
    return true;
}

bool _DeviceList_::overwriteAttribute(const std::string& deviceId, ATTRIBUTE_e attribute, const std::string& text,
                                      DEVICE* target)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "targetDevice:", addressOf(target), ", _attribute:", attributeText(attribute),
             ", _srcInfo:", attributeValueForLog(attribute, text));
    target = attributeTarget(__func__, deviceId, attribute, target);
    if (target == nullptr) {
        return false;
    }
    setAttributeText(*target, attribute, text);
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG,
             "log : ", attributeValueForLog(attribute, getAttributeText(*target, attribute)));
    return true;
}

bool _DeviceList_::changeAttribute_l(ATTRIBUTE_e attribute, const DEVICE& source, DEVICE& destination)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_attribute:", attributeText(attribute));
    if (!isAttributeIndex(attribute)) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "Unexpected _attribute! Return!");
        return false;
    }
    const std::string sourceValue = getAttributeText(source, attribute);
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "attribute(src):", attributeValueForLog(attribute, sourceValue),
             ", attribute(dest):", attributeValueForLog(attribute, getAttributeText(destination, attribute)));
    // Every caller is a merge that carries over what the source record has: a value the source
    // lacks (a wired phone's Wi-Fi data) is the usual case, and the destination keeps its own.
    if (sourceValue.empty()) {
        TARQ_LOG(mLogContext, DLT_LOG_INFO, "attribute(src) is empty! Return!");
        return false;
    }
    setAttributeText(destination, attribute, sourceValue);
    return true;
}

void _DeviceList_::changeWifiData_l(const DEVICE& source, DEVICE& destination)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "");
    static const ATTRIBUTE_e kWifiAttributes[] = {ATTR_WLAN_INTERFACE_NAME, ATTR_WLAN_MAC,
                                                  ATTR_WLAN_IP,             ATTR_WLAN_CHANNEL,
                                                  ATTR_UPNP_FRIENDLY_NAME,  ATTR_IAP_DEVICE_NAME,
                                                  ATTR_BT_FRIENDLY_NAME};
    for (ATTRIBUTE_e attribute : kWifiAttributes) {
        changeAttribute_l(attribute, source, destination);
    }
}

bool _DeviceList_::updateAttributeOfDevice(const char* operation, const char* label, const std::string& deviceId,
                                           ATTRIBUTE_e attribute, const std::string& text)
{
    // A step of the report that carries the value, which the stub's line names.
    TARQ_LOG_AS(mLogContext, DLT_LOG_DEBUG, operation, "_deviceId:", deviceId, label, text);
    DEVICE* device = findOrReport(operation, deviceId);
    if (device == nullptr) {
        return false;
    }
    setAttributeText(*device, attribute, text);
    return true;
}

bool _DeviceList_::updateBTMacAddress(const std::string& deviceId, const std::string& macAddress)
{
    return updateAttributeOfDevice(__func__, ", _macAddr:", deviceId, ATTR_BT_MAC, macAddress);
}

bool _DeviceList_::updateWIFIMacAddress(const std::string& deviceId, const std::string& macAddress)
{
    return updateAttributeOfDevice(__func__, ", _macAddr:", deviceId, ATTR_WLAN_MAC, macAddress);
}

bool _DeviceList_::updateUsbSerial(const std::string& deviceId, const std::string& usbSerial)
{
    return updateAttributeOfDevice(__func__, ", _usbSerial:", deviceId, ATTR_SERIAL, usbSerial);
}

bool _DeviceList_::updateIpAddress(const std::string& deviceId, const std::string& ipAddress)
{
    return updateAttributeOfDevice(__func__, ", _ipAddr:", deviceId, ATTR_WLAN_IP, ipAddress);
}

bool _DeviceList_::readWlanAttribute(const char* operation, const std::string& deviceId, ATTRIBUTE_e attribute,
                                     const char* emptyError, const char* foundLabel, std::string& value)
{
    const DEVICE* device = findOrReport(operation, deviceId);
    if (device == nullptr) {
        return false;
    }
    const std::string stored = getAttributeText(*device, attribute);
    // A phone that never joined the access point has no Wi-Fi address or IP: a lookup, and the
    // caller that needs one says so.
    if (stored.empty()) {
        TARQ_LOG_AS(mLogContext, DLT_LOG_DEBUG, operation, emptyError);
        return false;
    }
    value = stored;
    TARQ_LOG_AS(mLogContext, DLT_LOG_DEBUG, operation, foundLabel, stored);
    return true;
}

bool _DeviceList_::getWLanMacAddress(const std::string& deviceId, std::string& macAddress)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _wLanMacAddr:", macAddress);
    return readWlanAttribute(__func__, deviceId, ATTR_WLAN_MAC, "(wLanMacAddr.length() > 0) is false!", "mac : ",
                             macAddress);
}

bool _DeviceList_::getWLanIp(const std::string& deviceId, std::string& ipAddress)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _ip:", ipAddress);
    return readWlanAttribute(__func__, deviceId, ATTR_WLAN_IP, "(ip.length() > 0) is false!", "Found IP : ",
                             ipAddress);
}

bool _DeviceList_::getWLanInterfaceName(const std::string& deviceId, std::string& interfaceName)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId);
    const DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    interfaceName = getAttributeText(*device, ATTR_WLAN_INTERFACE_NAME);
    if (interfaceName.empty()) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "interfaceName is empty! Return!");
        return false;
    }
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "Extracted _destInterfaceName : ", interfaceName);
    return true;
}

bool _DeviceList_::getWLanChannel(const std::string& deviceId, WIFI_MODE_TYPE_e& mode)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId, ", _channel:", static_cast<uint32_t>(mode));
    const DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    const uint32_t channel = leadingDecimal(getAttributeText(*device, ATTR_WLAN_CHANNEL));
    if (channel == 0) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "(channel != 0) is false!");
        return false;
    }
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "Found channel : ", channel);
    mode = static_cast<WIFI_MODE_TYPE_e>(channel);
    return true;
}

bool _DeviceList_::checkConnectedOn2D4GHz(const std::string& deviceId)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId);
    WIFI_MODE_TYPE_e mode = WIFI_MODE_UNKNOWN;
    if (!getWLanChannel(deviceId, mode)) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "getWLanChannel false!");
        return false;
    }
    return mode == WIFI_MODE_2_4GHZ;
}

bool _DeviceList_::selectDeviceName(const std::string& deviceId, std::string& name)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId);
    const DEVICE* device = findRecord(deviceId);
    if (device == nullptr) {
        return false;
    }
    for (uint32_t kind = NAME_IAP2; kind < NAME_MAX; ++kind) {
        const std::string value = getAttributeText(*device, kNameAttributes[kind]);
        if (!value.empty()) {
            name = value;
            TARQ_LOG(mLogContext, DLT_LOG_DEBUG, getNameTypeName(static_cast<NAME_TYPE_e>(kind)), name);
            break;
        }
    }
    if (name.empty()) {
        TARQ_LOG(mLogContext, DLT_LOG_WARN, kWarn, "No effective name!");
    }
    return true;
}

_DeviceList_::NameUpdate _DeviceList_::updateFriendlyName(const std::string& deviceId, TECHNOLOGY_e technology,
                                                          const std::string& friendlyName)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", technologyText(technology),
             ", _friendlyName:", friendlyName);
    DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return NameUpdate::kRefused;
    }
    ATTRIBUTE_e attribute = ATTR_MAX;
    switch (technology) {
    case TECH_CARPLAY_WIRELESS:
    case TECH_CARPLAY_WIRED:
        attribute = ATTR_IAP_DEVICE_NAME;
        break;
    case TECH_ANDROIDAUTO_WIRELESS:
    case TECH_ANDROIDAUTO_WIRED:
        attribute = ATTR_ANDROIDAUTO_FRIENDLY_NAME;
        break;
    case TECH_MIRRORLINK_WIRELESS:
    case TECH_MIRRORLINK_WIRED:
    case TECH_BCL_ANDROID_WIRELESS:
    case TECH_BCL_ANDROID_WIRED:
    case TECH_BCL_IOS_WIRELESS:
    case TECH_BCL_IOS_WIRED:
    case TECH_HICAR_WIRELESS:
    case TECH_HICAR_WIRED:
    case TECH_BCL_UNKNOWN_WIRELESS:
        attribute = ATTR_UPNP_FRIENDLY_NAME;
        break;
    default:
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "unexpected technology! Return!");
        return NameUpdate::kRefused;
    }
    if (getAttributeText(*device, attribute) == friendlyName) {
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "The same name has been set already! Return!");
        return NameUpdate::kSame;
    }
    setAttributeText(*device, attribute, friendlyName);
    return NameUpdate::kStored;
}

bool _DeviceList_::updateWifiInfo(const std::string& deviceId, const DEVICE_WIFI& wifi)
{
    const std::string mode = std::to_string(static_cast<uint32_t>(wifi.wLanMode));
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId, ", wLanMacAddr:", wifi.wLanMacAddr,
             ", uPnpDevName:", wifi.uPnpDevName, ", interfaceName:", wifi.interfaceName, ", wLanMode:", mode);
    DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    setAttributeText(*device, ATTR_WLAN_MAC, wifi.wLanMacAddr);
    setAttributeText(*device, ATTR_UPNP_FRIENDLY_NAME, wifi.uPnpDevName);
    setAttributeText(*device, ATTR_WLAN_INTERFACE_NAME, wifi.interfaceName);
    setAttributeText(*device, ATTR_WLAN_CHANNEL, mode);
    return true;
}

bool _DeviceList_::updateDeviceId(const std::string& srcDeviceId, const std::string& destDeviceId)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_srcDeviceId:", srcDeviceId, ", _destDeviceId:", destDeviceId);
    // The id is judged as the record would hold it, so that a cut or zero-padded id can neither
    // leave the record without an id nor give it the id of another record.
    const std::string newId = storedDeviceText(srcDeviceId);
    if (newId.empty()) {
        // A record without an id is no device: never make one.
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "_srcDeviceId is empty! Return!");
        return false;
    }
    if (newId == destDeviceId) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "(_srcDeviceId.compare(_destDeviceId) == 0) is true.");
        return false;
    }
    DEVICE* device = findRecord(destDeviceId);
    if (device == nullptr) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "findDevice() failed on _destDeviceId:", destDeviceId);
        return false;
    }
    if (findDevice(newId)) {
        TARQ_LOG(mLogContext, DLT_LOG_WARN, kWarn, "Already exist with _srcDeviceId:", newId);
        return false;
    }
    setAttributeText(*device, ATTR_UNIQUE_ID, newId);
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "deviceId.", destDeviceId, " was changed to deviceId.", newId);
    logDeviceList();
    return true;
}

bool _DeviceList_::changeDeviceId(const std::string& deviceId1, const std::string& deviceId2)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId_1:", deviceId1, ", _deviceId_2:", deviceId2);
    if (deviceId1 == deviceId2) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "(_deviceId_1.compare(_deviceId_2) == 0) is true.");
        return false;
    }
    DEVICE* first = findRecord(deviceId1);
    if (first == nullptr) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "findDevice() failed on _deviceId_1:", deviceId1);
        return false;
    }
    DEVICE* second = findRecord(deviceId2);
    if (second == nullptr) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "findDevice() failed on _deviceId_2:", deviceId2);
        return false;
    }
    setAttributeText(*first, ATTR_UNIQUE_ID, deviceId2);
    setAttributeText(*second, ATTR_UNIQUE_ID, deviceId1);
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "changed (", deviceId1, "->", deviceId2, ", ", deviceId2, "->", deviceId1, ")");
    return true;
}
