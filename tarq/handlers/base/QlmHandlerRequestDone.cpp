// The end of every request: the result goes, synchronously, to the request-done callbacks
// that the procedure installed; the one that owns the request answers its client.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/HandlerLog.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/order/QlmHandlerOrder.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"

using namespace handler_log;
using vosk::kErr;
using vosk::kWarn;

// Static, so one pass over the devices is shared by all handler objects. An entry here marks a
// pass as under way: checkAndHandleAloneSpp() refills the list only when it is empty, and clears
// it when the pass ends.
std::list<std::string> QlmHandler::mAloneSppSampleList;
// Pairs of device id and Bluetooth address still to be tried. An entry leaves the list once it has
// been tried, whether or not a request went out for it.
std::list<std::pair<std::string, std::string>> QlmHandler::mAloneSppTargetList;
// True only until the first target of a pass has been tried; each end of a pass sets it back to
// true.
bool QlmHandler::mAloneSppFirstCall = true;

bool QlmHandler::sendEventRequestDone(VOSK_RESULT_e result)
{
    return sendEventRequestDone(result, "", TECH_MAX);
}

namespace {

// The kind of request that each request-done callback slot completes.
TARQ_REQUEST_TYPE_e kindOfSlot(unsigned slot)
{
    // A slot outside the three cases maps to REQ_TYPE_MAX, which as a filter means "any kind".
    // Such a slot is therefore asked only by an unfiltered call, and its completion looks to the
    // caller like "none completed".
    switch (slot) {
    case REQ_DONE_CB_TO_APP: return REQ_TYPE_CLIENT;
    case REQ_DONE_CB_TO_RECONNECTOR: return REQ_TYPE_RECONNECTOR;
    case REQ_DONE_CB_TO_CONTROLLER: return REQ_TYPE_CONTROLLER;
    default: return REQ_TYPE_MAX;
    }
}

} // namespace

// Asks the slots without a filter and learns from the out value whose request it was. If
// sendEventRequestDone() returns early for a switch step or an SPP disconnect, the value stays
// REQ_TYPE_MAX and the controller is not resumed here.
bool QlmHandler::answerTimeoutAndResumeController(const std::string& deviceId, TECHNOLOGY_e technology)
{
    TARQ_REQUEST_TYPE_e completed = REQ_TYPE_MAX;
    const bool done = sendEventRequestDone(VOSKRES_TIMEOUT, deviceId, technology, REQ_TYPE_MAX, &completed);
    if (completed == REQ_TYPE_CONTROLLER) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "The controller's request timed out. Resume the controller.");
        processControlMode();
    }
    return done;
}

// True does not always mean that a client was answered: it is also returned when a switch step was
// started or an SPP disconnect is awaited. In both cases the callbacks have not run for this
// result.
bool QlmHandler::sendEventRequestDone(VOSK_RESULT_e result, const std::string& deviceId, TECHNOLOGY_e technology,
                                      TARQ_REQUEST_TYPE_e kind, TARQ_REQUEST_TYPE_e* completedKind)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_result:", number(result), ", _deviceId:", deviceId,
             ", _technology:", text(technology), ", _kind:", number(kind));
    // Set before the early returns, so the caller reads a defined value on each path.
    if (completedKind != nullptr) {
        *completedKind = REQ_TYPE_MAX;
    }
    QlmReqInfo reqInfo;
    reqInfo.mDeviceId = deviceId;
    reqInfo.mTechnology = technology;
    // A replace that still has to free a telephony slot runs its next step instead of reporting
    // the result. The order of the two tests matters: the second one is meaningful only inside a
    // replace.
    if (mHdlrSwitch->isInReplace() && checkNeedToHandleSwitchBeforeFinish()) {
        return handleSwitchDevice();
    }
    if (checkAndHandleAloneSpp(result)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO,
                 "checkAndHandleAloneSpp() is true. Need to wait response from BT. Return!");
        return true;
    }
    // Both early returns lie above, so the order is adjusted only for a result that is really
    // handed to the callbacks.
    mHdlrOrder->adjustDeviceListOrderOnRequestDone(result);
    mKnownDeviceList->setSkipPontiloOnFirstRound(false);
    bool done = false;
    for (unsigned slot = 0; slot < CB_TO_MAX; ++slot) {
        if (kind != REQ_TYPE_MAX && kindOfSlot(slot) != kind) {
            continue;
        }
        if (!mReqDoneCb[slot]) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "mReqDoneCb[", slot, "] was not registered!");
            continue;
        }
        // Any other answer means that the slot does not own the request, and the next one is
        // asked. The first CB_DONE_OK ends the loop, so one result completes one request at most.
        if (mReqDoneCb[slot](result, reqInfo) != CB_DONE_OK) {
            continue;
        }
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "mReqDoneCb[", slot, "] is done");
        if (completedKind != nullptr) {
            *completedKind = kindOfSlot(slot);
        }
        // Tested after the callback has run. Only a finished start request on a Pontilo technology
        // empties the two lists; after a stop request, for example, their entries stay.
        const bool connectRequest = reqInfo.mAppReq == APPREQ_TECHNOLOGY_START ||
                                    reqInfo.mReconnectorReq == REC_REQ_START ||
                                    reqInfo.mControllerReq == CON_REQ_START;
        if (connectRequest && mKnownDeviceList->isPontiloTechnology(reqInfo.mTechnology)) {
            mHdlrList.clearConnectRequestedList();
            mHdlrList.clearAbnormalDisconnectOnCpwlAfterReqForCpwdList();
        } else {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "skip call .. clearConnectRequestedList()");
        }
        done = true;
        break;
    }
    // A result that no request waits for (a phone or a core that acted on its own) completes
    // none: the usual case, not a fault.
    if (!done) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "mReqDoneCb() failed!");
    }
    // The remaining steps of a replace still need the order information, so it outlives the end of
    // a single step.
    if (!mHdlrSwitch->isInReplace()) {
        mHdlrOrder->clearOrderInfo();
    }
    return done;
}

// Sends one disconnect per call and returns true while its response is awaited. With devices A and
// B, both with an address, and each request sent: the first call fills the lists and sends for A,
// the second sends for B, the third finds no target, resets the state and returns false, so that
// the result can go on to the callbacks.
bool QlmHandler::checkAndHandleAloneSpp(VOSK_RESULT_e result)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_result:", number(result));
    // Leaves before the lists are touched, so a pass already under way keeps its place.
    if (result == VOSKRES_CONNECTION_LIMIT_EXCEEDED) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "_result is CONNECTION_LIMIT_EXCEEDED, skip disconnect SPP/IAP2WL");
        return false;
    }
    if (mAloneSppSampleList.empty()) {
        mAloneSppTargetList.clear();
        if (!mKnownDeviceList->getDevicesOnIAP2WlOnlyConnected(mAloneSppSampleList) || mAloneSppSampleList.empty()) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "getDevicesOnIAP2WlOnlyConnected() is false! Return!");
            // Entries left behind here would make the next call believe that a pass is running.
            mAloneSppSampleList.clear();
            return false;
        }
        for (const std::string& deviceId : mAloneSppSampleList) {
            std::string mac;
            // A device without a known Bluetooth address stays in the sample list but is no
            // target. If no device has one, the pass ends just below.
            if (mKnownDeviceList->findMacBTWithDeviceId(deviceId, mac)) {
                mAloneSppTargetList.emplace_back(deviceId, mac);
                TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "targetList.push_back() tmpDevId:", deviceId, ", tmpBtMac:", mac);
            }
        }
    }
    if (mAloneSppTargetList.empty()) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "targetList is empty! Nothing to do! Return!");
        mAloneSppFirstCall = true;
        mAloneSppSampleList.clear();
        return false;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "[Before] sampleList.size() ", mAloneSppSampleList.size(),
             ", targetList.size() : ", mAloneSppTargetList.size());
    bool sent = false;
    // Targets for which nothing had to be sent are skipped in the same call. The loop stops at the
    // first request sent, because the next target has to wait for its response.
    while (!sent && !mAloneSppTargetList.empty()) {
        const auto target = mAloneSppTargetList.front();
        sent = checkAndDisconAloneIAP2WL(target.first, target.second, APPREQ_MAX, mAloneSppFirstCall);
        mAloneSppTargetList.pop_front();
        mAloneSppFirstCall = false;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "[After] targetList.size() : ", mAloneSppTargetList.size());
    if (sent) {
        return true;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "needToWaitResponse is false! Clear resources!");
    mAloneSppFirstCall = true;
    mAloneSppSampleList.clear();
    return false;
}
