// Requests the procedure answers as soon as the handler returns: the abort of a Bluetooth
// connection that is being set up, and the rejection of a technology selection.
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/app/AppLog.h"
#include "tarq/handlers/app/QlmHandlerApp.h"
#include "tarq/handlers/order/QlmHandlerOrder.h"
#include "tarq/runtime/event/EventBT.h"
#include "tarq/runtime/event/EventCore.h"

using namespace app_log;
using vosk::kErr;

namespace {

// The Android Auto core's wireless connect after the phone started Wi-Fi itself.
constexpr CONNECT_CONDITION_e kConnCondWifiStartFromPhone = static_cast<CONNECT_CONDITION_e>(6);
constexpr VOSK_DISCONN_REASON_e kReasonWifiStartFromPhone = static_cast<VOSK_DISCONN_REASON_e>(6);
// The event's client field: any core client.
constexpr int kAnyCoreClient = 901;

} // namespace

bool QlmHandlerApp::onAbortBTService(std::string _deviceId)
{
    std::string macAddress = _deviceId;
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "macAddr: ", macAddress);
    mHdlrOrder->clearOrderInfo();
    if (!mUtil.prepareMacAddress(macAddress)) {
        return false;
    }
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    if (mKnownDeviceList->findDeviceWithMacBT(macAddress, deviceId)) {
        if (mKnownDeviceList->isTechnologyConnecting(deviceId, TECH_HFP)) {
            technology = TECH_HFP;
        } else if (mKnownDeviceList->isTechnologyConnecting(deviceId, TECH_A2DP_AVRCP)) {
            technology = TECH_A2DP_AVRCP;
        }
        mKnownDeviceList->updateSessionState(deviceId, TECH_HFP, SESSION_STATE_LAST_CONNECTED, false);
        mKnownDeviceList->updateSessionState(deviceId, TECH_A2DP_AVRCP, SESSION_STATE_LAST_CONNECTED, false);
        mKnownDeviceList->clearBTLinkKey(deviceId);
        if (!updateListAndNoticeToApp(DLIST_KNOWN, true)) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
            return false;
        }
    } else if (mDiscoveredDeviceList->findDeviceWithMacBT(macAddress, deviceId)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "Found in Discovered");
    } else {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "findMacBTWithDeviceId() failed!");
        return false;
    }
    if (!mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR,
            std::make_unique<EventActionToBT>(macAddress, technology, VOSK_REQ_CONNECT_ABORT, false), false)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "pushAndNotify() failed!");
        return false;
    }
    // The abort is answered at once; the Bluetooth answer to it belongs to the aborted
    // connect, which it fails. Recorded after the connect's own entry, so the connect's answer,
    // should it come first, still finds the connect.
    if (technology != TECH_MAX) {
        mHdlrList.addAppReqListBT(APPREQ_ABORT, macAddress, deviceId, technology, false, technology, "", TECH_MAX);
    }
    return true;
}

bool QlmHandlerApp::onRejectTechnologySelection(std::string _deviceId, bool& _connecting)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_deviceId:", _deviceId);
    if (mHdlrList.checkWifiStartFromMdList(_deviceId, false)) {
        std::string sppNodePath;
        std::string macAddress;
        if (!mKnownDeviceList->getBTInterfaceName(_deviceId, UUID_AA, sppNodePath)
            || !mKnownDeviceList->findMacBTWithDeviceId(_deviceId, macAddress)) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "Failed to get sppNodePath or bt.mac! Return!");
            return false;
        }
        return mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR,
            std::make_unique<EventActionToCoreWireless>(TECH_ANDROIDAUTO_WIRELESS, VOSK_REQ_SESSION_CONNECT, _deviceId,
                sppNodePath, macAddress, kConnCondWifiStartFromPhone, kReasonWifiStartFromPhone, kAnyCoreClient),
            false);
    }
    if (mDiscoveredDeviceList->findDevice(_deviceId) && mDiscoveredDeviceList->checkIfDeviceConnecting(_deviceId)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "This device is connecting device");
        _connecting = true;
        return false;
    }
    if (isTechSupportedDeviceInDiscovered_l(_deviceId, TECH_CARPLAY_WIRED)
        || isTechSupportedDeviceInDiscovered_l(_deviceId, TECH_ANDROIDAUTO_WIRED)) {
        return moveDiscoveredToKnownWithCheckFullOnKnown(_deviceId);
    }
    return true;
}
