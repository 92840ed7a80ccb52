// Construction, the port-reset map and port resets, the device-id query and the
// Bluetooth-disable guard of the core-engine handler.
#include "tarq/handlers/core/QlmHandlerCoreEngine.h"

#include "tarq/communicator/QlmCommunicatorStubImpl.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/core/CoreEngineLog.h"
#include "tarq/runtime/event/EventBT.h"
#include "tarq/util/device/QlmConfigUsbPort.h"

using namespace core_log;
using vosk::kErr;
using vosk::kWarn;

DltContext QlmHandlerCoreEngine::TARQ_HDLR_COREENGINE = {};
std::function<void()> QlmHandlerCoreEngine::mDisableBtTimeoutCallback;
QlmHandlerCoreEngine* QlmHandlerCoreEngine::mDisableBtTimeoutOwner = nullptr;
std::mutex QlmHandlerCoreEngine::mMutex;

namespace {

// The port state that goes with every port reset.
constexpr PORT_STATE_e kPortStateOnReset = static_cast<PORT_STATE_e>(11);

} // namespace

QlmHandlerCoreEngine::QlmHandlerCoreEngine()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_HDLR_COREENGINE, "HD_C", "QlmHandlerCoreEngine");
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "constructor");
    initPortResetTypeMap_l();
    setCallbackOnDisableBtTimeout_l();
}

QlmHandlerCoreEngine::~QlmHandlerCoreEngine()
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "destructor");
    {
        // The guard's expiry must never reach a deleted handler.
        std::lock_guard<std::mutex> lock(mMutex);
        if (mDisableBtTimeoutOwner == this) {
            mDisableBtTimeoutCallback = nullptr;
            mDisableBtTimeoutOwner = nullptr;
        }
    }
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_HDLR_COREENGINE);
}

bool QlmHandlerCoreEngine::storeKnownList(const char* operation, bool syncToFile)
{
    if (!updateListAndNoticeToApp(DLIST_KNOWN, syncToFile)) {
        TARQ_LOG_AS(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, operation, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    return true;
}

bool QlmHandlerCoreEngine::postToPolicy(std::unique_ptr<QlmEvent> event)
{
    return mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::move(event), false);
}

bool QlmHandlerCoreEngine::postToCommunicator(std::unique_ptr<QlmEvent> event)
{
    return mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR, std::move(event), false);
}

// ---- Port reset ----

void QlmHandlerCoreEngine::initPortResetTypeMap_l()
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "");
    mPortResetTypeMap[APPREQ_DISCONN_LASTCONNECTED_OFF] = PR_DISCONN_LASTCONNECTED_OFF;
    mPortResetTypeMap[APPREQ_DISCONN_LASTCONNECTED_ON] = PR_DISCONN_LASTCONNECTED_ON;
    mPortResetTypeMap[APPREQ_DISCONN_RECOVERY] = PR_DISCONN_RECOVERY;
    mPortResetTypeMap[APPREQ_DISCONN_FROM_CONTROLLER] = PR_DISCONN_FROM_CTRL;
    mPortResetTypeMap[APPREQ_DISCONN_RECOVERY_FROM_CONTROLLER] = PR_DISCONN_FROM_CTRL;
    mPortResetTypeMap[APPREQ_DISCONN_TIMEOUT] = PR_TIMEOUT;
    mPortResetTypeMap[APPREQ_REPLACE] = PR_REPLACE;
    mPortResetTypeMap[APPREQ_REPLACE_WITH_LASTCONNECTED_OFF] = PR_REPLACE;
    mPortResetTypeMap[APPREQ_DEL] = PR_DEL;
    mPortResetTypeMap[APPREQ_FACTORY_RESET] = PR_FACTORY_RESET;
    mPortResetTypeMap[APPREQ_EMERGENCY_CALL] = PR_EMERGENCY_CALL;
    mPortResetTypeMap[APPREQ_SET_DIAG] = PR_SET_DIAG;
}

bool QlmHandlerCoreEngine::getPortResetType_l(APPREQ_TYPE appReqType, PORT_RESET_TYPE& type)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_appReqType:", text(appReqType));
    const auto found = mPortResetTypeMap.find(appReqType);
    if (found == mPortResetTypeMap.end()) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "mPortResetTypeMap.find() failed!");
        return false;
    }
    type = found->second;
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Extracted _portResetType : ", text(type));
    return true;
}

bool QlmHandlerCoreEngine::sendPortReset_l(std::string deviceId, USB_INFO_s& usbInfo, bool roleSwitchDone)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _roleSwitchDone:", roleSwitchDone);
    if (!mKnownDeviceList->getUsbInfo(deviceId, usbInfo)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Fail to getUsbInfo.");
        return false;
    }
    // A reset whose request never left must not keep its port marked (that would hold back
    // every later request on the port) nor leave the caller waiting for an answer.
    if (!sendEventActionToVorsk(USBREQ_PORT_RESET, deviceId, usbInfo, roleSwitchDone, kPortStateOnReset)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "sendEventActionToVorsk() failed!");
        mUtil.setPreConditionOnUSBPort(QlmConfig::getPortLocation(static_cast<int>(usbInfo.pnum)), false);
        return false;
    }
    return true;
}

// Whether the phone has left the port its ended session had: unplugged, or unplugged and plugged
// in again while the session ended, its arrival waiting for that end (the USB add-in-reconnect
// list). A reset for the old session would then take the phone that arrived after it off the bus.
bool QlmHandlerCoreEngine::leftItsPort_l(const std::string& deviceId, TECHNOLOGY_e technology)
{
    return mKnownDeviceList->isTechInDevIDStatusOn(deviceId, technology, SESSION_STATE_TEMP_NOT_AVAILABLE) ||
           mHdlrList.checkUsbAddInReconnList(deviceId, true);
}

bool QlmHandlerCoreEngine::sendPortResetOnDisconnWithoutReq_l(std::string deviceId, TECHNOLOGY_e technology,
                                                             bool needToRestoreConnection)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _needToRestoreConnection:", needToRestoreConnection);
    const bool isAAWaitForUser = checkWaitForUserStateForAA(deviceId, technology, true);
    if (leftItsPort_l(deviceId, technology)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "Usb removed device");
        return true;
    }
    USB_INFO_s usbInfo;
    if (!sendPortReset_l(deviceId, usbInfo, true)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Fail to sendPortReset_l.");
        return false;
    }
    const PORT_RESET_TYPE type = isAAWaitForUser          ? PR_WAIT_USER
                                 : needToRestoreConnection ? PR_RESTORE_CONNECTION
                                                           : PR_ERR_DISCONN;
    mHdlrList.addPortResetList(type, usbInfo.serial, deviceId, technology, "");
    return true;
}

// ---- Device-id query ----

void QlmHandlerCoreEngine::setCallbackOnGetDevID(std::shared_ptr<QlmCommunicatorStubImpl> stub)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "");
    if (!stub) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "stub is nullptr!");
        return;
    }
    stub->setGetDevIDCallback([this](TECHNOLOGY_e technology, std::string macAddress, std::string& deviceId) {
        return onReqGetDevId(technology, std::move(macAddress), deviceId);
    });
}

bool QlmHandlerCoreEngine::onReqGetDevId(TECHNOLOGY_e technology, std::string macAddress, std::string& deviceId)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_technology:", text(technology), ", _macAddress:", macAddress);
    if (!macAddress.empty()) {
        mUtil.prepareMacAddress(macAddress);
    }
    std::list<std::string> deviceIds;
    mKnownDeviceList->getListOfDeviceId(deviceIds);
    constexpr uint8_t kActive = SESSION_STATE_CONNECTING | SESSION_STATE_CONNECTED | SESSION_STATE_DISCONNECTING;
    for (const std::string& candidate : deviceIds) {
        if (candidate.empty()) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG,
                     "(srcDeviceId.length() == 0) is true. Unavailable! continue!");
            continue;
        }
        const uint8_t state = mKnownDeviceList->getSessionState(candidate, technology);
        const uint8_t iap2State =
            technology == TECH_CARPLAY_WIRED ? mKnownDeviceList->getSessionState(candidate, TECH_IAP2_WIRED) : 0;
        bool accepted = false;
        if ((state & kActive) != 0) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "State is available. Found deviceID: ", candidate);
            accepted = true;
        } else if ((iap2State & kActive) != 0) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "iAP2 State is available. Found deviceID: ", candidate);
            accepted = true;
        }
        constexpr uint8_t kWiredConnecting = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTING;
        if (technology == TECH_CARPLAY_WIRELESS &&
            (mKnownDeviceList->getSessionState(candidate, TECH_CARPLAY_WIRED) & kWiredConnecting) ==
                kWiredConnecting) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO,
                     "onReqGetDevId CP WL request but CP Wired connecting. apple known issue.");
            if (!accepted) {
                TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn,
                         "Apple workaround condition! Found deviceID: ", candidate);
                accepted = true;
            }
        }
        if (!accepted) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG,
                     "State is not available. continue! (state:", static_cast<unsigned>(state), ")");
            continue;
        }
        std::string knownMac;
        mKnownDeviceList->findMacBTWithDeviceId(candidate, knownMac);
        if (!macAddress.empty() && !knownMac.empty() && knownMac != macAddress) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "findMac != givenMac.");
            continue;
        }
        deviceId = candidate;
        return true;
    }
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Device ID Not Found");
    return false;
}

// ---- Bluetooth-disable guard ----

void QlmHandlerCoreEngine::setCallbackOnDisableBtTimeout_l()
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "");
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mDisableBtTimeoutCallback = [this] { clearCoreReqListOnDisableBt_l(); };
        mDisableBtTimeoutOwner = this;
    }
    setCallbackOnDisableBtGuardExpiry([] { return handleDisableBtGuardExpiry_l(); });
}

bool QlmHandlerCoreEngine::handleDisableBtGuardExpiry_l()
{
    std::function<void()> callback;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        callback = mDisableBtTimeoutCallback;
    }
    if (!callback) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn, "mDisableBtTimeoutCallback is nullptr!");
        return false;
    }
    callback();
    return true;
}

bool QlmHandlerCoreEngine::settleDisableBtRequest_l(const std::string& deviceId, const std::string& macAddress,
                                                    CLIENT_TYPE_e clientType)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_deviceId:", deviceId,
             ", _clientType:", static_cast<int>(clientType));
    if (!sendEventRequestDoneToCore(COREREQ_DISABLE_BT, VOSKRES_FAIL, macAddress, clientType)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "sendEventRequestDoneToCore() failed!");
    }
    bool changed = false;
    for (TECHNOLOGY_e technology : {TECH_HFP, TECH_A2DP_AVRCP}) {
        if (mKnownDeviceList->isTechnologyDisconnecting(deviceId, technology)) {
            mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, false);
            changed = true;
        }
    }
    return changed;
}

void QlmHandlerCoreEngine::clearCoreReqListOnDisableBt_l()
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "");
    // Every pending disable request is answered and settled, each for its own phone.
    std::list<std::string> deviceIds;
    mKnownDeviceList->getListOfDeviceId(deviceIds);
    bool found = false;
    bool changed = false;
    for (const std::string& deviceId : deviceIds) {
        if (mHdlrList.checkCoreReqListWithDevID(deviceId, true) != COREREQTYPE_DISABLE_BT) {
            continue;
        }
        std::string macAddress;
        mKnownDeviceList->findMacBTWithDeviceId(deviceId, macAddress);
        std::string entryDeviceId;
        CLIENT_TYPE_e clientType = CLIENT_APP;
        if (mHdlrList.checkCoreReqListWithMacAddr(entryDeviceId, clientType, macAddress) != COREREQTYPE_DISABLE_BT) {
            continue;
        }
        found = true;
        changed = settleDisableBtRequest_l(deviceId, macAddress, clientType) || changed;
    }
    // Entries of phones that left the known list meanwhile have nobody to settle.
    std::string leftover;
    if (mHdlrList.checkCoreReqListWithRequest(COREREQTYPE_DISABLE_BT, leftover)) {
        found = true;
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn,
                 "Disable request of an unknown device dropped. _deviceId:", leftover);
    }
    if (!found) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "checkCoreReqListWithRequest() failed!");
        return;
    }
    if (changed && !updateListAndNoticeToApp(DLIST_KNOWN, false)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
    }
}
