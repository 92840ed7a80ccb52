// The attributes side of DeviceList.
#include "tarq/devices/DeviceList.h"
#include "tarq/devices/DeviceListText.h"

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
    logInfo(__func__, "_targetDevice:", addressOf(target), ", _attribute:", attributeText(attribute));
    if (attribute == ATTR_UNIQUE_ID) {
        // A record without an id is no device: never make one.
        logError(__func__, "_attribute is the device id! Return!");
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
    logInfo(__func__, "targetDevice:", addressOf(target), ", _attribute:", attributeText(attribute), ", _srcInfo:",
            attributeValueForLog(attribute, text));
    target = attributeTarget(__func__, deviceId, attribute, target);
    if (target == nullptr) {
        return false;
    }
    setAttributeText(*target, attribute, text);
    logInfo(__func__, "log : ", attributeValueForLog(attribute, getAttributeText(*target, attribute)));
    return true;
}

bool _DeviceList_::changeAttribute_l(ATTRIBUTE_e attribute, const DEVICE& source, DEVICE& destination)
{
    logInfo(__func__, "_attribute:", attributeText(attribute));
    if (!isAttributeIndex(attribute)) {
        logError(__func__, "Unexpected _attribute! Return!");
        return false;
    }
    const std::string sourceValue = getAttributeText(source, attribute);
    logInfo(__func__, "attribute(src):", attributeValueForLog(attribute, sourceValue), ", attribute(dest):",
            attributeValueForLog(attribute, getAttributeText(destination, attribute)));
    if (sourceValue.empty()) {
        logWarn(__func__, "attribute(src) is empty! Return!");
        return false;
    }
    setAttributeText(destination, attribute, sourceValue);
    return true;
}

void _DeviceList_::changeWifiData_l(const DEVICE& source, DEVICE& destination)
{
    logInfo(__func__, "");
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
    logInfo(operation, "_deviceId:", deviceId, label, text);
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
    if (stored.empty()) {
        logError(operation, emptyError);
        return false;
    }
    value = stored;
    logInfo(operation, foundLabel, stored);
    return true;
}

bool _DeviceList_::getWLanMacAddress(const std::string& deviceId, std::string& macAddress)
{
    logInfo(__func__, "_deviceId:", deviceId, ", _wLanMacAddr:", macAddress);
    return readWlanAttribute(__func__, deviceId, ATTR_WLAN_MAC, "(wLanMacAddr.length() > 0) is false!", "mac : ",
                             macAddress);
}

bool _DeviceList_::getWLanIp(const std::string& deviceId, std::string& ipAddress)
{
    logInfo(__func__, "_deviceId:", deviceId, ", _ip:", ipAddress);
    return readWlanAttribute(__func__, deviceId, ATTR_WLAN_IP, "(ip.length() > 0) is false!", "Found IP : ",
                             ipAddress);
}

bool _DeviceList_::getWLanInterfaceName(const std::string& deviceId, std::string& interfaceName)
{
    logInfo(__func__, "_deviceId:", deviceId);
    const DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    interfaceName = getAttributeText(*device, ATTR_WLAN_INTERFACE_NAME);
    if (interfaceName.empty()) {
        logError(__func__, "interfaceName is empty! Return!");
        return false;
    }
    logInfo(__func__, "Extracted _destInterfaceName : ", interfaceName);
    return true;
}

bool _DeviceList_::getWLanChannel(const std::string& deviceId, WIFI_MODE_TYPE_e& mode)
{
    logInfo(__func__, "_deviceId:", deviceId, ", _channel:", static_cast<uint32_t>(mode));
    const DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    const uint32_t channel = leadingDecimal(getAttributeText(*device, ATTR_WLAN_CHANNEL));
    if (channel == 0) {
        logError(__func__, "(channel != 0) is false!");
        return false;
    }
    logInfo(__func__, "Found channel : ", channel);
    mode = static_cast<WIFI_MODE_TYPE_e>(channel);
    return true;
}

bool _DeviceList_::checkConnectedOn2D4GHz(const std::string& deviceId)
{
    logInfo(__func__, "_deviceId:", deviceId);
    WIFI_MODE_TYPE_e mode = WIFI_MODE_UNKNOWN;
    if (!getWLanChannel(deviceId, mode)) {
        logError(__func__, "getWLanChannel false!");
        return false;
    }
    return mode == WIFI_MODE_2_4GHZ;
}

bool _DeviceList_::selectDeviceName(const std::string& deviceId, std::string& name)
{
    logDebug(__func__, "_deviceId:", deviceId);
    const DEVICE* device = findRecord(deviceId);
    if (device == nullptr) {
        return false;
    }
    for (uint32_t kind = NAME_IAP2; kind < NAME_MAX; ++kind) {
        const std::string value = getAttributeText(*device, kNameAttributes[kind]);
        if (!value.empty()) {
            name = value;
            logInfo(__func__, getNameTypeName(static_cast<NAME_TYPE_e>(kind)), name);
            break;
        }
    }
    if (name.empty()) {
        logWarn(__func__, "No effective name!");
    }
    return true;
}

bool _DeviceList_::updateFriendlyName(const std::string& deviceId, TECHNOLOGY_e technology,
                                      const std::string& friendlyName)
{
    logInfo(__func__, "_deviceId:", deviceId, ", _technology:", technologyText(technology), ", _friendlyName:",
            friendlyName);
    DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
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
        logError(__func__, "unexpected technology! Return!");
        return false;
    }
    if (getAttributeText(*device, attribute) == friendlyName) {
        logWarn(__func__, "The same name has been set already! Return!");
        return false;
    }
    setAttributeText(*device, attribute, friendlyName);
    return true;
}

bool _DeviceList_::updateWifiInfo(const std::string& deviceId, const DEVICE_WIFI& wifi)
{
    const std::string mode = std::to_string(static_cast<uint32_t>(wifi.wLanMode));
    logInfo(__func__, "_deviceId:", deviceId, ", wLanMacAddr:", wifi.wLanMacAddr, ", uPnpDevName:", wifi.uPnpDevName,
            ", interfaceName:", wifi.interfaceName, ", wLanMode:", mode);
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
    logInfo(__func__, "_srcDeviceId:", srcDeviceId, ", _destDeviceId:", destDeviceId);
    // The id is judged as the record would hold it, so that a cut or zero-padded id can neither
    // leave the record without an id nor give it the id of another record.
    const std::string newId = storedDeviceText(srcDeviceId);
    if (newId.empty()) {
        // A record without an id is no device: never make one.
        logError(__func__, "_srcDeviceId is empty! Return!");
        return false;
    }
    if (newId == destDeviceId) {
        logError(__func__, "(_srcDeviceId.compare(_destDeviceId) == 0) is true.");
        return false;
    }
    DEVICE* device = findRecord(destDeviceId);
    if (device == nullptr) {
        logError(__func__, "findDevice() failed on _destDeviceId:", destDeviceId);
        return false;
    }
    if (findDevice(newId)) {
        logWarn(__func__, "Already exist with _srcDeviceId:", newId);
        return false;
    }
    setAttributeText(*device, ATTR_UNIQUE_ID, newId);
    logInfo(__func__, "deviceId.", destDeviceId, " was changed to deviceId.", newId);
    logDeviceList();
    return true;
}

bool _DeviceList_::changeDeviceId(const std::string& deviceId1, const std::string& deviceId2)
{
    logInfo(__func__, "_deviceId_1:", deviceId1, ", _deviceId_2:", deviceId2);
    if (deviceId1 == deviceId2) {
        logError(__func__, "(_deviceId_1.compare(_deviceId_2) == 0) is true.");
        return false;
    }
    DEVICE* first = findRecord(deviceId1);
    if (first == nullptr) {
        logError(__func__, "findDevice() failed on _deviceId_1:", deviceId1);
        return false;
    }
    DEVICE* second = findRecord(deviceId2);
    if (second == nullptr) {
        logError(__func__, "findDevice() failed on _deviceId_2:", deviceId2);
        return false;
    }
    setAttributeText(*first, ATTR_UNIQUE_ID, deviceId2);
    setAttributeText(*second, ATTR_UNIQUE_ID, deviceId1);
    logInfo(__func__, "changed (", deviceId1, "->", deviceId2, ", ", deviceId2, "->", deviceId1, ")");
    return true;
}
