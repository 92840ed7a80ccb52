// The group handlers of the policy thread: each checks that the event is of the class its
// (group, message) promises, reads the payload into locals of its own (nothing is carried over
// from one event to the next) and makes one call.
#include "common/DeviceBt.h"
#include "common/DeviceUsbInfo.h"
#include "common/DeviceWifi.h"
#include "tarq/util/VoskMedium.h"
#include "common/MediumData.h"
#include "tarq/handlers/base/EventRequestTimeout.h"
#include "tarq/policy/QlmController.h"
#include "tarq/policy/QlmPolicyManager.h"
#include "tarq/procedure/QlmProcedure.h"
#include "tarq/runtime/event/Events.h"
#include "tarq/runtime/event/EventNames.h"
#include "tarq/runtime/monitor/QlmThreadMonitor.h"

namespace {

using vosk::kErr;

// The helpers that write a line for the handler calling them, with the policy manager's start.
namespace policy_log {

// Gives the lines of these free functions the same start as the manager's own: for
// "handleMsgGrpApp_l" it is "[PM][handleMsgGrpApp_l] ".
std::string tag(const char* _operation)
{
    return QlmPolicyManager::tag(_operation);
}

// Gives null, after logging, when the event's runtime class is not Event or derived from it. The
// caller picks the verdict: handlers with a result answer EVT_DONE_NOT_OK, void ones just return.
// _className serves the log line alone and has to match the template argument by hand.
template <typename Event>
Event* castEvent(QlmEvent* _pEvent, const char* _operation, const char* _className)
{
    auto* event = dynamic_cast<Event*>(_pEvent);
    if (event == nullptr) {
        TARQ_LOG_AS(QlmPolicyManager::VOSK_PM, DLT_LOG_ERROR, _operation, kErr, _className,
                    "* pEvent is nullptr! return EVT_DONE_NOT_OK");
    }
    return event;
}

// The caller passes its own __func__, since __func__ in here would name the helper.
void logEntry(const char* _operation)
{
    TARQ_LOG_AS(QlmPolicyManager::VOSK_PM, DLT_LOG_DEBUG, _operation, "");
}

void logCase(const char* _operation, const char* _text)
{
    TARQ_LOG_AS(QlmPolicyManager::VOSK_PM, DLT_LOG_DEBUG, _operation, _text);
}

// Logs and no more; the verdict stays with the caller and differs by group. An unknown message is
// EVT_DONE_NOT_OK for the app group but EVT_DONE_OK for the USB service and media groups.
void logUnexpected(const char* _operation, int _message)
{
    TARQ_LOG_AS(QlmPolicyManager::VOSK_PM, DLT_LOG_ERROR, _operation, kErr, "Unexpected message. message:", _message);
}

// The name is looked up by group and number together, because a message number has its meaning
// within its group.
void logMessage(const char* _operation, QlmEvent* _pEvent)
{
    TARQ_LOG_AS(QlmPolicyManager::VOSK_PM, DLT_LOG_DEBUG, _operation, "message:", _pEvent->getMessage(),
                getMessageName(_pEvent->getMessageGroup(), _pEvent->getMessage()));
}

} // namespace policy_log

using policy_log::castEvent;
using policy_log::logCase;
using policy_log::logEntry;
using policy_log::logMessage;
using policy_log::logUnexpected;

} // namespace

// This is the one group dispatch_l() lets through while mQlmProcedure is null, so nothing here may
// use the procedure.
void QlmPolicyManager::handleMsgGrpGeneral_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    const int message = _pEvent->getMessage();
    // Both the number and the class must fit; message 1 with another class ends in the unexpected
    // line.
    if (message == 1 && dynamic_cast<EventAliveThread*>(_pEvent) != nullptr) {
        QlmThreadMonitor::getInstance()->sendAliveThread(THREAD_POLICY_MANAGER);
        return;
    }
    logUnexpected(__func__, message);
}

// Of the app messages, just the action request can come back as a retry; the information and the
// two registration notices are finished in one pass.
EVT_DONE_TYPE_e QlmPolicyManager::handleMsgGrpApp_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    switch (_pEvent->getMessage()) {
    case QLM_COMM_MSG_ACTION_FROM_APP: {
        logCase(__func__, "case QLM_COMM_MSG_ACTION_FROM_APP:");
        auto* event = castEvent<EventActionFromApp>(_pEvent, __func__, "EventActionFromApp");
        if (event == nullptr) {
            return EVT_DONE_NOT_OK;
        }
        // The getter fills these locals, so they have its parameter types: an int reference cannot
        // bind to an enum variable. The casts to the enums therefore wait until the call to the
        // procedure.
        int request = APPREQ_REQUEST_MAX;
        std::string deviceId;
        int technology = TECH_MAX;
        std::string deviceIdToReplace;
        event->getActionFromApp(request, deviceId, technology, deviceIdToReplace);
        // The procedure's verdict goes back unchanged. EVT_DONE_RETRY is counted by
        // boundBusyRetries_l(): the first 30 are passed on, the 31st gives the request up and
        // giveUpBusyEvent_l() has it answered.
        return mQlmProcedure->handleAppReq(static_cast<APP_REQUEST_e>(request), deviceId,
                                           static_cast<TECHNOLOGY_e>(technology), deviceIdToReplace);
    }
    case QLM_COMM_MSG_INFORM_FROM_APP: {
        logCase(__func__, "case QLM_COMM_MSG_INFORM_FROM_APP:");
        auto* event = castEvent<EventInformFromApp>(_pEvent, __func__, "EventInformFromApp");
        if (event == nullptr) {
            return EVT_DONE_NOT_OK;
        }
        // Taken because the getter hands it out; handleAppInfo() is called without it.
        std::shared_ptr<ClientId> client;
        int appInfo = APPINFO_MAX;
        std::string info1;
        std::string info2;
        event->getInformFromApp(client, appInfo, info1, info2);
        mQlmProcedure->handleAppInfo(static_cast<APP_INFO_e>(appInfo), info1, info2);
        return EVT_DONE_OK;
    }
    // The registration notices are recognised by their number alone: no payload is read, so no
    // cast is needed.
    case QLM_COMM_MSG_APP_REGISTERED:
        logCase(__func__, "case QLM_COMM_MSG_APP_REGISTERED:");
        mQlmProcedure->handleRegisterAppNotice();
        return EVT_DONE_OK;
    case QLM_COMM_MSG_MEDIA_CLIENT_REGISTERED:
        logCase(__func__, "case QLM_COMM_MSG_MEDIA_CLIENT_REGISTERED:");
        mQlmProcedure->handleRegisterMediaAppNotice();
        return EVT_DONE_OK;
    default:
        logUnexpected(__func__, _pEvent->getMessage());
        return EVT_DONE_NOT_OK;
    }
}

// Has no verdict of its own: dispatch_l() answers EVT_DONE_OK for this group even if the cast
// fails or the message is unknown, so a core event is not retried.
void QlmPolicyManager::handleMsgGrpCore_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    switch (_pEvent->getMessage()) {
    case QLM_COMM_MSG_INFORM_FROM_CORE: {
        logCase(__func__, "case QLM_COMM_MSG_INFORM_FROM_CORE:");
        auto* event = castEvent<EventInformFromCore>(_pEvent, __func__, "EventInformFromCore");
        if (event == nullptr) {
            return;
        }
        int coreInfo = COREINFO_MAX;
        int request = VOSK_REQ_MAX;
        int result = VOSKRES_NONE;
        std::string deviceId;
        int technology = TECH_MAX;
        std::string info1;
        std::string info2;
        bool flag = false;
        // The order of the arguments matters more than their types: several neighbours are plain
        // ints or strings, and the compiler would accept two of them swapped.
        event->getInformFromCore(coreInfo, request, result, deviceId, technology, info1, info2, flag);
        mQlmProcedure->handleCoreInfo(static_cast<CORE_INFO_e>(coreInfo), static_cast<VOSK_REQUEST_e>(request),
                                      static_cast<VOSK_RESULT_e>(result), deviceId,
                                      static_cast<TECHNOLOGY_e>(technology), info1, info2, flag);
        return;
    }
    case QLM_COMM_MSG_ACTION_FROM_CORE: {
        logCase(__func__, "case QLM_COMM_MSG_ACTION_FROM_CORE:");
        auto* event = castEvent<EventActionFromCore>(_pEvent, __func__, "EventActionFromCore");
        if (event == nullptr) {
            return;
        }
        int clientType = 901;
        int request = COREREQ_MAX;
        std::string info;
        bool flag = false;
        event->getActionFromCore(clientType, request, info, flag);
        mQlmProcedure->handleCoreAction(static_cast<CLIENT_TYPE_e>(clientType), static_cast<CORE_REQUEST_e>(request),
                                        info, flag);
        return;
    }
    case QLM_COMM_MSG_CHECK_CLIENT_READY: {
        logCase(__func__, "case QLM_COMM_MSG_CHECK_CLIENT_READY:");
        auto* event = castEvent<EventCheckClientReadyState>(_pEvent, __func__, "EventCheckClientReadyState");
        // An event of the wrong class has been logged by castEvent() and is dropped without a
        // call, here and for QLM_COMM_MSG_CORE_CLIENT_LEFT.
        if (event != nullptr) {
            mQlmProcedure->handleCheckClientReadyState(static_cast<CLIENT_TYPE_e>(event->getClientType()));
        }
        return;
    }
    case QLM_COMM_MSG_CORE_CLIENT_LEFT: {
        logCase(__func__, "case QLM_COMM_MSG_CORE_CLIENT_LEFT:");
        auto* event = castEvent<EventCoreClientLeft>(_pEvent, __func__, "EventCoreClientLeft");
        if (event != nullptr) {
            mQlmProcedure->handleCoreClientLeft(static_cast<CLIENT_TYPE_e>(event->getClientType()));
        }
        return;
    }
    default:
        logUnexpected(__func__, _pEvent->getMessage());
        return;
    }
}

// Like the core group, it reports nothing back: dispatch_l() answers EVT_DONE_OK, so a Bluetooth
// event gets one pass, whatever becomes of it.
void QlmPolicyManager::handleMsgGrpBT_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    switch (_pEvent->getMessage()) {
    case QLM_COMM_MSG_INFORM_FROM_BT: {
        logCase(__func__, "case QLM_COMM_MSG_INFORM_FROM_BT:");
        auto* event = castEvent<EventInformFromBT>(_pEvent, __func__, "EventInformFromBT");
        if (event == nullptr) {
            return;
        }
        int info = BTINFO_MAX;
        // Lives until this case returns, so handleBTInfo() has to copy whatever it wants to keep
        // from it.
        std::list<DEVICE_BT> devices;
        int request = VOSK_REQ_MAX;
        int result = VOSKRES_NONE;
        std::string macAddress;
        int technology = TECH_MAX;
        event->getInformFromBT(info, devices, request, result, macAddress, technology);
        mQlmProcedure->handleBTInfo(static_cast<BT_INFO_e>(info), devices, static_cast<VOSK_REQUEST_e>(request),
                                    static_cast<VOSK_RESULT_e>(result), macAddress,
                                    static_cast<TECHNOLOGY_e>(technology));
        return;
    }
    case QLM_COMM_MSG_ACTION_FROM_BT: {
        logCase(__func__, "case QLM_COMM_MSG_ACTION_FROM_BT:");
        auto* event = castEvent<EventActionFromBT>(_pEvent, __func__, "EventActionFromBT");
        if (event == nullptr) {
            return;
        }
        int action = BTREQ_MAX;
        std::string macAddress;
        int technology = TECH_MAX;
        event->getActionFromBT(action, macAddress, technology);
        mQlmProcedure->handleBTRequest(static_cast<BT_REQUEST_e>(action), macAddress,
                                       static_cast<TECHNOLOGY_e>(technology));
        return;
    }
    case QLM_COMM_MSG_SPP_INFORM_FROM_BT: {
        logCase(__func__, "case QLM_COMM_MSG_SPP_INFORM_FROM_BT:");
        auto* event = castEvent<EventSppInformFromBT>(_pEvent, __func__, "EventSppInformFromBT");
        if (event == nullptr) {
            return;
        }
        std::string macAddress;
        std::string nodePath;
        int uuid = UUID_MAX;
        int status = CONNECTION_MAX;
        // The address and the node path are both strings, so their order here and in
        // handleBTSppInfo() must stay the same.
        event->getSppInformFromBT(macAddress, nodePath, uuid, status);
        mQlmProcedure->handleBTSppInfo(macAddress, nodePath, static_cast<UUID_TYPE_e>(uuid),
                                       static_cast<CONNECTION_e>(status));
        return;
    }
    default:
        logUnexpected(__func__, _pEvent->getMessage());
        return;
    }
}

// The cast is a check and its result is not kept: the procedure gets the event itself and reads
// message and payload from it. A message number that is unknown is therefore not caught here.
void QlmPolicyManager::handleMsgGrpWiFi_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    if (dynamic_cast<EventWifI*>(_pEvent) == nullptr) {
        TARQ_LOG(VOSK_PM, DLT_LOG_ERROR, kErr, "EventWifI* pEvent is nullptr! return EVT_DONE_NOT_OK");
        return;
    }
    mQlmProcedure->handleWIFIInfo(_pEvent);
}

void QlmPolicyManager::handleMsgGrpQvt_l(QlmEvent* _pEvent)
{
    (void)_pEvent;
    TARQ_LOG(VOSK_PM, DLT_LOG_ERROR, kErr, "Need to implement!");
}

// A retry verdict from this group is not among those boundBusyRetries_l() counts, so a detector
// notice the procedure keeps answering with EVT_DONE_RETRY is not given up after 30 tries.
EVT_DONE_TYPE_e QlmPolicyManager::handleMsgGrpVorsk_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    switch (_pEvent->getMessage()) {
    case QLM_COMM_MSG_NOTICE_FROM_VORSK: {
        logCase(__func__, "case QLM_COMM_MSG_NOTICE_FROM_VORSK:");
        auto* event = castEvent<EventNotifyFromVorsk>(_pEvent, __func__, "EventNotifyFromVorsk");
        if (event == nullptr) {
            return EVT_DONE_NOT_OK;
        }
        int detect = DETECT_MAX;
        int technology = TECH_MAX;
        USB_INFO_s usbInfo;
        // Needed as the getter's last output; the calls below do not use it.
        MEDIUM_DATA_s mediumData;
        event->getVorskNoticeAndDetect(detect, technology, usbInfo, mediumData);
        // The two scan notices speak of the scan and not of one device, so they branch off before
        // handleDetectorNotice() and are finished in one pass.
        if (detect == DETECT_SCAN_PREPARED || detect == DETECT_SCAN_FINISHED) {
            handleUsbScanNotice_l(static_cast<DEV_DETECT_e>(detect));
            return EVT_DONE_OK;
        }
        const auto notice = static_cast<DEV_DETECT_e>(detect);
        auto tech = static_cast<TECHNOLOGY_e>(technology);
        // The procedure decides the verdict, so a device notice, unlike a scan notice, can be
        // retried or fail.
        return mQlmProcedure->handleDetectorNotice(notice, tech, usbInfo);
    }
    case QLM_COMM_MSG_INFORM_RESULT_FROM_VORSK: {
        logCase(__func__, "case QLM_COMM_MSG_INFORM_RESULT_FROM_VORSK:");
        auto* event = castEvent<EventInformResultFromVorsk>(_pEvent, __func__, "EventInformResultFromVorsk");
        if (event == nullptr) {
            return EVT_DONE_NOT_OK;
        }
        int request = USBREQ_MAX;
        std::string deviceId;
        int result = VOSKRES_NONE;
        USB_INFO_s usbInfo;
        event->getInformResultFromVorsk(request, deviceId, result, usbInfo);
        auto voskResult = static_cast<VOSK_RESULT_e>(result);
        mQlmProcedure->handleVorskInformResult(static_cast<USB_SERVICE_REQUEST_e>(request), deviceId, voskResult,
                                               usbInfo);
        return EVT_DONE_OK;
    }
    default:
        logUnexpected(__func__, _pEvent->getMessage());
        return EVT_DONE_OK;
    }
}

// Other notices do not get here from handleMsgGrpVorsk_l(), which passes on just these two; the
// last branch guards against a new caller.
void QlmPolicyManager::handleUsbScanNotice_l(DEV_DETECT_e _notice)
{
    TARQ_LOG(VOSK_PM, DLT_LOG_DEBUG, "_notice:", _notice);
    if (_notice == DETECT_SCAN_PREPARED) {
        logCase(__func__, "case DETECT_SCAN_PREPARED:");
        mQlmProcedure->setOpMode(OPMODE_RECONNECT);
    } else if (_notice == DETECT_SCAN_FINISHED) {
        logCase(__func__, "case DETECT_SCAN_FINISHED:");
        // Set within this event. Since the policy thread handles one event at a time, the retried
        // events run after it and find the USB item already marked.
        mUtil.setReconnectPreConditionComponent(PREPAREDITEM_USB);
        // The connects that waited for the first scan are taken again at once.
        mUtilEvent.retryNow(THREAD_POLICY_MANAGER);
    } else {
        TARQ_LOG(VOSK_PM, DLT_LOG_ERROR, kErr, "Unexpected notice!");
    }
}

// Three messages answer with the procedure's verdict and can be retried; the two "done" messages
// are finished after one call.
EVT_DONE_TYPE_e QlmPolicyManager::handleMsgGrpReconnect_l(QlmEvent* _pEvent)
{
    logMessage(__func__, _pEvent);
    switch (_pEvent->getMessage()) {
    // Both messages share one call. The event itself is passed on, so the procedure can still tell
    // them apart by their number.
    case REC_MSG_ACTION_TO_RECONNECTOR:
    case REC_MSG_ACTION_TO_RECONNECTOR_ONCE:
        return mQlmProcedure->handleActionToReconnector(_pEvent);
    case REC_MSG_RECONNECT_DONE:
        mQlmProcedure->handleReconnectDone(_pEvent);
        return EVT_DONE_OK;
    case REC_MSG_RECONNECT_SUSPEND:
        return mQlmProcedure->handleReconnectSuspend(_pEvent);
    // The one message of this group whose retries are bounded. When it is given up,
    // giveUpBusyEvent_l() has no branch for it, so it ends with a log line and EVT_DONE_NOT_OK.
    case REC_MSG_ACTION_FROM_RECONNECTOR: {
        auto* event = castEvent<EventActionFromReconnector>(_pEvent, __func__, "EventActionFromReconnector");
        if (event == nullptr) {
            return EVT_DONE_NOT_OK;
        }
        int request = REC_REQ_MAX;
        std::string deviceId;
        int technology = TECH_MAX;
        bool needToCheckSkip = false;
        event->getActionFromReconnector(request, deviceId, technology, needToCheckSkip);
        const auto reconnectorRequest = static_cast<RECONNECTOR_REQUEST_e>(request);
        const auto tech = static_cast<TECHNOLOGY_e>(technology);
        // The sequence is not part of the getter's outputs and is read from the event separately;
        // it has to go along for the procedure to know which request this is.
        return mQlmProcedure->handleReconnectorReq(reconnectorRequest, deviceId, tech, needToCheckSkip,
                                                   event->getSequence());
    }
    case REC_MSG_REQUEST_DONE_TO_RECONNECTOR:
        mQlmProcedure->handleRequestDoneToReconnector(_pEvent);
        return EVT_DONE_OK;
    default:
        TARQ_LOG(VOSK_PM, DLT_LOG_ERROR, kErr, "Unexpected message");
        return EVT_DONE_NOT_OK;
    }
}

EVT_DONE_TYPE_e QlmPolicyManager::handleMsgGrpController_l(QlmEvent* _pEvent)
{
    logMessage(__func__, _pEvent);
    switch (_pEvent->getMessage()) {
    case CTRL_MSG_CONTROL_MODE:
        return handleControlMode_l(_pEvent);
    // Shares the class EventControlMode with CTRL_MSG_CONTROL_MODE, but just the item is read from
    // it.
    case CTRL_MSG_POST_CONTROL_MODE: {
        auto* event = castEvent<EventControlMode>(_pEvent, __func__, "EventControlMode");
        if (event == nullptr) {
            return EVT_DONE_NOT_OK;
        }
        int item = FUNC_ITEM_MAX;
        event->getControlModeItem(item);
        mQlmProcedure->processPostControl(static_cast<VOSK_FUNC_ITEM_e>(item));
        return EVT_DONE_OK;
    }
    case CTRL_MSG_ACTION_FROM_CONTROLLER: {
        auto* event = castEvent<EventActionFromController>(_pEvent, __func__, "EventActionFromController");
        if (event == nullptr) {
            return EVT_DONE_NOT_OK;
        }
        int action = VOSK_ACT_MAX;
        std::string deviceId;
        int technology = TECH_MAX;
        event->getActionFromController(action, deviceId, technology);
        // A retry is bounded like an app request. Once it is given up, giveUpBusyEvent_l() calls
        // processControlMode() so that the controller does not stay stuck on this action.
        return mQlmProcedure->processActionFromController(static_cast<VOSK_ACTION_e>(action), deviceId,
                                                          static_cast<TECHNOLOGY_e>(technology));
    }
    default:
        TARQ_LOG(VOSK_PM, DLT_LOG_ERROR, kErr, "Unexpected message!");
        return EVT_DONE_OK;
    }
}

// Takes a new control mode only when none is in process and otherwise answers EVT_DONE_RETRY. What
// stands before that check runs again at each try; what stands after it runs once, on the try that
// is accepted.
EVT_DONE_TYPE_e QlmPolicyManager::handleControlMode_l(QlmEvent* _pEvent)
{
    // The lines appear under the group handler's name; __func__ would give handleControlMode_l.
    const char* const t = "handleMsgGrpController_l";
    auto* event = castEvent<EventControlMode>(_pEvent, t, "EventControlMode");
    if (event == nullptr) {
        return EVT_DONE_NOT_OK;
    }
    int mode = 0;
    int technology = 0;
    std::string deviceId;
    int item = FUNC_ITEM_MAX;
    event->getPostControlMode(mode, technology, deviceId, item);
    // Unsigned for the bit tests below and for addControl(), which gets the technology mask in the
    // same form.
    const auto controlMode = static_cast<uint32_t>(mode);
    // Stands before the ongoing check, so a factory reset clears the list at once even if its
    // control mode has to wait, and again at each retry.
    if (item == FUNC_FACTORY_RESET) {
        logCase(t, "Factory Reset. Clear mUsbAddInReconnList");
        mQlmProcedure->clearUsbAddedButNotProcessed();
    }
    QlmController* controller = QlmController::getInstance();
    // Comes before the check, so that a control mode that has waited too long is resumed first. If
    // that ends it, this event is taken in the same pass and needs no further retry.
    controller->resumeOnWaitTimeout();
    // This retry has no limit: CTRL_MSG_CONTROL_MODE is not among the messages
    // boundBusyRetries_l() counts, so the control mode stays queued until the controller is free.
    if (controller->IsControlOnGoing()) {
        logCase(t, "control is ongoing. try later");
        return EVT_DONE_RETRY;
    }
    // Must stay after the ongoing check, or each retry would add the item once more.
    // FUNC_ITEM_MAX, the preset of item, and FUNC_KLS_OFF add no post control.
    if (item != FUNC_KLS_OFF && item != FUNC_ITEM_MAX) {
        controller->addPostControl(static_cast<VOSK_FUNC_ITEM_e>(item));
    }
    // Compares the whole mode, not a bit: kControlModeBusSleep with one more bit set, or with
    // another item, does not clear the reconnects.
    const bool clearAllReconnect = controlMode == kControlModeBusSleep && item == FUNC_KLS_OFF;
    if (clearAllReconnect) {
        logCase(t, "KLS off !! => clear All reconnect.");
    }
    // Tests one bit, whatever else the mode holds, so it can be true together with
    // clearAllReconnect. FUNC_DIAG is the exception that leaves the boot wait running.
    const bool stopWaitCmcBootUp = (controlMode & STOP_RECONNECT) != 0 && item != FUNC_DIAG;
    if (stopWaitCmcBootUp) {
        logCase(t, "control_mode has STOP_RECONNECT, stopWaitCmcBootUp => wakeUpOnReconnectSuspend()");
    }
    // Both decisions travel with the control mode as one value, so the controller gets them
    // together with the request they belong to.
    const auto reconnectStop =
        ReconnectSuspension::Suspend().ClearingAll(clearAllReconnect).StoppingBootWait(stopWaitCmcBootUp);
    controller->addControl(controlMode, static_cast<uint32_t>(technology), deviceId, reconnectStop);
    return EVT_DONE_OK;
}

// Serves a single message. An unknown number is logged and counts as done, while the right number
// with the wrong class is EVT_DONE_NOT_OK.
EVT_DONE_TYPE_e QlmPolicyManager::handleMsgGrpMedia_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    if (_pEvent->getMessage() != QLM_COMM_MSG_INFORM_RESULT_FROM_MEDIA) {
        logUnexpected(__func__, _pEvent->getMessage());
        return EVT_DONE_OK;
    }
    auto* event = castEvent<EventInformResultFromMedia>(_pEvent, __func__, "EventInformResultFromMedia");
    if (event == nullptr) {
        return EVT_DONE_NOT_OK;
    }
    int request = MEDIAREQ_ATTACH;
    std::string deviceId;
    int result = VOSKRES_NONE;
    event->getInformResultFromMedia(request, deviceId, result);
    mQlmProcedure->handleMediaInformResult(static_cast<MEDIA_REQUEST_e>(request), deviceId,
                                           static_cast<VOSK_RESULT_e>(result));
    return EVT_DONE_OK;
}

// The number is checked before the cast, so an unknown message is reported as such and not as an
// event of the wrong class. In both cases dispatch_l() answers EVT_DONE_OK.
void QlmPolicyManager::handleMsgGrpMedium_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    if (_pEvent->getMessage() != QLM_COMM_MSG_INFORM_MEDIUM_OPMODE) {
        logUnexpected(__func__, _pEvent->getMessage());
        return;
    }
    logCase(__func__, "case QLM_COMM_MSG_INFORM_MEDIUM_OPMODE:");
    auto* event = castEvent<EventInformMediumOpMode>(_pEvent, __func__, "EventInformMediumOpMode");
    if (event == nullptr) {
        return;
    }
    int medium = M_MAX;
    int item = MF_MAX;
    int mode = FM_MAX;
    unsigned int wifiMode = 5;
    // The mode of the WiFi is unsigned and the other three are ints, matching the getter's
    // parameters; all four become enums in the call below.
    event->getInformMediumOpMode(medium, item, mode, wifiMode);
    mQlmProcedure->handleMediumOpMode(static_cast<VOSK_MEDIUM_e>(medium), static_cast<VOSK_MEDIUM_FUNC_ITEM_e>(item),
                                      static_cast<VOSK_FUNC_MODE_e>(mode), static_cast<WIFI_MODE_TYPE_e>(wifiMode));
}

void QlmPolicyManager::handleMsgGrpTimer_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    // A plain dynamic_cast without castEvent(), because another class is no error here: the event
    // is still handled, with kNoHandlerTimer as its key.
    auto* event = dynamic_cast<EventRequestTimeout*>(_pEvent);
    const HandlerTimerKey key = event != nullptr ? event->getTimerKey() : kNoHandlerTimer;
    // The controller's own wait is picked out by its message number; other timer messages go to
    // the procedure, which gets number and key. A change of kControlWaitMessage must not meet a
    // number the procedure's timers use.
    if (_pEvent->getMessage() == QlmController::kControlWaitMessage) {
        QlmController::getInstance()->resumeOnWaitExpiry(key);
        return;
    }
    mQlmProcedure->handleTimeout(_pEvent->getMessage(), key);
}

// The procedure answers with a bool here, so this message either succeeds or fails and is not
// retried.
EVT_DONE_TYPE_e QlmPolicyManager::handleMsgGrpMisc_l(QlmEvent* _pEvent)
{
    logMessage(__func__, _pEvent);
    if (_pEvent->getMessage() != MISC_MSG_SET_REORDER_MODE) {
        TARQ_LOG(VOSK_PM, DLT_LOG_ERROR, kErr, "Unexpected message");
        return EVT_DONE_NOT_OK;
    }
    return mQlmProcedure->handleReorderMode(_pEvent) ? EVT_DONE_OK : EVT_DONE_NOT_OK;
}

// An event given up after its retries: whoever waits for it gets an answer.
void QlmPolicyManager::giveUpBusyEvent_l(QlmEvent* _pEvent)
{
    // The group is enough to know the message, because boundBusyRetries_l() gives up one message
    // of each of three groups. An action from the reconnector matches neither branch and is
    // dropped without an answer.
    if (_pEvent->getMessageGroup() == MSG_GRP_APP) {
        int request = APPREQ_REQUEST_MAX;
        std::string deviceId;
        int technology = TECH_MAX;
        std::string deviceIdToReplace;
        // Read through the base pointer without a cast: an event of another class got
        // EVT_DONE_NOT_OK in handleMsgGrpApp_l() and so was not retried up to this point.
        _pEvent->getActionFromApp(request, deviceId, technology, deviceIdToReplace);
        mQlmProcedure->answerAppRequestGivenUp(static_cast<APP_REQUEST_e>(request), deviceId,
                                               static_cast<TECHNOLOGY_e>(technology));
    } else if (_pEvent->getMessageGroup() == MSG_GRP_CONTROLLER) {
        // The controller goes on without the action it asked for.
        QlmController::getInstance()->processControlMode();
    }
}
