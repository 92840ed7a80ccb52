// The usb side of DeviceList.
#include <cctype>

#include "tarq/devices/DeviceList.h"
#include "tarq/devices/DeviceListText.h"
#include "tarq/util/device/QlmConfigUsbPort.h"

using vosk::kErr;
using vosk::kWarn;

bool _DeviceList_::getUsbInfo(const std::string& deviceId, USB_INFO_s& info)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId);
    DEVICE device{};
    if (!getDevice(device, deviceId)) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "getDevice() failed!");
        return false;
    }
    info.vid = leadingDecimal(getAttributeText(device, ATTR_VENDOR_ID));
    info.pid = leadingDecimal(getAttributeText(device, ATTR_PRODUCT_ID));
    info.version = static_cast<uint16_t>(leadingDecimal(getAttributeText(device, ATTR_VERSION)));
    info.pnum = leadingDecimal(getAttributeText(device, ATTR_PORT_NUM));
    info.usbHub = leadingDecimal(getAttributeText(device, ATTR_HUB_NUM));
    info.speed = leadingDecimal(getAttributeText(device, ATTR_USB_SPEED));
    info.usbClass = getAttributeText(device, ATTR_USB_CLASS);
    info.serial = getAttributeText(device, ATTR_SERIAL);
    info.usbID = getAttributeText(device, ATTR_USB_ID);
    info.devpath = getAttributeText(device, ATTR_DEVPATH);
    info.devName = getAttributeText(device, ATTR_DEVICE_NAME);
    info.devNode = getAttributeText(device, ATTR_DEVNODE);
    info.manufacturer = getAttributeText(device, ATTR_USB_MANUFACTURER);
    info.devType = device.mDeviceType;
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Found device info()", " vid:", info.vid, ", pid:", info.pid,
             ", version:", info.version, ", pnum:", info.pnum, ", serial:", info.serial, ", devpath:", info.devpath,
             ", devNode:", info.devNode, ", devType:", info.devType);
    return true;
}

bool _DeviceList_::updateUsbInfo(const std::string& deviceId, const USB_INFO_s& info)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _vid:", info.vid, ", _pid:", info.pid,
             ", _usbID:", info.usbID);
    const std::string port = std::to_string(info.pnum);
    const std::string hub = std::to_string(info.usbHub);
    const std::string location =
        std::to_string(static_cast<int>(QlmConfig::getPortLocation(static_cast<int>(info.pnum))));
    const std::string speed = std::to_string(info.speed);
    const std::string version = std::to_string(static_cast<int>(info.version));

    Iterator it;
    if (!findDevice(deviceId, it)) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "findDevice() failed! Return!");
        return false;
    }
    updateVidPid_l(it, info);
    updateDevPath_l(it, info);
    DEVICE& device = *it;
    setAttributeText(device, ATTR_USB_ID, info.usbID);
    setAttributeText(device, ATTR_PORT_NUM, port);
    setAttributeText(device, ATTR_HUB_NUM, hub);
    setAttributeText(device, ATTR_PORT_LOCATION, location);
    setAttributeText(device, ATTR_DEVICE_NAME, info.devName);
    setAttributeText(device, ATTR_USB_SPEED, speed);
    setAttributeText(device, ATTR_USB_CLASS, info.usbClass);
    setAttributeText(device, ATTR_USB_MANUFACTURER, info.manufacturer);
    setAttributeText(device, ATTR_VERSION, version);
    device.mDeviceType = info.devType;
    return true;
}

void _DeviceList_::backupUsbInfo_l(const std::string& deviceId, const std::string& srcVid,
                                   const std::string& srcPid)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId, ", _srcVid:", srcVid, ", _srcPid:", srcPid);
    DEVICE* device = findRecord(deviceId);
    if (device == nullptr) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "findDevice() failed! Return!");
        return;
    }
    const std::string origVid = getAttributeText(*device, ATTR_VENDOR_ID_ORIG);
    const std::string origPid = getAttributeText(*device, ATTR_PRODUCT_ID_ORIG);
    if (!origVid.empty()) {
        TARQ_LOG(mLogContext, DLT_LOG_INFO, "(!origVid.empty()) is true. Return. origVid:", origVid,
                 ", origPid:", origPid, ")");
        return;
    }
    const bool fromCaller = !srcVid.empty() || !srcPid.empty();
    const std::string vid = fromCaller ? srcVid : getAttributeText(*device, ATTR_VENDOR_ID);
    const std::string pid = fromCaller ? srcPid : getAttributeText(*device, ATTR_PRODUCT_ID);
    TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "srcVid:", vid, ", srcPid:", pid);
    if (vid.empty() || pid.empty()) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "srcVid.compare() == 0 || (srcPid.compare() == 0! Return!");
        return;
    }
    if (!std::isdigit(static_cast<unsigned char>(vid[0])) || !std::isdigit(static_cast<unsigned char>(pid[0]))) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "srcVid or srcPid is not a number! Return!");
        return;
    }
    // Accessory-mode ids describe the mode, not the phone: never keep them
    // as the native ids.
    if (mUtil.checkIdForAndroidAuto(leadingDecimal(vid), leadingDecimal(pid))) {
        TARQ_LOG(mLogContext, DLT_LOG_WARN, kWarn, "checkIdForAndroidAuto() is true! Return!");
        return;
    }
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "checkIdForAndroidAuto() is false. Set origVid and origPid!");
    setAttributeText(*device, ATTR_VENDOR_ID_ORIG, vid);
    setAttributeText(*device, ATTR_PRODUCT_ID_ORIG, pid);
}

void _DeviceList_::changeUsbData_l(const DEVICE& source, DEVICE& destination)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "");
    static const ATTRIBUTE_e kUsbAttributes[] = {
        ATTR_USB_ID,   ATTR_VENDOR_ID,    ATTR_VENDOR_ID_ORIG, ATTR_PRODUCT_ID, ATTR_PRODUCT_ID_ORIG,
        ATTR_VERSION,  ATTR_PORT_NUM,     ATTR_PORT_LOCATION,  ATTR_SERIAL,     ATTR_DEVPATH,
        ATTR_DEVNODE,  ATTR_DEVICE_NAME,  ATTR_IAP_DEVICE_NAME};
    for (ATTRIBUTE_e attribute : kUsbAttributes) {
        changeAttribute_l(attribute, source, destination);
    }
    destination.mDeviceType = source.mDeviceType;
}
