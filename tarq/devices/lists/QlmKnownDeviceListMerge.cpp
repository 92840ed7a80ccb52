// Folding two known records of one phone into one, and the updates that the Bluetooth side,
// the Wi-Fi side and the application handler bring to a known record.
#include <string>

#include "tarq/devices/DeviceListText.h"
#include "tarq/devices/SaturatingCount.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"

using vosk::kErr;
using vosk::kWarn;

namespace {

// Bluetooth service numbers whose states the known list tracks.
constexpr unsigned int kServiceHfp = 1;
constexpr unsigned int kServiceA2dp = 2;
constexpr unsigned int kServicePbap = 3;
constexpr unsigned int kServiceMap = 4;

// Supported-service bits of a trusted-device report, in the order they are applied.
struct ServiceBit {
    uint32_t bit;
    TECHNOLOGY_e technology;
};
constexpr ServiceBit kServiceBits[] = {
    {0x01, TECH_HFP}, {0x40, TECH_SPP},           {0x02, TECH_A2DP_AVRCP},       {0x04, TECH_PBAP},
    {0x08, TECH_MAP}, {0x10, TECH_IAP2_WIRELESS}, {0x20, TECH_CARPLAY_WIRELESS},
};

bool isAvailable(uint8_t state)
{
    return (state & SESSION_STATE_SUPPORTED) != 0 && (state & SESSION_STATE_TEMP_NOT_AVAILABLE) == 0;
}

} // namespace

bool QlmKnownDeviceList::merge(std::string _srcDeviceId, std::string _destDeviceId, const DeviceMerge& _how)
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "_srcDeviceId:", _srcDeviceId, ", _destDeviceId:", _destDeviceId,
             ", _onlyWifiData:", _how.onlyWifiData, ", _updateDeviceId:", _how.updateDeviceId,
             ",_syncLastConnectedBetweenHfpAndCP:", _how.syncLastConnectedBetweenHfpAndCP);
    // A record merged into itself would be removed as its own source.
    if (!_srcDeviceId.empty() && _srcDeviceId == _destDeviceId) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "_srcDeviceId is the same as _destDeviceId! Return!");
        return false;
    }
    if (!mergeData_l(_srcDeviceId, _destDeviceId, _how) || !remove(_srcDeviceId)) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "mergeData_l() or remove() failed! Return!");
        return false;
    }
    if (!_how.updateDeviceId) {
        return true;
    }
    return updateDeviceId(_srcDeviceId, _destDeviceId);
}

bool QlmKnownDeviceList::mergeData_l(std::string _srcDeviceId, std::string _destDeviceId, const DeviceMerge& _how)
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "_srcDeviceId:", _srcDeviceId, ", _destDeviceId:", _destDeviceId,
             ", _onlyWifiData:", _how.onlyWifiData,
             ", _syncLastConnectedBetweenHfpAndCP:", _how.syncLastConnectedBetweenHfpAndCP);
    if (_srcDeviceId.empty() || _destDeviceId.empty()) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr,
                 "(_srcDeviceId.empty() || _destDeviceId.empty()) is true! Return!");
        return false;
    }
    Iterator source;
    if (!findDevice(_srcDeviceId, source)) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "_srcDeviceId was not found!");
        return false;
    }
    Iterator destination;
    if (!findDevice(_destDeviceId, destination)) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "_destDeviceId was not found!");
        return false;
    }
    mergeData(*source, *destination, _how.onlyWifiData, false);
    if (!_how.onlyWifiData) {
        mergeStates_l(*source, *destination, _how.syncLastConnectedBetweenHfpAndCP);
    }
    return true;
}

void QlmKnownDeviceList::mergeStates_l(const DEVICE& _src, DEVICE& _dest, bool _syncLastConnectedBetweenHfpAndCP)
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "mergeStates_l()",
             " _syncLastConnectedBetweenHfpAndCP:", _syncLastConnectedBetweenHfpAndCP);
    const std::string destId = getAttributeText(_dest, ATTR_UNIQUE_ID);
    for (TECHNOLOGY_e technology : kDeviceTechnologies) {
        const char* name = getTechnologyName(technology);
        TARQ_LOG(mLog.context(), DLT_LOG_INFO, "(Before) src.state", name, ":",
                 static_cast<unsigned int>(_src.mSessionState[technology]), ", (Before) dest.state", name, ":",
                 static_cast<unsigned int>(_dest.mSessionState[technology]));
        const bool usbAdded =
            isAvailable(_src.mSessionState[technology]) || isAvailable(_dest.mSessionState[technology]);
        if (usbAdded) {
            TARQ_LOG(mLog.context(), DLT_LOG_INFO, "One of the merging devices is Usb Added");
        }
        _dest.mSessionState[technology] |= _src.mSessionState[technology];
        _dest.mMediumState[technology] |= _src.mMediumState[technology];
        _dest.mSupportUpdateCnt[technology] =
            saturatingCountSum(_dest.mSupportUpdateCnt[technology], _src.mSupportUpdateCnt[technology]);
        _dest.mConnectedUpdateCnt[technology] =
            saturatingCountSum(_dest.mConnectedUpdateCnt[technology], _src.mConnectedUpdateCnt[technology]);
        if (usbAdded) {
            _dest.mSessionState[technology] &= static_cast<uint8_t>(~SESSION_STATE_TEMP_NOT_AVAILABLE);
            setMediumState(destId, technology, MEDIUM_STATE_INSERTED, &_dest);
        }
        TARQ_LOG(mLog.context(), DLT_LOG_INFO, "(After) dest.state", name, ":",
                 static_cast<unsigned int>(_dest.mSessionState[technology]));
    }
    const bool carPlayConnected = hasStateOn(_dest, TECH_CARPLAY_WIRED, SESSION_STATE_CONNECTED) ||
                                  hasStateOn(_dest, TECH_CARPLAY_WIRELESS, SESSION_STATE_CONNECTED);
    if (_syncLastConnectedBetweenHfpAndCP && carPlayConnected && checkValidOnBtLinkKey(_dest.mBtLinkKey) &&
        hasStateOn(_dest, TECH_HFP, SESSION_STATE_SUPPORTED) &&
        !hasStateOn(_dest, TECH_HFP, SESSION_STATE_LAST_CONNECTED)) {
        TARQ_LOG(mLog.context(), DLT_LOG_INFO, "Set hfp's last_connected (sync with CP)");
        _dest.mSessionState[TECH_HFP] |= SESSION_STATE_LAST_CONNECTED;
    }
}

bool QlmKnownDeviceList::isMergedDevice(std::string _destDeviceId)
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "_destDeviceId:", _destDeviceId);
    Iterator device;
    if (!findDevice(_destDeviceId, device)) {
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, _destDeviceId, "dst Device Not Found.");
        return false;
    }
    return !getAttributeText(*device, ATTR_SERIAL).empty() && !getAttributeText(*device, ATTR_BT_MAC).empty();
}

bool QlmKnownDeviceList::updateOnTrustedDeviceBT(const DEVICE_BT& _btDevice, std::string _destDeviceId)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "destDeviceId:", _destDeviceId);
    logDeviceInfoBT(_btDevice);
    if (!findDevice(_destDeviceId)) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "findDevice() failed! Return!");
        return false;
    }
    const std::string& id = _destDeviceId;
    overwriteAttribute(id, ATTR_VENDOR_ID_BT, std::to_string(_btDevice.vid));
    overwriteAttribute(id, ATTR_PRODUCT_ID_BT, std::to_string(_btDevice.pid));
    overwriteAttribute(id, ATTR_VERSION_BT, std::to_string(_btDevice.version));
    overwriteAttribute(
        id, ATTR_BT_FRIENDLY_NAME,
        convertArrayToStringName(_btDevice.device_name, static_cast<int>(sizeof(_btDevice.device_name))));
    overwriteBTLinkkey(id, _btDevice.link_key);

    for (const ServiceBit& service : kServiceBits) {
        if ((_btDevice.service & service.bit) != 0) {
            updateSessionState(id, service.technology, SESSION_STATE_SUPPORTED, true);
        }
    }
    if (_btDevice.disconnect_reason == DISCONN_REASON_LINK_LOSS) {
        if ((_btDevice.service & 0x01) != 0) {
            overwriteDisconnectReason(id, TECH_HFP, _btDevice.disconnect_reason);
        }
        if ((_btDevice.service & 0x02) != 0) {
            overwriteDisconnectReason(id, TECH_A2DP_AVRCP, _btDevice.disconnect_reason);
        }
    }
    const auto writeDisconnectReason = [this, &id, &_btDevice]() {
        overwriteDisconnectReason(id, TECH_HFP, _btDevice.disconnect_reason);
        overwriteDisconnectReason(id, TECH_A2DP_AVRCP, _btDevice.disconnect_reason);
    };

    if (_btDevice.device_HFP_status == BT_CONN_STATUS_CONNECTED) {
        if (isTechnologyDisconnecting(id, TECH_HFP)) {
            TARQ_LOG(mLog.context(), DLT_LOG_WARN, kWarn, "Received connected(hfp) during disconnecting.",
                     " Skip update state!");
        } else {
            updateSessionState(id, TECH_HFP, SESSION_STATE_CONNECTED, true);
            updateSessionState(id, TECH_HFP, SESSION_STATE_CONNECTING, false);
            updateSessionState(id, TECH_HFP, SESSION_STATE_LAST_CONNECTED, true);
            increaseSupportUpdateCnt(id, TECH_HFP);
        }
        writeDisconnectReason();
    } else if (_btDevice.device_HFP_status == BT_CONN_STATUS_DISCONNECTED) {
        updateSessionState(id, TECH_HFP, SESSION_STATE_CONNECTED, false);
        updateSessionState(id, TECH_HFP, SESSION_STATE_DISCONNECTING, false);
    }

    if (_btDevice.device_A2DP_status == BT_CONN_STATUS_CONNECTED) {
        if (isTechnologyDisconnecting(id, TECH_A2DP_AVRCP)) {
            TARQ_LOG(mLog.context(), DLT_LOG_WARN, kWarn, "Received connected(a2dp) during disconnecting.",
                     " Skip update state!");
        } else {
            // Only one device holds the Bluetooth audio last-connected mark.
            std::string previous;
            if (getA2DPLastConnectedDeviceID(previous)) {
                updateSessionState(previous, TECH_A2DP_AVRCP, SESSION_STATE_LAST_CONNECTED, false);
            }
            updateSessionState(id, TECH_A2DP_AVRCP, SESSION_STATE_CONNECTED, true);
            updateSessionState(id, TECH_A2DP_AVRCP, SESSION_STATE_CONNECTING, false);
            updateSessionState(id, TECH_A2DP_AVRCP, SESSION_STATE_LAST_CONNECTED, true);
            increaseSupportUpdateCnt(id, TECH_A2DP_AVRCP);
            increaseConnectedUpdateCnt(id, TECH_A2DP_AVRCP);
        }
        writeDisconnectReason();
    } else if (_btDevice.device_A2DP_status == BT_CONN_STATUS_DISCONNECTED) {
        updateSessionState(id, TECH_A2DP_AVRCP, SESSION_STATE_CONNECTED, false);
        updateSessionState(id, TECH_A2DP_AVRCP, SESSION_STATE_DISCONNECTING, false);
    }

    const struct {
        uint8_t status;
        TECHNOLOGY_e technology;
    } kProfiles[] = {{_btDevice.device_PBAP_status, TECH_PBAP}, {_btDevice.device_MAP_status, TECH_MAP}};
    for (const auto& profile : kProfiles) {
        if (profile.status == BT_CONN_STATUS_CONNECTED) {
            updateSessionState(id, profile.technology, SESSION_STATE_CONNECTED, true);
        } else if (profile.status == BT_CONN_STATUS_DISCONNECTED) {
            updateSessionState(id, profile.technology, SESSION_STATE_CONNECTED, false);
        }
    }

    if (_btDevice.device_IAP2_status == BT_CONN_STATUS_CONNECTED) {
        updateSessionState(id, TECH_IAP2_WIRELESS, SESSION_STATE_SUPPORTED, true);
        updateSessionState(id, TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTED, true);
        updateSessionState(id, TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTING, false);
        increaseSupportUpdateCnt(id, TECH_IAP2_WIRELESS);
    } else if (_btDevice.device_IAP2_status == BT_CONN_STATUS_DISCONNECTED) {
        updateSessionState(id, TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTING, false);
        updateSessionState(id, TECH_IAP2_WIRELESS, SESSION_STATE_DISCONNECTING, false);
        updateSessionState(id, TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTED, false);
    }
    return true;
}

bool QlmKnownDeviceList::findTechnologyWithServiceQVT(const unsigned int& _service, TECHNOLOGY_e& _technology)
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO);
    switch (_service) {
    case kServiceHfp:
        TARQ_LOG(mLog.context(), DLT_LOG_INFO, "service : BT_SERVICE_HFP");
        _technology = TECH_HFP;
        return true;
    case kServiceA2dp:
        TARQ_LOG(mLog.context(), DLT_LOG_INFO, "service : BT_SERVICE_A2DP");
        _technology = TECH_A2DP_AVRCP;
        return true;
    case kServicePbap:
        TARQ_LOG(mLog.context(), DLT_LOG_INFO, "service : BT_SERVICE_PBAP");
        _technology = TECH_PBAP;
        return true;
    case kServiceMap:
        TARQ_LOG(mLog.context(), DLT_LOG_INFO, "service : BT_SERVICE_MAP");
        _technology = TECH_MAP;
        return true;
    default:
        TARQ_LOG(mLog.context(), DLT_LOG_INFO, "Skip.. not main service.");
        return false;
    }
}

bool QlmKnownDeviceList::updateSerivceStateOnDeviceQVT(std::string _destDeviceId, const unsigned int& _service,
                                                       const BT_CONNECTION_STATUS_TYPE_e& _status)
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "destDeviceId:", _destDeviceId, ", _service:", _service,
             ", _status:", static_cast<unsigned int>(_status));
    TECHNOLOGY_e technology = TECH_MAX;
    if (!findTechnologyWithServiceQVT(_service, technology)) {
        TARQ_LOG(mLog.context(), DLT_LOG_INFO, "findTechnologyWithServiceQVT() failed! Return.");
        return false;
    }
    // An unknown status is refused before anything changes.
    if (_status < BT_CONN_STATUS_CONNECTING || _status > BT_CONN_STATUS_DISCONNECTED) {
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Unexpected _status : ", static_cast<unsigned int>(_status));
        return false;
    }
    if (!findDevice(_destDeviceId)) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "findDevice() failed! Return!");
        return false;
    }
    const std::string& id = _destDeviceId;
    updateSessionState(id, technology, SESSION_STATE_SUPPORTED, true);
    switch (_status) {
    case BT_CONN_STATUS_CONNECTING:
        updateSessionState(id, technology, SESSION_STATE_CONNECTING, true);
        break;
    case BT_CONN_STATUS_CONNECTED:
        updateSessionState(id, technology, SESSION_STATE_CONNECTING, false);
        updateSessionState(id, technology, SESSION_STATE_CONNECTED, true);
        break;
    case BT_CONN_STATUS_DISCONNECTING:
        updateSessionState(id, technology, SESSION_STATE_CONNECTED, false);
        updateSessionState(id, technology, SESSION_STATE_DISCONNECTING, true);
        break;
    case BT_CONN_STATUS_DISCONNECTED:
        updateSessionState(id, technology, SESSION_STATE_DISCONNECTING, false);
        break;
    }
    logDeviceList();
    return true;
}

bool QlmKnownDeviceList::removeSerivceOnDeviceQVT(std::string _destDeviceId, const unsigned int& _service)
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "destDeviceId:", _destDeviceId, ", _service:", _service);
    TECHNOLOGY_e technology = TECH_MAX;
    if (!findTechnologyWithServiceQVT(_service, technology)) {
        TARQ_LOG(mLog.context(), DLT_LOG_INFO, "findTechnologyWithServiceQVT() failed! Return.");
        return false;
    }
    if (!findDevice(_destDeviceId)) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "findDevice() failed! Return!");
        return false;
    }
    for (uint8_t bit :
         {SESSION_STATE_CONNECTING, SESSION_STATE_CONNECTED, SESSION_STATE_DISCONNECTING, SESSION_STATE_SUPPORTED}) {
        updateSessionState(_destDeviceId, technology, bit, false);
    }
    logDeviceList();
    return true;
}

void QlmKnownDeviceList::updateWifiCredentials(std::string _deviceId, WIFI_CREDENTIALS_s& _credentials)
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO);
    Iterator device;
    if (!findDevice(_deviceId, device)) {
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, _deviceId, "Device Not Found.");
        return;
    }
    // Written straight into the record: no part of the credentials reaches the log.
    setAttributeText(*device, ATTR_WLAN_SSID, _credentials.mSsid);
    setAttributeText(*device, ATTR_WLAN_PASSWD, _credentials.mPassword);
    setAttributeText(*device, ATTR_WLAN_CHANNEL, std::to_string(static_cast<unsigned int>(_credentials.mChannel)));
    setAttributeText(*device, ATTR_WLAN_SECURITY_TYPE, std::to_string(_credentials.mSecurityType));
}

bool QlmKnownDeviceList::setLastUsedNavi(const std::string& _deviceId, TECHNOLOGY_e _technology, NAVI_TYPE_e _naviType)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_deviceId :", _deviceId, ", _technology :", technologyText(_technology),
             ", _naviType :", static_cast<unsigned int>(_naviType));
    Iterator device;
    if (!isTechnologyIndex(_technology)) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "_technology is out of range! Return!");
        return false;
    }
    if (!findDevice(_deviceId, device)) {
        TARQ_LOG(mLog.context(), DLT_LOG_WARN, kWarn, "findDevice() failed! Return!");
        return false;
    }
    device->mLastUsedNavi[_technology] = _naviType;
    TECHNOLOGY_e pair = TECH_MAX;
    mUtilDevice.getPairWireTech(_technology, pair);
    if (pair != TECH_MAX) {
        device->mLastUsedNavi[pair] = _naviType;
    }
    return true;
}
