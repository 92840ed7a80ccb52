// The Bluetooth application's trusted (paired) list, out-of-band pairing, and the reconnect
// that a link loss or an incoming connection calls for.
#include <cstdio>
#include <cstring>

#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/bluetooth/BluetoothLog.h"
#include "tarq/handlers/bluetooth/BluetoothServices.h"
#include "tarq/handlers/bluetooth/QlmHandlerBluetooth.h"
#include "tarq/handlers/order/QlmHandlerOrder.h"

using namespace bt_log;
using vosk::kErr;
using vosk::kWarn;

namespace {

// A Bluetooth application profile state: connected.
constexpr uint8_t kProfileConnected = 4;
// HFP set up by the phone itself.
constexpr uint8_t kDirectionIncoming = 1;

std::string decimal(unsigned value)
{
    return std::to_string(value);
}

} // namespace

std::string QlmHandlerBluetooth::colonMac(const char* address, std::size_t length)
{
    std::string mac(address, strnlen(address, length));
    mUtil.removeColonInMac(mac);
    mUtil.addColonInMac(mac);
    return mac;
}

bool QlmHandlerBluetooth::onTrusted(std::list<DEVICE_BT> const& _btDevList, bool _notify)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "size:", _btDevList.size(), ", _notify:", _notify);
    unsigned changedCount = 0;
    bool discoveredChanged = false;
    std::size_t examined = 0;
    for (const DEVICE_BT& entry : _btDevList) {
        // More paired phones than the known list can hold are not taken over.
        if (examined++ == QlmKnownDeviceList::kMaxDevices) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_WARN, kWarn, "Trusted list longer than ", QlmKnownDeviceList::kMaxDevices,
                     " devices! The rest of ", _btDevList.size() - QlmKnownDeviceList::kMaxDevices, " is cut.");
            break;
        }
        const std::string macAddress = colonMac(entry.dev_addr, sizeof(entry.dev_addr));
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "Begin checking.. mac:", macAddress);
        std::string deviceId;
        if (mKnownDeviceList->findDeviceWithMacBT(macAddress, deviceId)) {
            findAndHandleOriginalConnectingDev_l(macAddress, deviceId);
            const bool isConnectedBefore = mKnownDeviceList->checkDeviceSessionConnectedWithID(deviceId);
            mKnownDeviceList->updateOnTrustedDeviceBT(entry, deviceId);
            const bool isConnectedAfter = mKnownDeviceList->checkDeviceSessionConnectedWithID(deviceId);
            if (mHdlrList.isAppReqListEmpty() && mHdlrList.isAppReqListBTEmpty()) {
                mHdlrOrder->setDeviceListPositionOnBTTrusted(deviceId, isConnectedBefore, isConnectedAfter);
            } else {
                TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "App Request list not empty. skip setPositioning.");
            }
            checkCarplayAndUpdate_l(deviceId, entry.link_key);
            checkHFPConnectForReconnect_l(deviceId);
            if (entry.hfp_inout == kDirectionIncoming) {
                checkNeedToConnectAAWLOnIncomingHFP_l(deviceId);
            }
            ++changedCount;
            if (checkDiscoveredListOnTrusted_l(macAddress)) {
                discoveredChanged = true;
            }
            continue;
        }
        if (mHdlrList.checkRemoveRequestedBtList(macAddress, true)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "checkRemoveRequestedBtList() is true! Try for next device!");
            continue;
        }
        std::string lastMac;
        if (checkListFullAndGetLastDevMac(lastMac) && !mHdlrList.addRemoveRequestedBtList(lastMac)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "addRemoveRequestedBtList() failed!");
        }
        if (mDiscoveredDeviceList->findDeviceWithMacBT(macAddress, deviceId)) {
            if (!moveDiscoveredToKnown(deviceId)) {
                TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "moveDiscoveredToKnown() failed!");
                return false;
            }
            mKnownDeviceList->updateOnTrustedDeviceBT(entry, deviceId);
            ++changedCount;
            continue;
        }
        if (!getNewDeviceID(deviceId)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "getNewDeviceID() failed!");
            return false;
        }
        auto device = std::make_unique<DEVICE>();
        initializeDeviceWithTrustedBTInfo_l(*device, entry, deviceId, macAddress);
        if (!addDeviceToKnown(*device)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "addDeviceToKnown() failed !");
            return false;
        }
        mKnownDeviceList->setPositionBehindConnected(deviceId);
        ++changedCount;
    }
    sendRemoveRequestToBtForSync();
    if (discoveredChanged) {
        storeList(__func__, DLIST_DISCOVERED, true);
    }
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "size:", _btDevList.size(), ", changedCount:", changedCount);
    if (!_notify) {
        return true;
    }
    if (changedCount == 0) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "changedCount not changed");
        return true;
    }
    return storeList(__func__, DLIST_KNOWN, true);
}

void QlmHandlerBluetooth::initializeDeviceWithTrustedBTInfo_l(DEVICE& _device, DEVICE_BT const& _btInfo,
                                                              std::string _deviceId, std::string _macAddress)
{
    mKnownDeviceList->logDeviceInfoBT(_btInfo);
    std::memset(&_device, 0, sizeof(_device));
    const auto write = [&_device](ATTRIBUTE_e attribute, const std::string& value) {
        if (!value.empty()) {
            mKnownDeviceList->overwriteAttribute("", attribute, value, &_device);
        }
    };
    write(ATTR_UNIQUE_ID, _deviceId);
    write(ATTR_BT_MAC, _macAddress);
    write(ATTR_VENDOR_ID_BT, decimal(_btInfo.vid));
    write(ATTR_PRODUCT_ID_BT, decimal(_btInfo.pid));
    write(ATTR_VERSION_BT, decimal(_btInfo.version));
    write(ATTR_BT_DEVICE_CLASS, decimal(_btInfo.device_class));
    write(ATTR_BT_FRIENDLY_NAME,
          mKnownDeviceList->convertArrayToStringName(_btInfo.device_name, sizeof(_btInfo.device_name)));
    // The key is kept exactly as the Bluetooth application gave it.
    std::memcpy(_device.mBtLinkKey, _btInfo.link_key, sizeof(_device.mBtLinkKey));
    for (const bt_services::ServiceBit& service : bt_services::kServiceBits) {
        if ((_btInfo.service & service.bit) != 0) {
            _device.mSessionState[service.technology] |= SESSION_STATE_SUPPORTED;
        }
    }
    const auto connected = [&_btInfo](uint32_t bit, uint8_t state) {
        return (_btInfo.connected_svc & bit) != 0 && state == kProfileConnected;
    };
    const uint8_t connectedAndLast = SESSION_STATE_CONNECTED | SESSION_STATE_LAST_CONNECTED;
    if (connected(0x01, _btInfo.device_HFP_status)) {
        _device.mSessionState[TECH_HFP] |= connectedAndLast;
        ++_device.mSupportUpdateCnt[TECH_HFP];
    }
    if (connected(0x02, _btInfo.device_A2DP_status)) {
        std::string lastAudioId;
        if (mKnownDeviceList->getA2DPLastConnectedDeviceID(lastAudioId)) {
            mKnownDeviceList->updateSessionState(lastAudioId, TECH_A2DP_AVRCP, SESSION_STATE_LAST_CONNECTED, false);
        }
        _device.mSessionState[TECH_A2DP_AVRCP] |= connectedAndLast;
        ++_device.mSupportUpdateCnt[TECH_A2DP_AVRCP];
    }
    if (connected(0x04, _btInfo.device_PBAP_status)) {
        _device.mSessionState[TECH_PBAP] |= SESSION_STATE_CONNECTED;
    }
    if (connected(0x08, _btInfo.device_MAP_status)) {
        _device.mSessionState[TECH_MAP] |= SESSION_STATE_CONNECTED;
    }
    if (connected(0x10, _btInfo.device_IAP2_status)) {
        _device.mSessionState[TECH_IAP2_WIRELESS] |= SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED;
        ++_device.mSupportUpdateCnt[TECH_IAP2_WIRELESS];
    }
    checkPossibilityAndUpdatedDeactivated(_device);
}

void QlmHandlerBluetooth::checkCarplayAndUpdate_l(std::string _deviceId, unsigned char const* _linkKey)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "_deviceId:", _deviceId,
             ", valid link key:", mKnownDeviceList->checkValidOnBtLinkKey(_linkKey));
    const bool carplayConnected = mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_CARPLAY_WIRED) ||
                                  mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_CARPLAY_WIRELESS);
    if (carplayConnected && mKnownDeviceList->getForcedLastConnectedUpdateCnt(_deviceId, TECH_HFP) == 0 &&
        mKnownDeviceList->isTechnologySupported(_deviceId, TECH_HFP)) {
        mKnownDeviceList->updateSessionState(_deviceId, TECH_HFP, SESSION_STATE_LAST_CONNECTED, true);
        mKnownDeviceList->increaseForcedLastConnectedUpdateCnt(_deviceId, TECH_HFP);
    }
}

void QlmHandlerBluetooth::checkHFPConnectForReconnect_l(std::string _deviceId)
{
    if (getOpMode() == OPMODE_NORMAL) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "getOpMode == OP_MODE_e::OPMODE_NORMAL");
        return;
    }
    if (!mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_HFP)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "isTechnologyConnected(HFP) is false");
        return;
    }
    bool projecting = false;
    for (TECHNOLOGY_e technology : {TECH_ANDROIDAUTO_WIRED, TECH_BCL_ANDROID_WIRED, TECH_BCL_ANDROID_WIRELESS,
                                    TECH_MIRRORLINK_WIRED, TECH_MIRRORLINK_WIRELESS}) {
        projecting = projecting || mKnownDeviceList->isTechnologyConnected(_deviceId, technology);
    }
    if (!projecting) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "Not one of (AAWD || MLWD || MLWL || CL.A.WD || CL.A.WL)");
        return;
    }
    fireOnce(mCbOnWakeHFPWait);
}

void QlmHandlerBluetooth::checkNeedToConnectAAWLOnIncomingHFP_l(std::string _deviceId)
{
    if (!mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_HFP)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "isTechnologyConnected(HFP) is false");
        return;
    }
    if (mKnownDeviceList->getActivePontiloDeviceCount() == 0 &&
        mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, TECH_ANDROIDAUTO_WIRELESS, SESSION_STATE_LAST_CONNECTED)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "Need to connect AAWL due to the incoming HFP connection");
        sendEventReconnectOneToReconnectManager(_deviceId, TECH_ANDROIDAUTO_WIRELESS, RECACT_START_ONE);
    }
}

void QlmHandlerBluetooth::findAndHandleOriginalConnectingDev_l(std::string _macAddress, std::string& _existedId)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "_macAddress:", _macAddress, ", _existedId:", _existedId);
    std::string discoveredId;
    if (!mDiscoveredDeviceList->findDeviceWithMacBT(_macAddress, discoveredId)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "findDeviceWithMacBT in Discovered failed! return ~");
        return;
    }
    if (!mDiscoveredDeviceList->isTechnologyConnecting(discoveredId, TECH_HFP) &&
        !mDiscoveredDeviceList->isTechnologyConnecting(discoveredId, TECH_A2DP_AVRCP) &&
        !mDiscoveredDeviceList->isTechnologyConnecting(discoveredId, TECH_CARPLAY_WIRELESS)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "HFP && A2DP Not Connecting. return ~");
        return;
    }
    if (!moveDiscoveredToKnown(discoveredId)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "moveDiscoveredToKnown is false!");
        return;
    }
    const bool answerLater = checkDeviceNeedToSendResponseInAsync(_existedId, static_cast<TARQ_REQUEST_TYPE_e>(0));
    if (!mergeDevice(_existedId, discoveredId, DeviceMerge().UpdatingDeviceId(answerLater).SyncingLastConnected())) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "mergeDevice() false!");
        return;
    }
    if (answerLater) {
        mHdlrOrder->setDeviceId(_existedId);
    } else {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "_existedId was changed to discoveredId(", discoveredId, ")");
        _existedId = discoveredId;
    }
}

bool QlmHandlerBluetooth::onOobPaired(std::string _macAddress)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "_macAddress:", _macAddress);
    std::string deviceId;
    if (!mKnownDeviceList->findDeviceWithMacBT(_macAddress, deviceId)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "findDeviceWithMacBT() failed! Return!");
        return false;
    }
    mKnownDeviceList->updateSessionState(deviceId, TECH_CARPLAY_WIRELESS,
                                         SESSION_STATE_SUPPORTED | SESSION_STATE_LAST_CONNECTED, true);
    // Stored before it is reported, so a restart does not lose the pairing.
    if (!mKnownDeviceList->updateList(true)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "updateList() failed!");
        keepUnstoredKnownList_l();
        return false;
    }
    return true;
}

bool QlmHandlerBluetooth::onBTTriggerReconnect(std::string _macAddress, BT_INFO_e _info)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "_macAddress:", _macAddress, ", _info:", number(_info));
    std::string deviceId;
    if (!mKnownDeviceList->findDeviceWithMacBT(_macAddress, deviceId)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "Mac Address Not Found!");
        return false;
    }
    if (mKnownDeviceList->checkIfDeviceConnecting(deviceId)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "checkIfDeviceConnecting true");
        return false;
    }
    if (_info == BTINFO_INCOMING_CONNECTION) {
        return sendEventReconnectOneToReconnectManager(deviceId, TECH_BT, RECACT_START_ONE);
    }
    return sendEventReconnectToReconnectManager(RECACT_START_BT_LINKLOSS, deviceId, TECH_MAX);
}
