// The Bluetooth-technology test and the conditions under which a Bluetooth connect replaces a
// session or may go ahead although the telephony slots are full.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/app/AppLog.h"
#include "tarq/handlers/app/QlmHandlerApp.h"
#include "tarq/handlers/order/QlmHandlerOrder.h"

using namespace app_log;

bool QlmHandlerApp::isBTTechnology(TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_technology:", text(_technology));
    return _technology == TECH_HFP || _technology == TECH_A2DP_AVRCP || _technology == TECH_SPP ||
        _technology == TECH_IAP2_WIRELESS;
}

bool QlmHandlerApp::setReplaceIdWhenMissingOnConnectBT_l(std::string _deviceId, TECHNOLOGY_e _technology,
    std::string& _deviceIdToReplace, TECHNOLOGY_e& _technologyToReplace)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    bool isReplace = false;
    std::string streamingDeviceId;
    std::string macAddress;
    if (_technology == TECH_A2DP_AVRCP
        && mKnownDeviceList->findDeviceWithTechnologyConnected(TECH_A2DP_AVRCP, streamingDeviceId)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO,
                 "Meet replace Condition! Found A2DPConnected deviceID:", streamingDeviceId);
        _deviceIdToReplace = streamingDeviceId;
        mHdlrOrder->setDeviceIdForReplace(streamingDeviceId);
        isReplace = true;
    } else if (mKnownDeviceList->findMacBTWithDeviceId(_deviceId, macAddress)
        && mKnownDeviceList->getCoreTechnologyOnState(_deviceId, _technologyToReplace, SESSION_STATE_CONNECTED)) {
        // A Bluetooth profile that cannot live beside the phone's own projection session
        // replaces that session.
        if (_technology == TECH_A2DP_AVRCP
            || (_technology != TECH_IAP2_WIRELESS && mUtilDevice.isTechMutuallyExclusiveWithHFP(_technologyToReplace))) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "[HD_A] Meet replace Condition!",
                     " technologyToConnect:", text(_technology),
                     ", technologyToDisconnect:", text(_technologyToReplace));
            _deviceIdToReplace = _deviceId;
            mHdlrOrder->setDeviceIdForReplace("");
            isReplace = true;
        }
    }
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "[HD_A] isReplace:", isReplace,
             ", _extractedDeviceIdToReplace:", _deviceIdToReplace,
             ", _extractedTechnologyToReplace:", text(_technologyToReplace), ", _technology:", text(_technology));
    return isReplace;
}

bool QlmHandlerApp::checkHfpAvailableOnKnownWithoutReplace_l(std::string _deviceId)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "_deviceId:", _deviceId);
    bool available = false;
    TECHNOLOGY_e coreTechnology = TECH_MAX;
    if (mKnownDeviceList->findDevice(_deviceId)) {
        const uint8_t hfpState = mKnownDeviceList->getSessionState(_deviceId, TECH_HFP);
        const bool hfpBusy = hfpState & (SESSION_STATE_CONNECTING | SESSION_STATE_CONNECTED);
        // Android Auto, MirrorLink and CarLife sessions leave the phone's telephony free.
        available = !hfpBusy
            && mKnownDeviceList->getCoreTechnologyOnState(_deviceId, coreTechnology, SESSION_STATE_CONNECTED)
            && coreTechnology >= TECH_ANDROIDAUTO_WIRELESS && coreTechnology <= TECH_BCL_IOS_WIRED;
    }
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "Connect hfp on this device : ", available ? "OK" : "Not-OK");
    return available;
}
