// The serial-port (SPP) channels of wireless CarPlay and Android Auto: the port is recorded
// in the known device's record, and the channel starts or feeds the wireless capability check,
// wakes or feeds the waiting reconnector, starts a one-device reconnect or tells the Android
// Auto core that it is gone.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/bluetooth/BluetoothLog.h"
#include "tarq/handlers/bluetooth/QlmHandlerBluetooth.h"
#include "tarq/runtime/event/EventCore.h"

using namespace bt_log;
using vosk::kErr;
using vosk::kWarn;

namespace {

// What the Android Auto core is told when the channel goes: connect condition and reason.
constexpr int kConditionSppDisconnected = 11;
constexpr int kReasonNotSupported = 6;

} // namespace

bool QlmHandlerBluetooth::onSerialPortStatusChange(std::string _macAddress, std::string _interfaceName,
                                                   UUID_TYPE_e _uuidType, CONNECTION_e _status)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "_mac:", _macAddress, ", interfaceName:", _interfaceName,
             ", _uuid:", number(_uuidType), ", _status:", number(_status));
    TECHNOLOGY_e technology = TECH_MAX;
    if (!setTechnologyWithUuid_l(_uuidType, technology)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "setTechnologyWithUuid_l() failed! Return!");
        return false;
    }
    std::string deviceId;
    if (!mKnownDeviceList->findDeviceWithMacBT(_macAddress, deviceId)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "There is none of this mac! Return!");
        return false;
    }
    if (_uuidType == UUID_CP) {
        if (!updateOnUuidCarplay_l(deviceId)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "updateOnUuidCarplay_l false.");
            return false;
        }
    } else {
        if (_interfaceName.empty()) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "_interfaceName is empty! Return!");
            return false;
        }
        std::string serialPort;
        if (!generateSerialPort_l(_interfaceName, _uuidType, serialPort)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "generateSerialPort_l() failed! Return!");
            return false;
        }
        if (!mKnownDeviceList->updateSerialPort(deviceId, serialPort, _interfaceName, _uuidType)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "updateSerialPort false!");
            return false;
        }
    }
    if (_status == CONNECTION_CONNECTED) {
        if (!onSppConnected_l(deviceId, _interfaceName, _macAddress, technology)) {
            return false;
        }
    } else if (_status == CONNECTION_DISCONNECTED) {
        onSppDisconnected_l(deviceId, _interfaceName, _macAddress, technology);
    } else {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "No need to send event to core");
    }
    return storeList(__func__, DLIST_KNOWN, true);
}

void QlmHandlerBluetooth::onSppDisconnected_l(const std::string& deviceId, const std::string& interfaceName,
                                              const std::string& macAddress, TECHNOLOGY_e technology)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "Serial port is disconnected. DeviceID : ", deviceId);
    mKnownDeviceList->updateSessionState(deviceId, TECH_SPP, SESSION_STATE_CONNECTED, false);
    mKnownDeviceList->updateSessionState(deviceId, TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTED, false);
    if (technology != TECH_ANDROIDAUTO_WIRELESS) {
        return;
    }
    if (!mKnownDeviceList->setCheckCapabilityDoneOnWireless(deviceId, TECH_ANDROIDAUTO_WIRELESS, false)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "setCheckCapabilityDoneOnWireless() failed!");
    }
    if (!mKnownDeviceList->setCheckCapabilityOnWirelessOngoing(deviceId, TECH_ANDROIDAUTO_WIRELESS, false)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "setCheckCapabilityOnWirelessOngoing() failed!");
    }
    // Built here rather than by the base so that it names the Android Auto core as its target.
    mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR,
                             std::make_unique<EventActionToCoreWireless>(
                                 TECH_SPP, VOSK_REQ_SESSION_DISCONNECT, deviceId, interfaceName, macAddress,
                                 kConditionSppDisconnected, kReasonNotSupported, CLIENT_CORE_ANDROIDAUTO),
                             false);
}

bool QlmHandlerBluetooth::onSppConnected_l(const std::string& deviceId, const std::string& interfaceName,
                                           const std::string& macAddress, TECHNOLOGY_e technology)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "Serial port is connected. DeviceID : ", deviceId);
    if (!mKnownDeviceList->updateSessionState(deviceId, TECH_SPP, SESSION_STATE_CONNECTED, true)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "updateSessionState false.");
        return false;
    }
    if (technology != TECH_ANDROIDAUTO_WIRELESS) {
        return true;
    }
    bool responseRequired = mHdlrList.checkAppReqListOnAAWL(deviceId, true);
    if (responseRequired) {
        if (mHdlrList.checkAppReqListBT(macAddress, APPREQ_DISCONN_RECOVERY)) {
            responseRequired = false;
        } else {
            handleTimer_l(deviceId, TECH_SPP);
        }
    }
    if (mUtil.getWifiAPBandType() == static_cast<WIFI_MODE_TYPE_e>(1)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_WARN, kWarn, "AP'band is 2.4GHz only! AAWL is unavailable!",
                 " Skip check capability!");
        return true;
    }
    bool handedOver = false;
    bool capable = true;
    if (!mKnownDeviceList->isCheckCapabilityDoneOnWireless(deviceId, TECH_ANDROIDAUTO_WIRELESS)) {
        handedOver = checkNeedToWaitWLanBootedInReconnectMode_l(deviceId, interfaceName, macAddress,
                                                                TECH_ANDROIDAUTO_WIRELESS, responseRequired);
        capable = handedOver ? false
                             : sendCheckWirelessCapabilityToCore(deviceId, interfaceName, macAddress,
                                                                 TECH_ANDROIDAUTO_WIRELESS, responseRequired);
    }
    if (checkSameWithOngoingReconnectItem(deviceId, TECH_ANDROIDAUTO_WIRELESS, RECTYPE_MAX)) {
        fireOnce(mCbOnWakeSPPWait);
        if (!capable && !handedOver) {
            // No capability answer will come: the reconnector must not wait for one.
            wakeUpCheckCapaWait();
        }
        return true;
    }
    if (!capable || mHdlrList.checkAppReqListOnAAWL(deviceId, true)) {
        return true;
    }
    TECHNOLOGY_e reconnectTechnology = technology;
    if (!checkReconnectCondition(deviceId, reconnectTechnology)) {
        return true;
    }
    if (mKnownDeviceList->checkSkipPontiloOnFirstRound(deviceId) && checkCompleteReconnectOngoing()) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO,
                 "checkSkipPontiloOnFirstRound is true, skip reconnect AAWL of this device");
        return true;
    }
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "SPP is connected. Try AAWL");
    QlmReconnectInfo reconnect;
    reconnect.mAction = RECACT_START_ONE_BY_SPP;
    reconnect.mType = RECTYPE_ONCE;
    reconnect.mItCount = 0;
    reconnect.mLastPosition = 0;
    reconnect.mPresetDeviceId = deviceId;
    reconnect.mDeviceId = deviceId;
    reconnect.mPresetTechnology = TECH_ANDROIDAUTO_WIRELESS;
    reconnect.mTechnology = TECH_ANDROIDAUTO_WIRELESS;
    reconnect.mTechnologyMinor = TECH_MAX;
    reconnect.mFromBtTurnOn = false;
    reconnect.mForcedFinish = false;
    reconnect.mMeetStopCondition = false;
    reconnect.mResult = false;
    reconnect.mSuspended = false;
    reconnect.mAllowCarplayOnMaxSlot = false;
    postToPolicy(reconnect);
    return true;
}

bool QlmHandlerBluetooth::setTechnologyWithUuid_l(UUID_TYPE_e _uuidType, TECHNOLOGY_e& _technology)
{
    switch (_uuidType) {
    case UUID_CP:
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "case UUIDTYPE_CARPLAY:");
        _technology = TECH_CARPLAY_WIRELESS;
        break;
    case UUID_AA:
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "case UUIDTYPE_ANDROIDAUTO:");
        _technology = TECH_ANDROIDAUTO_WIRELESS;
        break;
    case UUID_ML:
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "case UUIDTYPE_MIRRORLINK:");
        _technology = TECH_MIRRORLINK_WIRELESS;
        break;
    default:
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "Unknown _uuidType!");
        return false;
    }
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "Extracted _target_technology:", text(_technology));
    return true;
}

bool QlmHandlerBluetooth::generateSerialPort_l(std::string _interfaceName, UUID_TYPE_e _uuidType,
                                               std::string& _serialPort)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "_interfaceName:", _interfaceName, ", _uuidType:", number(_uuidType));
    if (_uuidType == UUID_CP) {
        _serialPort = _interfaceName + "/" + kUuidCarplay;
    } else if (_uuidType == UUID_AA) {
        _serialPort = _interfaceName + "/" + kUuidAndroidAuto;
    } else {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "Unexpected _uuid! Return!");
        return false;
    }
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "Generated _serialPort:", _serialPort);
    return true;
}

bool QlmHandlerBluetooth::updateOnUuidCarplay_l(std::string _deviceId)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "_deviceId:", _deviceId);
    if (mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_SUPPORTED)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "updateOnUuidCarplay_l. SUPPORTED checked");
        return true;
    }
    if (!mKnownDeviceList->updateSessionState(_deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_SUPPORTED, true)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "updateSessionState false!");
        return false;
    }
    return storeList(__func__, DLIST_KNOWN, true);
}

bool QlmHandlerBluetooth::checkNeedToWaitWLanBootedInReconnectMode_l(std::string _deviceId,
                                                                     std::string _interfaceName,
                                                                     std::string _macAddress,
                                                                     TECHNOLOGY_e _technology,
                                                                     bool _responseRequired)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _interfaceName:", _interfaceName,
             ", _macAddress:", _macAddress, ", _technology:", text(_technology),
             ", _responseRequired:", _responseRequired);
    std::function<bool()> isWLanBootedUp;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        isWLanBootedUp = mFuncIsWLanBootedUp;
    }
    if (!isWLanBootedUp || isWLanBootedUp()) {
        return false;
    }
    if (!checkSameWithOngoingReconnectItem(_deviceId, _technology, RECTYPE_MAX)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mCbOnSetSppInfo) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_WARN, kWarn, "mCbOnSetSppInfo is nullptr!");
        return false;
    }
    mCbOnSetSppInfo(_deviceId, _interfaceName, _macAddress, _technology, _responseRequired);
    mCbOnSetSppInfo = nullptr;
    return true;
}
