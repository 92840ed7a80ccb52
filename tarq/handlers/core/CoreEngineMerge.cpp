// One phone seen over Bluetooth, Wi-Fi and USB: identity reports of the cores, merging the
// two records of one phone and the connect completion that waited for the identity.
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/core/CoreEngineLog.h"
#include "tarq/handlers/core/QlmHandlerCoreEngine.h"

using namespace core_log;
using vosk::kErr;

namespace {

// The Bluetooth address a core reports when it knows none.
constexpr const char* kInvalidBtMac = "020000000000";

} // namespace

bool QlmHandlerCoreEngine::checkAndMerge_l(std::string deviceId, TECHNOLOGY_e technology)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology));
    if (mergeOnUsbSerial_l(deviceId, technology)) {
        return true;
    }
    if (mergeOnBtMac_l(deviceId, technology)) {
        return true;
    }
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Device merge did not happen.");
    return false;
}

bool QlmHandlerCoreEngine::mergeOnUsbSerial_l(std::string deviceId, TECHNOLOGY_e technology)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology));
    USB_INFO_s usbInfo;
    if (!mKnownDeviceList->getUsbInfo(deviceId, usbInfo)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "getUsbInfo() failed! Return!");
        return false;
    }
    if (usbInfo.serial.empty()) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Attracted usbSerial is empty! Return!");
        return false;
    }
    std::string otherId;
    if (mDiscoveredDeviceList->findAnotherDeviceWithUsbSerial(deviceId, usbInfo.serial, otherId)) {
        if (!moveDiscoveredToKnown(otherId)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "moveDiscoveredToKnown() failed! Return!");
            return false;
        }
    } else if (mKnownDeviceList->findAnotherDeviceWithUsbSerial(deviceId, usbInfo.serial, otherId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Wired device info is already existed");
        if (mKnownDeviceList->isSrcUpperThanDest(otherId, deviceId)) {
            // The surviving record keeps the higher of the two positions.
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Device is upper than the merging device.");
            mKnownDeviceList->setPositionOnDevice(deviceId, otherId);
        }
    } else {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "findAnotherDeviceWithUsbSerial() failed. Return.");
        return false;
    }
    if (!mergeDevice(otherId, deviceId,
                     DeviceMerge()
                         .UpdatingDeviceId(checkDeviceNeedToSendResponseInAsync(otherId, REQ_TYPE_CLIENT))
                         .SyncingLastConnected())) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "merge() failed!");
        return false;
    }
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "mergeDevice() success");
    return true;
}

bool QlmHandlerCoreEngine::mergeOnBtMac_l(std::string deviceId, TECHNOLOGY_e technology)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology));
    std::string btMac;
    if (!mKnownDeviceList->findMacBTWithDeviceId(deviceId, btMac)) {
        // No Bluetooth address (a phone seen over USB only): nothing to merge by it.
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "findMacBTWithDeviceId() failed! Return!");
        return false;
    }
    std::string otherId;
    if (!mKnownDeviceList->findAnotherDeviceWithMacBT(deviceId, btMac, otherId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "findAnotherDeviceWithMacBT(btMac) failed. Return.");
        return false;
    }
    if (mKnownDeviceList->isSrcUpperThanDest(deviceId, otherId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Device is upper than the merging device.");
        mKnownDeviceList->setPositionOnDevice(otherId, deviceId);
    }
    if (!mergeDevice(deviceId, otherId,
                     DeviceMerge()
                         .UpdatingDeviceId(!checkDeviceNeedToSendResponseInAsync(otherId, REQ_TYPE_CLIENT))
                         .SyncingLastConnected())) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "mergeDevice() failed!");
        return false;
    }
    if (technology != TECH_CARPLAY_WIRELESS && technology != TECH_CARPLAY_WIRED &&
        mKnownDeviceList->isTechnologyConnected(deviceId, TECH_A2DP_AVRCP) &&
        !sendEventActionToBT(APPREQ_DISCONN_WITHOUT_RESPONSE, VOSK_REQ_SESSION_DISCONNECT, deviceId, TECH_A2DP_AVRCP,
                             btMac, false)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "sendEventActionToBT() failed!");
    }
    return true;
}

bool QlmHandlerCoreEngine::completeHeldBackConnect_l(const std::string& reportingDeviceId, bool tryHfpForWaitForUser)
{
    TECHNOLOGY_e technology = TECH_MAX;
    if (!mKnownDeviceList->getCoreTechnologyOnState(reportingDeviceId, technology, SESSION_STATE_CONNECTED)) {
        return true;
    }
    // Only the reporting phone's held-back connect is completed here; another phone's entry
    // waits for that phone's own identity report.
    TECHNOLOGY_e heldBackTechnology = TECH_MAX;
    if (!mHdlrList.takeDeviceNeedToCheckMerge(reportingDeviceId, heldBackTechnology)) {
        return true;
    }
    const std::string& deviceId = reportingDeviceId;
    if (!checkWaitForUserStateForAA(deviceId, technology, false)) {
        if (!checkNeedToMeetMaxTelephonySlot(deviceId, ReplaceAnswer::RequestDone)) {
            return sendEventRequestDone(VOSKRES_SUCCESS, deviceId, technology);
        }
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "checkNeedToMeetMaxTelephonySlot() is true. Return!");
        return true;
    }
    if (tryHfpForWaitForUser && mKnownDeviceList->isTechnologyConnected(deviceId, TECH_ANDROIDAUTO_WIRED) &&
        !mKnownDeviceList->isTechnologyConnected(deviceId, TECH_HFP)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "isAAWaitForUser is true. Try hfp incoming/ougoing.");
        if (sendEventReconnectOneToReconnectManager(deviceId, TECH_HFP, RECACT_START_ONE_HFP_FOR_FRX)) {
            return true;
        }
    }
    if (checkNeedToMeetMaxTelephonySlot(deviceId, ReplaceAnswer::None)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "checkNeedToMeetMaxTelephonySlot() is true. Return!");
    }
    return true;
}

bool QlmHandlerCoreEngine::onBTMacReceive(std::string macAddress, std::string deviceId)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _macAddress:", macAddress);
    if (deviceId.empty()) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "_deviceId.empty() is true! Return!");
        return false;
    }
    if (macAddress == kInvalidBtMac) {
        // The placeholder address an Android phone reports without Bluetooth on (a wired
        // CarLife phone): no address, as expected.
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Invalidated BT Mac Address");
        macAddress.clear();
    }
    std::string stored;
    if (mUtil.prepareMacAddress(macAddress) && !mKnownDeviceList->findMacBTWithDeviceId(deviceId, stored) &&
        !mKnownDeviceList->updateBTMacAddress(deviceId, macAddress)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "updateBTMacAddress() failed!");
    }
    if (mergeOnBtMac_l(deviceId, TECH_MAX)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "Device merge happened.");
        updateListAndNoticeToApp(DLIST_KNOWN, true);
    }
    return completeHeldBackConnect_l(deviceId, true);
}

bool QlmHandlerCoreEngine::onWIFIMacReceive(std::string macAddress, std::string deviceId)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_deviceId:", deviceId, ", _macAddress:", macAddress);
    if (deviceId.empty() || macAddress.empty()) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr,
                 "(_deviceId.empty() || _macAddress.empty()) is true! Return!");
        return false;
    }
    std::string mac = macAddress;
    if (!mUtil.prepareMacAddress(mac)) {
        return false;
    }
    std::string foundId;
    if (mDiscoveredDeviceList->findDeviceWithWLanMac(macAddress, foundId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "wifi mac is found in discovered list");
        if (!moveDiscoveredToKnown(foundId)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "moveDiscoveredToKnown false!");
            return false;
        }
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "moveDiscoveredToKnown done.");
    } else if (mKnownDeviceList->findDeviceWithWLanMac(macAddress, foundId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "wifi mac is found in known list");
    } else {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "wifi mac is not found. just update mac.");
        if (!mKnownDeviceList->updateWIFIMacAddress(deviceId, macAddress)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "updateMacAddr false!");
            return false;
        }
        return true;
    }
    if (foundId == deviceId) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "Already merged device");
        return true;
    }
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "Previously Connected Wireless Device Found.");
    if (!mergeDevice(foundId, deviceId,
                     DeviceMerge()
                         .OnlyWifiData()
                         .UpdatingDeviceId(checkDeviceNeedToSendResponseInAsync(foundId, REQ_TYPE_CLIENT))
                         .SyncingLastConnected())) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "mergeDevice() failed!!");
        return false;
    }
    updateListAndNoticeToApp(DLIST_KNOWN, true);
    return true;
}

bool QlmHandlerCoreEngine::onUsbSerialReceive(std::string usbSerial, std::string target)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_target:", target, ", _usbSerial:", usbSerial);
    std::string mac = target;
    if (!mUtil.prepareMacAddress(mac)) {
        return false;
    }
    std::string deviceId;
    if (mKnownDeviceList->findDeviceWithMacBT(target, deviceId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "findDeviceWithMacBT() success. deviceId:", deviceId);
        if (!checkIAP2DeviceConnected_l(deviceId)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "deviceId is not in Carplay! Unexpected case! Return!");
            return false;
        }
    } else {
        deviceId = target;
    }
    if (!mUtil.isDeviceIdValid(deviceId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Device ID is not valid.");
        return false;
    }
    if (mUtil.prepareUsbSerial(usbSerial)) {
        std::string stored;
        if (!mKnownDeviceList->findUsbSerialWithDeviceId(deviceId, stored) &&
            mKnownDeviceList->updateUsbSerial(deviceId, usbSerial)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "updateUsbSerial() in known done!");
        } else if (!mDiscoveredDeviceList->findUsbSerialWithDeviceId(deviceId, stored) &&
                   mDiscoveredDeviceList->updateUsbSerial(deviceId, usbSerial)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "updateUsbSerial() in discovered done!");
        }
    }
    if (mergeOnUsbSerial_l(deviceId, TECH_MAX)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "Device merge happened.");
        updateListAndNoticeToApp(DLIST_KNOWN, true);
    }
    return completeHeldBackConnect_l(deviceId, false);
}
