// Reconnects the Bluetooth side of a known phone.
#include "tarq/reconnect/technology/QlmReconnectorBluetooth.h"

#include <mutex>
#include <vector>

#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/permission/QlmPermission.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/util/QlmReconnectInfo.h"

// Reconnects the Bluetooth technologies of one known phone, trying wireless CarPlay ahead of them
// if the phone last used it. execute() and executeLinkLoss() check the phone and the medium, then
// hand over to connectTechList_l(), except that execute() connects a dedicated technology
// directly. The list walk picks HFP or A2DP to start with and lets the others follow on that link,
// asking between connects whether to halt or whether the link has ended. Session states change on
// other threads, so they are read again before each decision, under the known-device list's mutex,
// which is not held during a connect or a pause.
DltContext QlmReconnectorBluetooth::QLM_RECONNECTOR_BT = {};

namespace {

// Nothing connected yet in the walk of a request from Bluetooth.
constexpr VOSK_RESULT_e kNoResultYet = static_cast<VOSK_RESULT_e>(900);

// True when at least one of the given bits is set, not necessarily all of them: with two bits in
// _bits, one match is enough.
bool has(uint8_t _state, uint8_t _bits)
{
    return (_state & _bits) != 0;
}

} // namespace

QlmReconnectorBluetooth::QlmReconnectorBluetooth(QLM_MSG_REC_e _msg) : QlmReconnector(_msg)
{
    useClassContext(QLM_RECONNECTOR_BT, "RE_B", "QlmReconnectorBluetooth", "[RE_B]");
}

QlmReconnectorBluetooth::~QlmReconnectorBluetooth()
{
    releaseClassContext(QLM_RECONNECTOR_BT);
}

// Locks the list for this look alone; the phone can be gone afterwards, so later steps look it up
// again.
bool QlmReconnectorBluetooth::isDeviceKnown(const std::string& _deviceId)
{
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    return mKnownDeviceList->findDevice(_deviceId);
}

// Returns a copy taken under the lock. An unknown phone yields 0, which makes each has() test
// false, so it reads as neither supported nor connected. Must not be called with the list mutex
// held.
uint8_t QlmReconnectorBluetooth::sessionState(const std::string& _deviceId, TECHNOLOGY_e _technology)
{
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    _DeviceList_::Iterator position;
    if (!mKnownDeviceList->findDevice(_deviceId, position)) {
        return 0;
    }
    return position->mSessionState[_technology];
}

bool QlmReconnectorBluetooth::haltRequested()
{
    if (!mUtil.checkReconnectStopConditionBase(false)) {
        return false;
    }
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO, "halt the Reconnection");
    return true;
}

// The technology the order brought up first is no longer connected: the phone's link ended since
// (its user ended it, which is no link loss and asks for no reconnection, or it left range
// again, which its own link-loss pass takes). The technologies after it ride on that link:
// connecting them would page the phone again, against its user's end.
bool QlmReconnectorBluetooth::linkEndedSince(const std::string& _deviceId, TECHNOLOGY_e _connected)
{
    if (has(sessionState(_deviceId, _connected), SESSION_STATE_CONNECTED)) {
        return false;
    }
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO, "_connected:", static_cast<int>(_connected), getTechnologyName(_connected),
             " went again after its connect: the phone's link ended. No further technology!");
    return true;
}

bool QlmReconnectorBluetooth::execute(std::string _deviceId, TECHNOLOGY_e _technology, const BluetoothAttempt& _attempt)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", static_cast<int>(_technology),
             getTechnologyName(_technology), ", _dedicated:", _attempt.dedicated, ", _iterCount:", _attempt.iterCount,
             ", _reqFromBT:", _attempt.fromBluetooth, ", _exitTechListOnAnyOneFail:", _attempt.exitOnAnyOneFail);
    if (!isDeviceKnown(_deviceId)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "findDevice() failed!");
        return false;
    }
    // connect() takes no device id; the phone is kept in mDeviceId, set once it is known to exist
    // and before the first connect.
    mDeviceId = _deviceId;
    recordDeviceId(_deviceId);
    // This override only logs its argument, so the empty id has no effect on the result.
    if (!checkWirelessCondition("")) {
        // A refusal of the condition (its own line says which) is the reconnection's usual
        // outcome while the Bluetooth stack is down, as an emergency call keeps it.
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "checkWirelessCondition() failed! Return!");
        return false;
    }
    // The wait is entered only for this reconnect action and for HFP, as && stops at the first
    // false. If the phone's own HFP connection does not come, the code falls through and connects
    // actively.
    if (mUtil.getReconnectInfo(RECINFO_ACTION) == static_cast<unsigned int>(RECACT_START_ONE_HFP_FOR_FRX) && _technology == TECH_HFP &&
        waitHFPConnectAndCheckHFP_l(_deviceId)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO,
                 "waitHFPConnectAndCheckHFP_l() is true. Incoming HFP established after FRX finished(Agreed).");
        return true;
    }
    // A dedicated technology goes directly to connect(), without the halt checks, the capacity
    // check and the follow-up technologies of the list walk.
    if (_attempt.dedicated) {
        recordTechnology(_technology);
        return connect(_technology, false) == VOSKRES_SUCCESS;
    }
    recordTechnology(TECH_BT);
    return connectTechList_l(_deviceId, _attempt.fromBluetooth, _attempt.iterCount);
}

// Differs from execute() in that no technology can be dedicated and that success is judged by HFP
// at the end, not by the list walk alone.
bool QlmReconnectorBluetooth::executeLinkLoss(std::string _deviceId)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO, "_deviceId:", _deviceId);
    if (!isDeviceKnown(_deviceId)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "findDevice() failed!");
        return false;
    }
    mDeviceId = _deviceId;
    if (!checkWirelessCondition("")) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "checkWirelessCondition() failed! Return!");
        return false;
    }
    recordDeviceId(_deviceId);
    recordTechnology(TECH_BT);
    // The pass count 0 cannot meet the second-pass rule in checkA2DPCondition_l(), so after a link
    // loss A2DP is a first choice only if it was last connected.
    if (!connectTechList_l(_deviceId, false, 0)) {
        return false;
    }
    // A link-loss reconnection that brought up only A2DP counts as failed.
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    return mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_HFP);
}

// Tests the medium, not the phone: controller present, stack booted, Bluetooth switched on by the
// user. The null test has to come first because the boot check is called through the pointer.
bool QlmReconnectorBluetooth::checkWirelessCondition(std::string _deviceId)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "_deviceId:", _deviceId);
    if (!mMediumCtrlBT) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "mMediumCtrlBT is nullptr! Return");
        return false;
    }
    if (!mMediumCtrlBT->checkFullyBootedUp()) {
        // The stack is down: an emergency call's end restarts the reconnection before the
        // Bluetooth application has brought the stack up again. The stack's boot report says so.
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "checkFullyBootedUp() failed! Return");
        return false;
    }
    if (!QlmCMC_BT::checkSwitchedOnUI()) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "checkSwitchedOnUI() is false! Return");
        return false;
    }
    return true;
}

// Returns true as soon as one route has connected something. A request from Bluetooth takes its
// own walk and does not look at wireless CarPlay; other requests try CarPlay first and then HFP or
// A2DP.
bool QlmReconnectorBluetooth::connectTechList_l(const std::string& _deviceId, bool _reqFromBT, int _iterCount)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "_reqFromBT:", _reqFromBT, ", _iterCount:", _iterCount);
    // A halt before the first connect ends the order with nothing done: the request is not
    // carried out, so it must not be answered as a success. (Once a technology is up, a later
    // halt keeps what was connected and the order counts as done.)
    if (haltRequested()) {
        return false;
    }
    if (_reqFromBT) {
        return connectTechListOnReqFromBT_l(_deviceId);
    }
    if (haltRequested()) {
        return false;
    }
    bool pontiloConnected = false;
    {
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        pontiloConnected = mKnownDeviceList->checkPontiloSessionConnectedAlready();
    }
    // Wireless CarPlay is tried if it was last connected and no projection session is up. Success
    // ends the whole order, while a client that is not ready, a missing permission or a failed
    // connect just leads on to the Bluetooth technologies.
    if (has(sessionState(_deviceId, TECH_CARPLAY_WIRELESS), SESSION_STATE_LAST_CONNECTED) && !pontiloConnected) {
        // An unset callback counts as a client that is not ready; testing it first also avoids
        // calling an empty std::function, which would throw.
        if (!mCheckReliabilityOnClientCallback || !mCheckReliabilityOnClientCallback(TECH_CARPLAY_WIRELESS)) {
            TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn,
                     "checkReliabilityOnClient_l() is false! continue reconnection for BT technology");
        } else if (!QlmPermission::getInstance()->checkReconnectCondition(TECH_CARPLAY_WIRELESS)) {
            TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO, "Skip trying CP.WL! continue reconnection for BT technology");
        } else if (connect(TECH_CARPLAY_WIRELESS, false, FirstRoundSkipCheck::Yes) == VOSKRES_SUCCESS) {
            return true;
        } else {
            TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn,
                     "Fail to connect Carplay Wireless. continue reconnection for BT technology");
        }
    }
    // TECH_MAX stands for no choice. It must be set here, because extractTechForFirstTry_l()
    // leaves the value alone when nothing fits and then compares it with TECH_MAX.
    TECHNOLOGY_e first = TECH_MAX;
    if (!extractTechForFirstTry_l(_deviceId, _iterCount, first)) {
        // A known phone with no technology to try in this pass (one never used): nothing to do.
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "extractTechForFirstTry_l() failed! Return!");
        return false;
    }
    const VOSK_RESULT_e result = (first == TECH_HFP) ? connectTechListOnHfpFirst_l(_deviceId)
                                                     : connectTechListOnA2dpFirst_l(_deviceId);
    return result == VOSKRES_SUCCESS;
}

// Used after a failed connect. The result of the pause is only logged, so the caller's own result
// stands however the pause ended. With a stop condition already met, no pause is begun.
void QlmReconnectorBluetooth::pauseAfterFailure_l(VOSK_RESULT_e _failure)
{
    // Only a request that "PolicyMgr" carried out and refused calls for the idle pause.
    if (_failure != kResultConnectFailed || mUtil.checkReconnectStopConditionBase(false)) {
        return;
    }
    if (!waitForBtIdleTimeInFail_l()) {
        // Its own line says why the pause ended early.
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "waitForBtIdleTimeInFail_l() failed!");
    }
}

// Order HFP, iAP2, A2DP. Only a failed HFP connect gives VOSKRES_FAIL; once HFP has come up, a
// halt, an ended link or a failure of a later technology still returns success.
VOSK_RESULT_e QlmReconnectorBluetooth::connectTechListOnHfpFirst_l(const std::string& _deviceId)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO);
    const VOSK_RESULT_e hfp = connect(TECH_HFP, false);
    if (hfp != VOSKRES_SUCCESS) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO, "connect(hfp) failed!");
        pauseAfterFailure_l(hfp);
        return VOSKRES_FAIL;
    }
    if (haltRequested() || linkEndedSince(_deviceId, TECH_HFP)) {
        return VOSKRES_SUCCESS;
    }
    // A failed iAP2 connect neither ends the order nor pauses it: A2DP still gets its turn below.
    if (checkBTCapacity_l(_deviceId, TECH_IAP2_WIRELESS) && connect(TECH_IAP2_WIRELESS, false) != VOSKRES_SUCCESS) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO, "connect(iap2) failed!");
    }
    // Asked again because the iAP2 connect takes time, in which a halt or the end of the link may
    // have come.
    if (haltRequested() || linkEndedSince(_deviceId, TECH_HFP)) {
        return VOSKRES_SUCCESS;
    }
    // A2DP follows HFP only if the phone used it last; being supported is not enough here.
    if (has(sessionState(_deviceId, TECH_A2DP_AVRCP), SESSION_STATE_LAST_CONNECTED) &&
        checkBTCapacity_l(_deviceId, TECH_A2DP_AVRCP)) {
        const VOSK_RESULT_e a2dp = connect(TECH_A2DP_AVRCP, false);
        if (a2dp != VOSKRES_SUCCESS) {
            TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO, "connect(a2dp) failed!");
            pauseAfterFailure_l(a2dp);
        }
    }
    return VOSKRES_SUCCESS;
}

// Used when HFP was not chosen as the first technology; it does not try HFP afterwards. A
// link-loss pass that ends here therefore succeeds only if HFP is connected by other means, see
// executeLinkLoss().
VOSK_RESULT_e QlmReconnectorBluetooth::connectTechListOnA2dpFirst_l(const std::string& _deviceId)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO);
    const VOSK_RESULT_e a2dp = connect(TECH_A2DP_AVRCP, false);
    if (a2dp != VOSKRES_SUCCESS) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO, "connect(a2dp) failed!");
        pauseAfterFailure_l(a2dp);
        return VOSKRES_FAIL;
    }
    if (haltRequested() || linkEndedSince(_deviceId, TECH_A2DP_AVRCP)) {
        return VOSKRES_SUCCESS;
    }
    if (checkBTCapacity_l(_deviceId, TECH_IAP2_WIRELESS)) {
        const VOSK_RESULT_e iap2 = connect(TECH_IAP2_WIRELESS, false);
        if (iap2 != VOSKRES_SUCCESS) {
            TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO, "connect(iap2) failed!");
            pauseAfterFailure_l(iap2);
        }
    }
    return VOSKRES_SUCCESS;
}

// Capacity is checked for all three technologies before the first connect, and the walk ends at
// the first failure. Example: HFP connects and A2DP fails, so iAP2 is not tried, but the result is
// true because last was set by HFP. If the first connect fails, last keeps kNoResultYet and the
// result is false.
bool QlmReconnectorBluetooth::connectTechListOnReqFromBT_l(const std::string& _deviceId)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG);
    std::vector<TECHNOLOGY_e> techList;
    for (TECHNOLOGY_e technology : {TECH_HFP, TECH_A2DP_AVRCP, TECH_IAP2_WIRELESS}) {
        if (checkBTCapacity_l(_deviceId, technology)) {
            techList.push_back(technology);
        }
    }
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "techList.size():", static_cast<unsigned>(techList.size()));
    if (techList.empty()) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn, "techList is empty!");
        return false;
    }
    VOSK_RESULT_e last = kNoResultYet;
    for (TECHNOLOGY_e technology : techList) {
        // iAP2 over Bluetooth rides on an HFP or A2DP link.
        if (technology == TECH_IAP2_WIRELESS &&
            !has(sessionState(_deviceId, TECH_HFP), SESSION_STATE_CONNECTED) &&
            !has(sessionState(_deviceId, TECH_A2DP_AVRCP), SESSION_STATE_CONNECTED)) {
            break;
        }
        if (connect(technology, false) != VOSKRES_SUCCESS) {
            TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "connect() failed! _tech:", static_cast<int>(technology),
                     getTechnologyName(technology));
            break;
        }
        last = VOSKRES_SUCCESS;
    }
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "state(hfp):", static_cast<unsigned>(sessionState(_deviceId, TECH_HFP)),
             ", state(a2dp):", static_cast<unsigned>(sessionState(_deviceId, TECH_A2DP_AVRCP)),
             ", state(iap2wl):", static_cast<unsigned>(sessionState(_deviceId, TECH_IAP2_WIRELESS)));
    return last == VOSKRES_SUCCESS;
}

// Decides whether a connect of this technology makes sense now. The answer is a snapshot: the lock
// is released on return, and a slot can be taken before the connect follows.
bool QlmReconnectorBluetooth::checkBTCapacity_l(const std::string& _deviceId, TECHNOLOGY_e _technology)
{
    const char* method = __func__;
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "_technology:", static_cast<int>(_technology),
             getTechnologyName(_technology));
    // Held to the end, because position and state refer into the list. States are read from
    // state[] and not through sessionState(), which would lock the same mutex a second time.
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    _DeviceList_::Iterator position;
    if (!mKnownDeviceList->findDevice(_deviceId, position)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "findDevice() failed!");
        return false;
    }
    const uint8_t* state = position->mSessionState;
    // A profile already connected, not offered or without a free slot is skipped: the usual
    // outcome for one of a phone's profiles, not a fault.
    const auto refuse = [&](const char* _line) {
        TARQ_LOG_AS(QLM_RECONNECTOR, DLT_LOG_DEBUG, method, _line);
        return false;
    };
    switch (_technology) {
    case TECH_HFP:
        if (!has(state[TECH_HFP], SESSION_STATE_SUPPORTED) || has(state[TECH_HFP], SESSION_STATE_CONNECTED)) {
            return refuse("_technology is not-support or already connected! Return!");
        }
        // Phones with HFP and phones with CarPlay or HiCar share two places. One HFP phone and no
        // CarPlay gives 1 + 0 = 1, which passes; one of each gives 1 + 1 = 2, which refuses.
        if (mKnownDeviceList->getConnectedHFPCount() + mKnownDeviceList->getConnectedCarplayHicarCount() > 1) {
            return refuse("HFP Capacity Full! Return!");
        }
        // HFP is not added to a phone whose own CarPlay or HiCar session is up, even while a place
        // is free.
        for (TECHNOLOGY_e pontilo : {TECH_CARPLAY_WIRELESS, TECH_CARPLAY_WIRED, TECH_HICAR_WIRELESS, TECH_HICAR_WIRED}) {
            if (has(state[pontilo], SESSION_STATE_CONNECTED)) {
                return refuse("CP/HC is connected on the same deviceId! Return!");
            }
        }
        break;
    case TECH_A2DP_AVRCP:
        if (!has(state[TECH_A2DP_AVRCP], SESSION_STATE_SUPPORTED)) {
            return refuse("_technology is not-support! Return!");
        }
        if (mKnownDeviceList->checkPontiloInActiveSession(position)) {
            return refuse("checkPontiloInActiveSession() is true! Return!");
        }
        // Unlike HFP there is a single place, and the call names no phone: a connected A2DP on
        // this phone or on another one refuses.
        if (mKnownDeviceList->checkA2DPConnected()) {
            return refuse("A2DP Capacity Full!");
        }
        break;
    // No count of places is taken for iAP2; the phone's own state and an active projection session
    // decide.
    case TECH_IAP2_WIRELESS:
        if (!has(state[TECH_IAP2_WIRELESS], SESSION_STATE_SUPPORTED) ||
            has(state[TECH_IAP2_WIRELESS], SESSION_STATE_CONNECTED)) {
            return refuse("_technology is not-support or already connected! Return!");
        }
        if (mKnownDeviceList->checkPontiloInActiveSession(position)) {
            return refuse("checkPontiloInActiveSession() is true! Return!");
        }
        break;
    default:
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "Unexpected technology!");
        return false;
    }
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "technology:", getTechnologyName(_technology), " is available. Go on ~");
    return true;
}

// Example: A2DP is supported, not connected and not last connected. In pass 1 the answer is false;
// in pass 2 it is true if HFP is connected. If A2DP was last connected, the pass does not matter.
bool QlmReconnectorBluetooth::checkA2DPCondition_l(const std::string& _deviceId, int _iterCount)
{
    const uint8_t hfp = sessionState(_deviceId, TECH_HFP);
    const uint8_t a2dp = sessionState(_deviceId, TECH_A2DP_AVRCP);
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "_iterCount:", _iterCount);
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "hfpState:", static_cast<unsigned>(hfp),
             ", a2dpState:", static_cast<unsigned>(a2dp));
    if (!has(a2dp, SESSION_STATE_SUPPORTED) || has(a2dp, SESSION_STATE_CONNECTED)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "Not support or already connected!");
        return false;
    }
    // Not last connected: tried only in the second pass, beside a connected HFP.
    const bool ok = has(a2dp, SESSION_STATE_LAST_CONNECTED) || (_iterCount == 2 && has(hfp, SESSION_STATE_CONNECTED));
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "A2DP try condition : ", ok ? "OK" : "NOT-OK");
    return ok;
}

// Picks the technology that opens the order, HFP before A2DP. _destTechnology must come in as
// TECH_MAX, since it is written only when a choice is made.
bool QlmReconnectorBluetooth::extractTechForFirstTry_l(const std::string& _deviceId, int _iterCount,
                                                       TECHNOLOGY_e& _destTechnology)
{
    const uint8_t hfp = sessionState(_deviceId, TECH_HFP);
    const uint8_t aawl = sessionState(_deviceId, TECH_ANDROIDAUTO_WIRELESS);
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "state(hfp):", static_cast<unsigned>(hfp),
             ", state(a2dp):", static_cast<unsigned>(sessionState(_deviceId, TECH_A2DP_AVRCP)),
             ", state(aawl):", static_cast<unsigned>(aawl),
             ", state(cpwd):", static_cast<unsigned>(sessionState(_deviceId, TECH_CARPLAY_WIRED)),
             ", state(cpwl):", static_cast<unsigned>(sessionState(_deviceId, TECH_CARPLAY_WIRELESS)),
             ", state(iap2wl):", static_cast<unsigned>(sessionState(_deviceId, TECH_IAP2_WIRELESS)));
    // A phone that last used wireless Android Auto also starts with HFP, even if HFP itself is not
    // marked as last connected. If HFP is already connected or has no place, A2DP gets its chance.
    if ((has(hfp, SESSION_STATE_LAST_CONNECTED) || has(aawl, SESSION_STATE_LAST_CONNECTED)) &&
        has(hfp, SESSION_STATE_SUPPORTED) && !has(hfp, SESSION_STATE_CONNECTED) &&
        checkBTCapacity_l(_deviceId, TECH_HFP)) {
        _destTechnology = TECH_HFP;
    } else if (checkA2DPCondition_l(_deviceId, _iterCount) && checkBTCapacity_l(_deviceId, TECH_A2DP_AVRCP)) {
        _destTechnology = TECH_A2DP_AVRCP;
    }
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "_destTechnology:", static_cast<int>(_destTechnology),
             getTechnologyName(_destTechnology));
    return _destTechnology != TECH_MAX;
}

// Returns true only when the full kIdleTimeWaitSec has passed undisturbed, and false when
// Bluetooth is switched off or the pause is woken.
bool QlmReconnectorBluetooth::waitForBtIdleTimeInFail_l()
{
    if (!QlmCMC_BT::checkSwitchedOnUI()) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "mMediumCtrlBT->checkSwitchedOnUI() is false! Return!");
        return false;
    }
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO, "Start to wait for idle time..");
    arm(mIdleTimeWait);
    // Here the time-out is the normal outcome: waitFor() returning true means that the pause was
    // cut short.
    if (waitFor(mIdleTimeWait, kIdleTimeWaitSec)) {
        // Only a suspension of the reconnection wakes the pause: a user's request (a connect of
        // another phone) goes first, as meant.
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO, "Waked up before expiration of BT idle time. Something happened! Return!");
        return false;
    }
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO, "Timer expired for BT idle time. Normal opeation. Return!");
    return true;
}
