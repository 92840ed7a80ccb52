// Devices joining and leaving the head unit's WLAN: a known phone gets its wireless projection
// technology made available (and reconnected), any other device becomes or stops being a
// WLAN-only entry of the discovered list.
#include <list>
#include <memory>

#include "common/DeviceText.h"
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/wlan/QlmHandlerWLan.h"
#include "tarq/handlers/wlan/WLanLog.h"

using namespace wlan_log;
using vosk::kErr;
using vosk::kWarn;

void QlmHandlerWLan::onWifiNotice(const DEVICE_WIFI& _deviceWifi, DEV_DETECT_e _detectType)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_DEBUG, "_detectType:", number(_detectType),
             ", _deviceWifi.wLanMacAddr:", _deviceWifi.wLanMacAddr, ", _deviceWifi.wLanIP:", _deviceWifi.wLanIP,
             ", _deviceWifi.uPnpDevName:", _deviceWifi.uPnpDevName,
             ", _deviceWifi.interfaceName:", _deviceWifi.interfaceName);
    if (_deviceWifi.wLanMacAddr.empty()) {
        // Without an address the device can be neither found again nor removed: no record.
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_WARN, kWarn, "_deviceWifi.wLanMacAddr is empty! Return!");
        return;
    }
    std::string deviceId;
    if (mKnownDeviceList->findDeviceWithWLanMac(_deviceWifi.wLanMacAddr, deviceId)) {
        if (!handleWifiNoticeOnKnown_l(deviceId, _deviceWifi, _detectType)) {
            TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "handleWifiNoticeOnKnown_l false!");
        }
        return;
    }
    if (!handleWifiNoticeOnDiscovered_l(_deviceWifi, _detectType)) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "handleWifiNoticeOnDiscovered_l false!");
    }
}

bool QlmHandlerWLan::handleWifiNoticeOnKnown_l(std::string _deviceId, const DEVICE_WIFI& _deviceWifi,
                                               DEV_DETECT_e _detectType)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _detectType:", number(_detectType));
    mKnownDeviceList->updateWifiInfo(_deviceId, _deviceWifi);
    switch (_detectType) {
    case DETECT_ADD: checkWirelessPPInKnown_l(_deviceId, _deviceWifi); return true;
    case DETECT_REMOVE: {
        const bool done = handleOnRemoveWirelessInKnown_l(_deviceId, _deviceWifi);
        if (!done) {
            TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "handleOnRemoveWirelessInKnown_l false!");
        }
        return done;
    }
    default:
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "Unexpected  _detectType!");
        return false;
    }
}

bool QlmHandlerWLan::checkWirelessPPInKnown_l(std::string _deviceId, const DEVICE_WIFI& _deviceWifi)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "_deviceId:", _deviceId,
             ", _deviceId.wLanMacAddr:", _deviceWifi.wLanMacAddr);
    TECHNOLOGY_e technology = TECH_MAX;
    if (!mKnownDeviceList->findAvailableCarLifeTech(_deviceId, technology, true)) {
        technology = mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, TECH_MIRRORLINK_WIRELESS, SESSION_STATE_SUPPORTED)
                         ? TECH_MIRRORLINK_WIRELESS
                         : TECH_BCL_UNKNOWN_WIRELESS;
    }
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "matchTechnology:", text(technology));
    if (isTechnologyCLWL(technology) && getSupportedPP(VOSK_CM_TECH_BCL_WIRELESS)) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_DEBUG, "CLWL is not supported auto-launch");
        return true;
    }
    executeWirelessPP_l(_deviceId, technology);
    return true;
}

bool QlmHandlerWLan::executeWirelessPP_l(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    if (!updateOnAddWirelessPPInKnown_l(_deviceId, _technology)) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "updateOnAddWirelessPPInKnown_l false!");
        return false;
    }
    // A MirrorLink wireless reconnect waiting for its device to register takes it from here.
    if (wakeUpOnMLRegister()) {
        return true;
    }
    if (checkReconnectCondition(_deviceId, _technology)) {
        sendEventReconnectOneToReconnectManager(_deviceId, _technology, RECACT_START_ONE);
    }
    return true;
}

bool QlmHandlerWLan::updateOnAddWirelessPPInKnown_l(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_SUPPORTED, true);
    mKnownDeviceList->increaseSupportUpdateCnt(_deviceId, _technology);
    mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_TEMP_NOT_AVAILABLE, false);
    if (!updateListAndNoticeToApp(DLIST_KNOWN, true)) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    return true;
}

bool QlmHandlerWLan::handleWifiNoticeOnDiscovered_l(const DEVICE_WIFI& _deviceWifi, DEV_DETECT_e _detectType)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_DEBUG, "_detectType:", number(_detectType));
    std::string deviceId;
    switch (_detectType) {
    case DETECT_ADD: {
        if (mDiscoveredDeviceList->findDeviceWithWLanMac(_deviceWifi.wLanMacAddr, deviceId)) {
            TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_WARN, kWarn, "Already exists in mDiscoveredDeviceList! Return!");
            return true;
        }
        if (!addDiscoveredWLanDevice_l(deviceId, _deviceWifi)) {
            return false;
        }
        const std::list<WIFI_CREDENTIALS_s> credentials = mUtil.getWifiCredentials();
        if (getSupportedPP(VOSK_CM_TECH_BCL_WIRELESS)) {
            TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_DEBUG, "CLWL didn't send Capability yet. Let's inquire CLWL capability");
            // The CarLife core answers with a capability report; nothing waits for it here.
            sendEventCheckCapability(deviceId, TECH_BCL_UNKNOWN_WIRELESS, _deviceWifi.wLanMacAddr, _deviceWifi.wLanIP,
                                     credentials, false);
        }
        break;
    }
    case DETECT_REMOVE:
        if (!mDiscoveredDeviceList->findDeviceWithWLanMac(_deviceWifi.wLanMacAddr, deviceId)) {
            TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_DEBUG, "findDeviceWithWLanMac() failed in!");
            return true;
        }
        mDiscoveredDeviceList->remove(deviceId);
        break;
    default:
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "Unexpected _detectType! Return!");
        return false;
    }
    if (!updateListAndNoticeToApp(DLIST_DISCOVERED, true)) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    return true;
}

bool QlmHandlerWLan::addDiscoveredWLanDevice_l(std::string& _deviceId, const DEVICE_WIFI& _deviceWifi)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_DEBUG, "_deviceWifi.wLanMacAddr:", _deviceWifi.wLanMacAddr);
    if (!getNewDeviceID(_deviceId)) {
        // A record without an id could be neither found nor removed again.
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "getNewDeviceID() failed!");
        return false;
    }
    auto record = std::make_unique<DEVICE>();
    initializeWLanDevice_l(*record, _deviceId, _deviceWifi);
    mDiscoveredDeviceList->add(*record);
    return true;
}

void QlmHandlerWLan::initializeWLanDevice_l(DEVICE& _device, const std::string& _deviceId,
                                            const DEVICE_WIFI& _deviceWifi)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_DEBUG, "_deviceId:", _deviceId);
    _device = DEVICE{};
    const auto write = [&_device](ATTRIBUTE_e attribute, const std::string& text) {
        if (!text.empty()) {
            setAttributeText(_device, attribute, text);
        }
    };
    write(ATTR_UNIQUE_ID, _deviceId);
    write(ATTR_WLAN_MAC, _deviceWifi.wLanMacAddr);
    write(ATTR_WLAN_CHANNEL, std::to_string(static_cast<int>(_deviceWifi.wLanMode)));
    write(ATTR_WLAN_INTERFACE_NAME, _deviceWifi.interfaceName);
    write(ATTR_WLAN_IP, _deviceWifi.wLanIP);
    write(ATTR_UPNP_FRIENDLY_NAME, _deviceWifi.uPnpDevName);
    checkPossibilityAndUpdatedDeactivated(_device);
}
