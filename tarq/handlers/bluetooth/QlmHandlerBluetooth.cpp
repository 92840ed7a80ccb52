// Construction, the wake-up slots of the reconnector, the Bluetooth-maximum check and the
// Bluetooth medium's operation modes.
#include "tarq/handlers/bluetooth/QlmHandlerBluetooth.h"

#include <array>

#include "tarq/communicator/QlmCommunicatorStubImpl.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/bluetooth/BluetoothLog.h"
#include "tarq/handlers/order/QlmHandlerOrder.h"
#include "tarq/runtime/event/EventReconnect.h"

using namespace bt_log;
using vosk::kErr;
using vosk::kWarn;

// Turns mode reports of the Bluetooth medium into changes of the known-device list and requests to
// the reconnect manager. Control enters through onOpMode(), which records the switch status and
// passes a user's switch-on or switch-off to its own method: switch-on asks for a reconnect, while
// switch-off clears link states and then stores the list once. Beside that path stand callback
// slots which are static, so they belong to the process and not to an instance, and are set,
// cleared and fired under mMutex. Small helpers wrap storing, answering and posting so that
// callers get a plain success flag.
DltContext QlmHandlerBluetooth::TARQ_HANDLER_BT = {};
std::mutex QlmHandlerBluetooth::mMutex;
std::function<void()> QlmHandlerBluetooth::mCbOnWakeHFPWait;
std::function<void()> QlmHandlerBluetooth::mCbOnWakeSPPWait;
QlmHandlerBluetooth::SppInfoCallback QlmHandlerBluetooth::mCbOnSetSppInfo;
std::function<bool()> QlmHandlerBluetooth::mFuncIsWLanBootedUp;

namespace {

// The Bluetooth profiles of a record, in the order the switch-off walks them.
constexpr std::array<TECHNOLOGY_e, 6> kBtProfiles{TECH_HFP,          TECH_SPP,  TECH_A2DP_AVRCP,
                                                  TECH_INTERNET_SIM, TECH_PBAP, TECH_MAP};

// The projection technologies whose connected phone gets HFP back first when the user
// switches Bluetooth on, in the order they are tried.
constexpr std::array<TECHNOLOGY_e, 6> kHfpFirstOnTurnOn{TECH_ANDROIDAUTO_WIRED,  TECH_ANDROIDAUTO_WIRELESS,
                                                        TECH_MIRRORLINK_WIRED,   TECH_MIRRORLINK_WIRELESS,
                                                        TECH_BCL_ANDROID_WIRED, TECH_BCL_ANDROID_WIRELESS};

} // namespace

// The context must be registered before the first line is logged through it, so registration comes
// first here and the destructor logs before it unregisters.
QlmHandlerBluetooth::QlmHandlerBluetooth(QlmEventHandler* _eventHandler) : mEventHandler(_eventHandler)
{
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_HANDLER_BT, "HD_B", "QlmHandlerBluetooth");
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "constructor");
}

QlmHandlerBluetooth::~QlmHandlerBluetooth()
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "destructor");
    // The context is static, so this ends it for the whole class; the handler is meant to exist
    // once at a time.
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_HANDLER_BT);
}

bool QlmHandlerBluetooth::onCheckBTMax(TECHNOLOGY_e _technology)
{
    // The stub holds the known-list mutex around this call (see QlmCommunicatorStubImpl).
    return checkBTMax(_technology);
}

void QlmHandlerBluetooth::setCallbackOnCheckBTMax(std::shared_ptr<QlmCommunicatorStubImpl> _stub)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "");
    if (!_stub) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "_stub is null");
        return;
    }
    // The lambda keeps a raw this, so the handler must outlive the stub's use of the callback.
    // setCallbackClear() does not remove this registration.
    _stub->setCheckBTMaxCallback([this](TECHNOLOGY_e technology) { return onCheckBTMax(technology); });
}

// An empty function is accepted here and simply empties the slot, unlike in the two setters that
// follow, which refuse it and keep what was installed.
void QlmHandlerBluetooth::setCallbackOnWakeHFPWait(std::function<void()> _callback)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "");
    std::lock_guard<std::mutex> lock(mMutex);
    mCbOnWakeHFPWait = std::move(_callback);
}

void QlmHandlerBluetooth::setCallbackOnWakeSPPWait(std::function<void()> _callback)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "");
    if (!_callback) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "_callback is null");
        return;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mCbOnWakeSPPWait = std::move(_callback);
}

void QlmHandlerBluetooth::setCallbackOnSetSppInfo(SppInfoCallback _callback)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "");
    if (!_callback) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "_callback is null");
        return;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mCbOnSetSppInfo = std::move(_callback);
}

// Empties the two wake-up slots and the serial-port slot. The WLAN query stays installed, since it
// describes a state and does not belong to a single wait.
void QlmHandlerBluetooth::setCallbackClear()
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "");
    std::lock_guard<std::mutex> lock(mMutex);
    mCbOnWakeHFPWait = nullptr;
    mCbOnWakeSPPWait = nullptr;
    mCbOnSetSppInfo = nullptr;
}

void QlmHandlerBluetooth::setFuncIsWLanBootedUp(std::function<bool()> _function)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFuncIsWLanBootedUp = std::move(_function);
}

// The result tells whether somebody was waiting. A second call without a new setter call in
// between finds the slot empty and returns false.
bool QlmHandlerBluetooth::fireOnce(std::function<void()>& slot)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!slot) {
        return false;
    }
    // The callback runs with mMutex held, and std::mutex is not recursive: a callback that calls
    // one of the setters, setCallbackClear() or fireOnce() on this thread would lock up. It should
    // only wake its waiter.
    slot();
    slot = nullptr;
    return true;
}

// The caller passes its own name as operation, so that the error line names the method that failed
// and not this helper.
bool QlmHandlerBluetooth::storeList(const char* operation, DEVICE_LIST_TYPE listType, bool syncToFile)
{
    if (!updateListAndNoticeToApp(listType, syncToFile)) {
        TARQ_LOG_AS(TARQ_HANDLER_BT, DLT_LOG_ERROR, operation, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    return true;
}

// Returns whether the answer was sent, not whether the request succeeded: a failure result that is
// sent properly still gives true.
bool QlmHandlerBluetooth::answer(const char* operation, VOSK_RESULT_e result)
{
    if (!sendEventRequestDone(result)) {
        TARQ_LOG_AS(TARQ_HANDLER_BT, DLT_LOG_ERROR, operation, kErr, "sendEventRequestDone failed!");
        return false;
    }
    return true;
}

bool QlmHandlerBluetooth::postToPolicy(const QlmReconnectInfo& info)
{
    return mUtilEvent.pushAndNotify(
        THREAD_POLICY_MANAGER,
        std::make_unique<EventActionToReconnector>(info, REC_MSG_ACTION_TO_RECONNECTOR_ONCE), false);
}

// A false return does not by itself mean an error: a boot report and a plain FM_ON of the switch
// also end in false after being handled.
bool QlmHandlerBluetooth::onOpMode(const VOSK_MEDIUM_FUNC_ITEM_e& _item, const VOSK_FUNC_MODE_e& _mode)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "_item:", number(_item), ", _mode:", number(_mode));
    if (_item == MF_BOOT) {
        if (_mode == FM_ON) {
            return handleBootOn_l();
        }
        // The frame reports the stack down (an emergency call begins, the Bluetooth application
        // reports itself gone); nothing here follows from it, and it is no fault.
        TARQ_LOG(TARQ_HANDLER_BT, _mode == FM_OFF ? DLT_LOG_DEBUG : DLT_LOG_ERROR, kErr, "Unexpected _mode!");
        return false;
    }
    if (_item != MF_SWITCH) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "Unexpected item!");
        return false;
    }
    switch (_mode) {
    // The switch status is written before the handler runs, so code that reads it during the
    // handling already sees the new state.
    case FM_ON_USER:
        mUtil.setBtSwitchStatus(true);
        return handleTurnOnInUI_l();
    case FM_OFF:
        mUtil.setBtSwitchStatus(false);
        return handleTurnOffInUI_l();
    case FM_ON:
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "VOSK_FUNC_MEDIUM_SWITCH - VOSK_FUNC_ON");
        mUtil.setBtSwitchStatus(true);
        // While known phones are still being reconnected, phones must not connect by themselves.
        if (getOpMode() == OPMODE_RECONNECT) {
            sendEnableOnIncoming(false);
        }
        return false;
    default:
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "Unexpected _mode!");
        return false;
    }
}

bool QlmHandlerBluetooth::handleBootOn_l()
{
    // The reconnect side's medium controller already holds the boot state.
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "");
    return false;
}

// At most one request leaves this method. With one phone on TECH_ANDROIDAUTO_WIRELESS and another
// on TECH_MIRRORLINK_WIRED, the first is found earlier in the array, gets the HFP request, and the
// general reconnect below is not sent.
bool QlmHandlerBluetooth::handleTurnOnInUI_l()
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "");
    if (mKnownDeviceList->getConnectedDeviceCount() > 0) {
        for (TECHNOLOGY_e technology : kHfpFirstOnTurnOn) {
            std::string deviceId;
            if (mKnownDeviceList->findDeviceWithTechnologyConnected(technology, deviceId)) {
                return sendEventReconnectOneToReconnectManager(deviceId, TECH_HFP, RECACT_START_ONE,
                                                               ReconnectOneOptions().FromBtTurnOn());
            }
        }
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "There is none connected device on AA or ML or BCL");
    } else {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "(mKnownDeviceList->getConnectedDeviceCount() > 0) is false");
    }
    // Here the switch-on counts as handled although no request was sent.
    if (leavesReconnectToBoot_l()) {
        return true;
    }
    return sendEventReconnectToReconnectManager(RECACT_START, "", TECH_MAX);
}

// Clears the connecting, connected and disconnecting bits of the Bluetooth profiles; other bits,
// such as supported, and other technologies stay. With HFP and A2DP connected and PBAP connecting,
// changes ends at 3 and connectedProfiles at 2, which gives one order check and one store.
bool QlmHandlerBluetooth::handleTurnOffInUI_l()
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "");
    unsigned changes = 0;
    unsigned connectedProfiles = 0;
    std::list<std::string> deviceIds;
    // The ids are collected into a local list first, so the updates below do not happen while the
    // known list itself is being iterated.
    mKnownDeviceList->getListOfDeviceId(deviceIds);
    for (const std::string& deviceId : deviceIds) {
        if (deviceId.empty()) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_WARN, kWarn, "deviceId is empty! Continue!");
            continue;
        }
        for (TECHNOLOGY_e technology : kBtProfiles) {
            unsigned bitsSet = 0;
            for (uint8_t bit : {SESSION_STATE_CONNECTING, SESSION_STATE_CONNECTED, SESSION_STATE_DISCONNECTING}) {
                if (!mKnownDeviceList->isTechInDevIDStatusOn(deviceId, technology, bit)) {
                    continue;
                }
                mKnownDeviceList->updateSessionState(deviceId, technology, bit, false);
                ++changes;
                ++bitsSet;
                // Only a lost HFP or A2DP connection calls for the order check; a connect that was
                // still under way does not.
                if (bit == SESSION_STATE_CONNECTED && (technology == TECH_HFP || technology == TECH_A2DP_AVRCP)) {
                    ++connectedProfiles;
                }
            }
            // The states are expected to exclude each other. If two were set, both have been
            // cleared by now and the warning only records it.
            if (bitsSet > 1) {
                TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_WARN, kWarn, "More than one status was enabled before change!",
                         " technology:", text(technology));
            }
        }
    }
    // A repeated switch-off ends here, so applications get no notice about an unchanged list.
    if (changes == 0) {
        return true;
    }
    // Runs after the loop, when all phones have been cleared, and before the store, so the list is
    // announced only after its order was checked.
    if (connectedProfiles > 0) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "Need to check the order of the device list.");
        mHdlrOrder->checkNoneConnectedPosition();
    }
    return storeList(__func__, DLIST_KNOWN, false);
}
