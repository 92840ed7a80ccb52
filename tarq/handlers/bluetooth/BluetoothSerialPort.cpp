// The serial-port (SPP) channels of wireless CarPlay and Android Auto: the port is recorded
// in the known device's record, and the channel starts or feeds the wireless capability check,
// wakes or feeds the waiting reconnector, starts a one-device reconnect or tells the Android
// Auto core that it is gone.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/bluetooth/BluetoothLog.h"
#include "tarq/handlers/bluetooth/QlmHandlerBluetooth.h"
#include "tarq/runtime/event/EventCore.h"

using namespace bt_log;

namespace {

// What the Android Auto core is told when the channel goes: connect condition and reason.
constexpr int kConditionSppDisconnected = 11;
constexpr int kReasonNotSupported = 6;

} // namespace

bool QlmHandlerBluetooth::onSerialPortStatusChange(std::string _macAddress, std::string _interfaceName,
                                                   UUID_TYPE_e _uuidType, CONNECTION_e _status)
{
    info(__func__, "_mac:", _macAddress, ", interfaceName:", _interfaceName, ", _uuid:", number(_uuidType),
         ", _status:", number(_status));
    TECHNOLOGY_e technology = TECH_MAX;
    if (!setTechnologyWithUuid_l(_uuidType, technology)) {
        error(__func__, "setTechnologyWithUuid_l() failed! Return!");
        return false;
    }
    std::string deviceId;
    if (!mKnownDeviceList->findDeviceWithMacBT(_macAddress, deviceId)) {
        error(__func__, "There is none of this mac! Return!");
        return false;
    }
    if (_uuidType == UUID_CP) {
        if (!updateOnUuidCarplay_l(deviceId)) {
            error(__func__, "updateOnUuidCarplay_l false.");
            return false;
        }
    } else {
        if (_interfaceName.empty()) {
            error(__func__, "_interfaceName is empty! Return!");
            return false;
        }
        std::string serialPort;
        if (!generateSerialPort_l(_interfaceName, _uuidType, serialPort)) {
            error(__func__, "generateSerialPort_l() failed! Return!");
            return false;
        }
        if (!mKnownDeviceList->updateSerialPort(deviceId, serialPort, _interfaceName, _uuidType)) {
            error(__func__, "updateSerialPort false!");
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
        debug(__func__, "No need to send event to core");
    }
    return storeList(__func__, DLIST_KNOWN, true);
}

void QlmHandlerBluetooth::onSppDisconnected_l(const std::string& deviceId, const std::string& interfaceName,
                                              const std::string& macAddress, TECHNOLOGY_e technology)
{
    debug(__func__, "Serial port is disconnected. DeviceID : ", deviceId);
    mKnownDeviceList->updateSessionState(deviceId, TECH_SPP, SESSION_STATE_CONNECTED, false);
    mKnownDeviceList->updateSessionState(deviceId, TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTED, false);
    if (technology != TECH_ANDROIDAUTO_WIRELESS) {
        return;
    }
    if (!mKnownDeviceList->setCheckCapabilityDoneOnWireless(deviceId, TECH_ANDROIDAUTO_WIRELESS, false)) {
        error(__func__, "setCheckCapabilityDoneOnWireless() failed!");
    }
    if (!mKnownDeviceList->setCheckCapabilityOnWirelessOngoing(deviceId, TECH_ANDROIDAUTO_WIRELESS, false)) {
        error(__func__, "setCheckCapabilityOnWirelessOngoing() failed!");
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
    debug(__func__, "Serial port is connected. DeviceID : ", deviceId);
    if (!mKnownDeviceList->updateSessionState(deviceId, TECH_SPP, SESSION_STATE_CONNECTED, true)) {
        error(__func__, "updateSessionState false.");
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
        warn(__func__, "AP'band is 2.4GHz only! AAWL is unavailable!", " Skip check capability!");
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
    if (!checkReconnectCondition(deviceId, reconnectTechnology, true, true)) {
        return true;
    }
    if (mKnownDeviceList->checkSkipPontiloOnFirstRound(deviceId) && checkCompleteReconnectOngoing()) {
        info(__func__, "checkSkipPontiloOnFirstRound is true, skip reconnect AAWL of this device");
        return true;
    }
    info(__func__, "SPP is connected. Try AAWL");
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
        debug(__func__, "case UUIDTYPE_CARPLAY:");
        _technology = TECH_CARPLAY_WIRELESS;
        break;
    case UUID_AA:
        debug(__func__, "case UUIDTYPE_ANDROIDAUTO:");
        _technology = TECH_ANDROIDAUTO_WIRELESS;
        break;
    case UUID_ML:
        debug(__func__, "case UUIDTYPE_MIRRORLINK:");
        _technology = TECH_MIRRORLINK_WIRELESS;
        break;
    default:
        error(__func__, "Unknown _uuidType!");
        return false;
    }
    info(__func__, "Extracted _target_technology:", text(_technology));
    return true;
}

bool QlmHandlerBluetooth::generateSerialPort_l(std::string _interfaceName, UUID_TYPE_e _uuidType,
                                               std::string& _serialPort)
{
    info(__func__, "_interfaceName:", _interfaceName, ", _uuidType:", number(_uuidType));
    if (_uuidType == UUID_CP) {
        _serialPort = _interfaceName + "/" + kUuidCarplay;
    } else if (_uuidType == UUID_AA) {
        _serialPort = _interfaceName + "/" + kUuidAndroidAuto;
    } else {
        error(__func__, "Unexpected _uuid! Return!");
        return false;
    }
    debug(__func__, "Generated _serialPort:", _serialPort);
    return true;
}

bool QlmHandlerBluetooth::updateOnUuidCarplay_l(std::string _deviceId)
{
    info(__func__, "_deviceId:", _deviceId);
    if (mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_SUPPORTED)) {
        debug(__func__, "updateOnUuidCarplay_l. SUPPORTED checked");
        return true;
    }
    if (!mKnownDeviceList->updateSessionState(_deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_SUPPORTED, true)) {
        error(__func__, "updateSessionState false!");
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
    info(__func__, "_deviceId:", _deviceId, ", _interfaceName:", _interfaceName, ", _macAddress:", _macAddress,
         ", _technology:", text(_technology), ", _responseRequired:", _responseRequired);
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
        warn(__func__, "mCbOnSetSppInfo is nullptr!");
        return false;
    }
    mCbOnSetSppInfo(_deviceId, _interfaceName, _macAddress, _technology, _responseRequired);
    mCbOnSetSppInfo = nullptr;
    return true;
}
