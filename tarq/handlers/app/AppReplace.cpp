// The start of a replacement: a connect meets a slot that another session holds, so that
// session is ended and the requested one connected, in the order the kind of slot needs. The
// first step starts here; the rest is queued in QlmHandlerSwitch and taken by the handler
// base when the step under way ends.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/app/AppLog.h"
#include "tarq/handlers/app/QlmHandlerApp.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"

using namespace app_log;
using vosk::kErr;
using vosk::kWarn;

namespace {

// Two telephony sessions: the connected HFP devices plus the CarPlay and HiCar sessions.
constexpr uint8_t kTelephonySlots = 2;

} // namespace

bool QlmHandlerApp::replaceTechnology_l(std::string _deviceId, TECHNOLOGY_e _technology,
    std::string _deviceIdToReplace, TECHNOLOGY_e _technologyToReplace)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _technology:", text(_technology),
             ", _deviceIdToReplace:", _deviceIdToReplace, ", _technologyToReplace:", text(_technologyToReplace));
    const uint8_t hfpConnected = mKnownDeviceList->getCountOnTechOfStatus(TECH_HFP, SESSION_STATE_CONNECTED);
    const uint8_t carplayHicarConnected = mKnownDeviceList->getConnectedCarplayHicarCount();
    bool isHFPCapabilityFull = static_cast<uint8_t>(hfpConnected + carplayHicarConnected) == kTelephonySlots;
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "isHFPCapabilityFull:", isHFPCapabilityFull);
    if (_technologyToReplace == TECH_MAX) {
        if (!mKnownDeviceList->getCoreTechnologyOnState(_deviceIdToReplace, _technologyToReplace,
                SESSION_STATE_CONNECTED)) {
            const bool started = replaceOnBTMax_l(_deviceId, _deviceIdToReplace, _technology);
            if (!started) {
                TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "replaceOnBTMax_l() failed! Return!");
            }
            return started;
        }
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "Extracted technologyToReplace:", text(_technologyToReplace));
    } else {
        isHFPCapabilityFull = false;
    }
    const bool started =
        replaceOnCoreMax_l(_deviceId, _deviceIdToReplace, _technology, _technologyToReplace, isHFPCapabilityFull);
    if (!started) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "replaceOnCoreMax_l() failed! Return!");
    }
    return started;
}

bool QlmHandlerApp::replaceOnBTMax_l(std::string _deviceId, std::string _deviceIdToReplace, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _deviceIdToReplace:", _deviceIdToReplace,
             ", _technology:", text(_technology));
    const bool hfpConnected = mKnownDeviceList->isTechnologyConnected(_deviceIdToReplace, TECH_HFP);
    const bool a2dpConnected = mKnownDeviceList->isTechnologyConnected(_deviceIdToReplace, TECH_A2DP_AVRCP);
    TECHNOLOGY_e technologyToReplace = TECH_MAX;
    if (isBTTechnology(_technology)) {
        if (_technology == TECH_A2DP_AVRCP && a2dpConnected) {
            technologyToReplace = TECH_A2DP_AVRCP;
        } else if (_technology == TECH_HFP && hfpConnected) {
            technologyToReplace = TECH_HFP;
        }
    } else if (hfpConnected) {
        technologyToReplace = TECH_HFP;
    } else if (a2dpConnected) {
        technologyToReplace = TECH_A2DP_AVRCP;
    }
    if (technologyToReplace == TECH_MAX) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_WARN, kWarn, "Extracted technologyToReplace is TECH_MAX! Return!");
        return false;
    }
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "Extracted technologyToReplace:", text(technologyToReplace));
    mHdlrSwitch->setReplaceInfo(_deviceId, _technology, _deviceIdToReplace, technologyToReplace);

    switch (_technology) {
    case TECH_HFP:
        // The new phone's HFP is up before the old one's goes.
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "case TECH_HFP:");
        if (!sendEventActionToBT(APPREQ_REPLACE, VOSK_REQ_SESSION_CONNECT, _deviceId, TECH_HFP, "", false)) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "sendEventActionToBT() failed!");
            return false;
        }
        if (!updateConnectionStateForConnect(_deviceId, TECH_HFP, false)) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "updateConnectionStateForConnect() failed!");
        }
        mHdlrSwitch->setParams(SW_DISCONNECT, _deviceIdToReplace, TECH_HFP, false);
        return true;
    case TECH_A2DP_AVRCP:
        // One stream only: the old one ends before the new one starts.
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "case TECH_A2DP_AVRCP:");
        if (!sendEventActionToBT(
                APPREQ_REPLACE, VOSK_REQ_SESSION_DISCONNECT, _deviceIdToReplace, TECH_A2DP_AVRCP, "", false)) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "sendEventActionToBT() failed!");
            return false;
        }
        if (!updateConnectionStateForReplace(_deviceIdToReplace, TECH_A2DP_AVRCP, false)) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "updateConnectionStateForReplace() failed!");
        }
        mHdlrSwitch->setParams(SW_CONNECT, _deviceId, TECH_A2DP_AVRCP, false);
        return true;
    default: {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "case default:");
        bool needToUseReconnector = isTechConnectWithReconnector(_technology);
        if (!connectCoreTechnology(_deviceId, _technology, needToUseReconnector)) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "connectCoreTechnology() failed!");
            return false;
        }
        if (!updateConnectionStateForConnect(_deviceId, _technology, false)) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "updateConnectionStateForConnect() failed!");
        }
        mHdlrSwitch->setParams(SW_DISCONNECT, _deviceIdToReplace, technologyToReplace, false);
        mHdlrList.addAppReqList(APPREQ_REPLACE, _deviceId, "", _technology, TECH_MAX, false);
        return true;
    }
    }
}

bool QlmHandlerApp::replaceOnCoreMax_l(std::string _deviceId, std::string _deviceIdToReplace,
    TECHNOLOGY_e _technology, TECHNOLOGY_e _technologyToReplace, bool _isHFPCapabilityFull)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _deviceIdToReplace:", _deviceIdToReplace,
             ", _technology:", text(_technology), ", _technologyToReplace:", text(_technologyToReplace),
             ", _isHFPCapabilityFull:", _isHFPCapabilityFull);
    mHdlrSwitch->setReplaceInfo(_deviceId, _technology, _deviceIdToReplace, _technologyToReplace);
    bool disconnectHfpOfReplaced = false;
    if (_technology == TECH_HFP) {
        const bool isDestDeviceConnectdInHFP = mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_HFP);
        const bool isSrcDeviceConnectedInHFP = mKnownDeviceList->isTechnologyConnected(_deviceIdToReplace, TECH_HFP);
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "isDestDeviceConnectdInHFP:", isDestDeviceConnectdInHFP,
                 ", isSrcDeviceConnectedInHFP:", isSrcDeviceConnectedInHFP);
        // With both telephony slots taken, the new HFP needs the replaced phone's HFP slot too.
        disconnectHfpOfReplaced = _isHFPCapabilityFull && !isDestDeviceConnectdInHFP && isSrcDeviceConnectedInHFP;
    }
    if (!disconnectTechnology(_deviceIdToReplace, _technologyToReplace, CONNCOND_NONE, VOSK_DISCONN_REASON_NONE)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "disconnectTechnology failed!");
        return false;
    }
    if (_isHFPCapabilityFull) {
        mHdlrList.addDeviceConnectedBeforeReplace(_deviceIdToReplace, _technologyToReplace);
    }
    if (disconnectHfpOfReplaced) {
        mHdlrSwitch->setParams(SW_DISCONNECT, _deviceIdToReplace, TECH_HFP, false);
    }
    mHdlrSwitch->setParams(SW_CONNECT, _deviceId, _technology, false);
    mHdlrList.addAppReqList(APPREQ_REPLACE, _deviceIdToReplace, "", TECH_MAX, TECH_MAX, false);
    if (!updateConnectionStateForReplace(_deviceIdToReplace, _technologyToReplace, false)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "updateConnectionStateForReplace() failed!");
    }
    return true;
}
