// Clean-up when requests end: the last-connected mark of a technology that gave way in a
// replace, the switch bookkeeping, and connecting marks that no request stands behind any more.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"
#include "tarq/procedure/ProcedureLog.h"
#include "tarq/procedure/QlmProcedure.h"

namespace {

using procedure_log::tag;
using vosk::kErr;
using vosk::kWarn;

bool isFinishedReplaceResult(VOSK_RESULT_e _result)
{
    return _result == VOSKRES_SUCCESS || _result == static_cast<VOSK_RESULT_e>(2) ||
           _result == static_cast<VOSK_RESULT_e>(300);
}

} // namespace

bool QlmProcedure::checkAndClearLastConnectedOnReplaceDone_l(const APP_REQUEST_e& _request,
                                                             const VOSK_RESULT_e& _result)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    if (_request != APPREQ_TECHNOLOGY_START) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_request does not need to perform this process.");
        return false;
    }
    if (!isFinishedReplaceResult(_result)) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_result does not need to perform this process.");
        return false;
    }
    DEVID_TECH source;
    DEVID_TECH target;
    if (!QlmHandlerSwitch::getInstance()->getReplaceInfo(source, target)) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "mHdlrSwitch->getReplaceInfo() failed! Return!");
        return false;
    }
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_INFO, "replaceSource.mDeviceId:", source.mDeviceId,
             ", replaceSource.mTechnology:", source.mTechnology, ", replaceTarget.mDeviceId:", target.mDeviceId,
             ", replaceTarget.mTechnology:", target.mTechnology);
    if (source.mDeviceId != target.mDeviceId) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "DeviceId of source and target is not same! Return!");
        return false;
    }
    if ((source.mTechnology == TECH_CARPLAY_WIRELESS || source.mTechnology == TECH_CARPLAY_WIRED) &&
        target.mTechnology == TECH_HFP) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG,
                 "HFP's last_connected must be maintained after replacing on the same device! Return!");
        return false;
    }
    QlmKnownDeviceList* known = QlmKnownDeviceList::getInstance();
    if (known->isTechInDevIDStatusOn(target.mDeviceId, target.mTechnology,
                                     static_cast<uint8_t>(SESSION_STATE_CONNECTED | SESSION_STATE_CONNECTING |
                                                          SESSION_STATE_DISCONNECTING))) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "replaceTarget is not disconnected yet! Return!");
        return false;
    }
    if (!known->isTechnologyLastConnected(target.mDeviceId, target.mTechnology)) {
        return false;
    }
    known->updateSessionState(target.mDeviceId, target.mTechnology, SESSION_STATE_LAST_CONNECTED, false);
    mHdlr->updateLastConnectedOnPairTech(target.mDeviceId, target.mTechnology, false);
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_INFO, "Finished clearing replaceTarget.mTechnology's last_connected");
    return mHdlr->updateListAndNoticeToApp(DLIST_KNOWN, true);
}

// Only the finished request's device and technology (with its wired/wireless twin and, for
// CarPlay, its iAP2 session) lose a connecting mark; other work in progress keeps its marks.
void QlmProcedure::checkAndClearOngoingState_l(const std::string& _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", _technology);
    QlmKnownDeviceList* known = QlmKnownDeviceList::getInstance();
    if (_deviceId.empty() || _technology >= TECH_MAX || !known->findDevice(_deviceId)) {
        return;
    }
    // Every technology the request's work may have run under: the CarLife variant the daemon
    // changed it to keeps its mark otherwise, and every later connect meets it.
    bool found = false;
    for (TECHNOLOGY_e technology : workTechnologies_l(_technology)) {
        if (known->isTechnologyDisconnecting(_deviceId, technology)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_WARN, kWarn, "Found ongoing device!", " devicId:", _deviceId,
                     ", technology:", technology);
            found = true;
        }
        if (known->isTechnologyConnecting(_deviceId, technology)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_WARN, kWarn, "connecting -> off", " devicId:", _deviceId,
                     ", technology:", technology);
            known->updateSessionState(_deviceId, technology, SESSION_STATE_CONNECTING, false);
            if (technology == TECH_CARPLAY_WIRELESS) {
                known->updateSessionState(_deviceId, TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTING, false);
            } else if (technology == TECH_CARPLAY_WIRED) {
                known->updateSessionState(_deviceId, TECH_IAP2_WIRED, SESSION_STATE_CONNECTING, false);
            }
            found = true;
        }
    }
    if (found && !mHdlr->updateListAndNoticeToApp(DLIST_KNOWN, false)) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
    }
}

void QlmProcedure::clearSwitchInfo_l()
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    QlmHandlerSwitch* hdlrSwitch = QlmHandlerSwitch::getInstance();
    if (hdlrSwitch->isInReplace()) {
        mHdlr->restoreReplaceStateOfNextOnCurrentFail_l();
        if (!mHdlr->updateListAndNoticeToApp(DLIST_KNOWN, false)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        }
    }
    hdlrSwitch->clearParams();
}
