// The entries of the controller: the post-control items and the connects and disconnects that
// a control mode asks for.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"
#include "tarq/policy/QlmController.h"
#include "tarq/procedure/ProcedureLog.h"
#include "tarq/procedure/ProcedurePartners.h"
#include "tarq/procedure/QlmProcedure.h"

namespace {

using procedure_log::tag;
using vosk::kErr;
using vosk::kWarn;

} // namespace

// Carries out what follows a control mode. A factory reset is passed on to the Bluetooth side,
// while an emergency call or a door event is answered to the application with success. A send that
// fails is logged and not repeated.
void QlmProcedure::processPostControl(VOSK_FUNC_ITEM_e _item)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_item:", _item, getFuncItemName(_item));
    switch (_item) {
    case FUNC_FACTORY_RESET:
        if (!mHdlr->sendEventActionToBT(APPREQ_FACTORY_RESET, VOSK_REQ_FACTORY_RESET, "", TECH_BT, "temp", false)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "sendEventActionToBT() failed!");
        }
        break;
    case FUNC_EMEGENCY_CALL:
    case FUNC_DOOR:
        if (!mHdlr->sendEventCheckFuncOpModeDoneToApp(_item, VOSKRES_SUCCESS)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "sendEventCheckFuncOpModeDoneToApp() failed!");
        }
        break;
    default:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Unknown _item");
        break;
    }
}

// The controller's action needs nothing (or cannot be carried out): the controller goes on
// with its next step at once.
void QlmProcedure::skipControllerAction_l()
{
    // The flag is reset first, so that processControlMode() already runs with it false.
    mUtil.setNeedToSkipProcCtrlMode(false);
    QlmController::getInstance()->processControlMode();
}

// Runs one step of a control mode and records it in mReqList so that its completion can be matched
// later. EVT_DONE_RETRY leaves everything untouched for a later attempt. When the step is skipped
// or fails, nothing is recorded and the controller is moved on at once; otherwise the control mode
// would wait for a completion that does not come.
EVT_DONE_TYPE_e QlmProcedure::processActionFromController(VOSK_ACTION_e _action, std::string _deviceId,
                                                          TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_INFO, "_action:", _action, ", _deviceId:", _deviceId,
             ", _technology:", getTechnologyName(_technology));
    QlmKnownDeviceList* known = QlmKnownDeviceList::getInstance();
    // True when wired CarPlay is asked for and just its wired iAP2 link is up, without a CarPlay
    // session. Such a device counts as not connected, yet still has a link to use or to close.
    const bool iap2Only = _technology == TECH_CARPLAY_WIRED &&
                          !known->isTechnologyConnected(_deviceId, TECH_CARPLAY_WIRED) &&
                          known->isTechnologyConnected(_deviceId, TECH_IAP2_WIRED);
    const bool disconnect = _action == VOSK_ACT_DISCONNECT || _action == VOSK_ACT_DISCONNECT_FOR_FACTORY_RESET;
    // A disconnect of a control mode (an emergency call, a factory reset) does not wait behind
    // pending requests: it is recorded in front of them.
    if (!mReqList.empty() && !disconnect) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_WARN, kWarn, "mReqList is not empty! Try again laster!");
        return EVT_DONE_RETRY;
    }
    CONTROLLER_REQUEST_e request = CON_REQ_MAX;
    APPREQ_TYPE appReqType = APPREQ_MAX;
    bool skip = false;
    switch (_action) {
    case VOSK_ACT_CONNECT:
        // A connect already under way needs no second one, so the controller goes straight on.
        skip = known->isTechnologyOnGoing(_deviceId, _technology);
        request = CON_REQ_START;
        break;
    case VOSK_ACT_CONNECT_OVER_IAP2:
        // Connecting over iAP2 needs exactly the state described by iap2Only; with a session up or
        // no iAP2 link there is nothing to build on.
        skip = !iap2Only;
        request = CON_REQ_START;
        appReqType = APPREQ_REPLACE;
        break;
    case VOSK_ACT_DISCONNECT:
    case VOSK_ACT_DISCONNECT_FOR_FACTORY_RESET:
        // There is nothing to end when the technology is neither connected nor connecting and no
        // lone iAP2 link exists. Example: with TECH_IAP2_WIRED connected but TECH_CARPLAY_WIRED
        // idle, the first two parts are true, iap2Only makes the third false, and the disconnect
        // goes ahead as APPREQ_DISCONN_RECOVERY_FROM_CONTROLLER.
        skip = !known->isTechnologyConnected(_deviceId, _technology) &&
               !known->isTechnologyConnecting(_deviceId, _technology) && !iap2Only;
        if (_action == VOSK_ACT_DISCONNECT) {
            request = CON_REQ_STOP;
            appReqType = iap2Only ? APPREQ_DISCONN_RECOVERY_FROM_CONTROLLER : APPREQ_DISCONN_FROM_CONTROLLER;
        } else {
            request = CON_REQ_FACTORY_RESET;
            appReqType = APPREQ_FACTORY_RESET;
        }
        break;
    default:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Unexpected _action (Check)! Return!");
        skip = true;
        break;
    }
    if (skip) {
        skipControllerAction_l();
        return EVT_DONE_NOT_OK;
    }
    // Owned here until the action has started. If it does not start, the record is freed on
    // return; if it does, release() passes it to mReqList, which holds plain pointers.
    auto record = std::make_unique<QlmReqController>(_deviceId, _technology, request);
    bool recorded = false;
    const EVT_DONE_TYPE_e verdict = doControllerAction_l(_action, _deviceId, _technology, appReqType, recorded);
    if (recorded) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_INFO, "Save request! Do mReqList.push_back, (type.controller) : ", request,
                 getControllerRequestName(request));
        if (disconnect) {
            mReqList.push_front(record.release());
        } else {
            mReqList.push_back(record.release());
        }
        return verdict;
    }
    skipControllerAction_l();
    return verdict;
}

// Starts the action itself. The return value and _recorded both come from done, so EVT_DONE_OK
// goes together with a request the caller has to record. A plain connect does not use _appReqType.
EVT_DONE_TYPE_e QlmProcedure::doControllerAction_l(VOSK_ACTION_e _action, std::string _deviceId,
                                                   TECHNOLOGY_e _technology, uint32_t _appReqType, bool& _recorded)
{
    const auto appReqType = static_cast<APPREQ_TYPE>(_appReqType);
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_INFO, "_action:", _action, ", _deviceId:", _deviceId,
             ", _technology:", getTechnologyName(_technology), ", _appReqType:", _appReqType);
    bool done = false;
    switch (_action) {
    case VOSK_ACT_CONNECT:
        done = BY_APP_HANDLER(onConnectTechnology, _deviceId, _technology, ConnectOrigin(), "");
        break;
    case VOSK_ACT_CONNECT_OVER_IAP2:
        // A connect over iAP2 starts with a disconnect. The switch parameters and the
        // APPREQ_REPLACE entry, which prepare the connect that follows, are set just when that
        // disconnect was accepted; a refused one leaves no trace of a replacement behind.
        done = mHdlr->disconnectTechnology(_deviceId, _technology, CONNCOND_NONE,
                                           VOSK_DISCONN_REASON_NONE);
        if (done) {
            QlmHandlerSwitch::getInstance()->setParams(SW_CONNECT, _deviceId, _technology, false);
            mHdlrList->addAppReqList(appReqType, _deviceId, "", TECH_MAX, TECH_MAX, false);
        }
        break;
    case VOSK_ACT_DISCONNECT:
    case VOSK_ACT_DISCONNECT_FOR_FACTORY_RESET:
        // An ordinary disconnect and one for a factory reset take the same path; the handler tells
        // them apart by appReqType.
        done = BY_APP_HANDLER(onDisconnectTechnology, appReqType, _deviceId, _technology);
        break;
    default:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Unexpected _action (Action)! Return!");
        break;
    }
    _recorded = done;
    return done ? EVT_DONE_OK : EVT_DONE_NOT_OK;
}
