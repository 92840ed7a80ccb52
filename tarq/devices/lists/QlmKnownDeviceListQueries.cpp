// Questions about the sessions that the known devices hold, and the first-round skip flag of
// the reconnect manager. Every walk examines the records from the front; a record that a walk
// cannot judge is passed over, never the end of the walk.
#include "tarq/devices/DeviceListText.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/util/QlmUtil.h"

using vosk::kErr;
using vosk::kWarn;

bool QlmKnownDeviceList::isPontiloInActiveSession_l(const DEVICE& device)
{
    const char* operation = "checkPontiloInActiveSession";
    unsigned int count = 0;
    for (TECHNOLOGY_e technology : mPontiloTechArray) {
        if (hasStateOn(device, technology, SESSION_STATE_CONNECTED)) {
            TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation,
                        "Technology in active session : ", getTechnologyName(technology));
            ++count;
        }
    }
    TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation, "Count of Pontilo technology in active session : ", count);
    return count > 0;
}

bool QlmKnownDeviceList::isBTConnected_l(const DEVICE& device)
{
    const char* operation = "checkDeviceBTConnected";
    unsigned int count = 0;
    for (TECHNOLOGY_e technology : kDeviceTechnologies) {
        if (!hasStateOn(device, technology, SESSION_STATE_CONNECTED)) {
            continue;
        }
        if (technology == TECH_HFP || technology == TECH_A2DP_AVRCP) {
            TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation,
                        "BT connected. Technology:", getTechnologyName(technology));
            ++count;
        } else {
            TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation,
                        "Not-BT connected! Technology:", getTechnologyName(technology));
        }
    }
    if (count == 0) {
        TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation, "Connected BT Technology Not Found");
    }
    return count > 0;
}

bool QlmKnownDeviceList::isIAP2WlOnlyConnected_l(const DEVICE& device)
{
    const char* operation = "isIAP2WlOnlyConnected";
    if (hasStateOn(device, TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTED) &&
        !hasStateOn(device, TECH_HFP, SESSION_STATE_CONNECTED) &&
        !hasStateOn(device, TECH_A2DP_AVRCP, SESSION_STATE_CONNECTED)) {
        TARQ_LOG_AS(mLog.context(), DLT_LOG_INFO, operation, "Yes. iAP2.WL connected alone.");
        return true;
    }
    TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation, "No. Not meet the condition");
    return false;
}

bool QlmKnownDeviceList::isRecordPosition(const char* operation, Iterator position)
{
    // The end of the list names no record; reading through it would be undefined.
    if (position == mDevices.end()) {
        TARQ_LOG_AS(mLog.context(), DLT_LOG_ERROR, operation, kErr, "The position is the end of the list! Return!");
        return false;
    }
    return true;
}

bool QlmKnownDeviceList::checkPontiloSessionConnectedAlready()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    for (const DEVICE& device : mDevices) {
        if (getAttributeText(device, ATTR_UNIQUE_ID).empty()) {
            TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "This device is unavailable");
            continue;
        }
        for (TECHNOLOGY_e technology : mPontiloTechArray) {
            if (hasStateOn(device, technology, SESSION_STATE_CONNECTED)) {
                TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Pontilo technology is connected already. Return ~");
                return true;
            }
        }
    }
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "None of Pontilo session connected");
    return false;
}

bool QlmKnownDeviceList::checkPontiloSessionDisconnecting()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    for (const DEVICE& device : mDevices) {
        for (TECHNOLOGY_e technology : mPontiloTechArray) {
            if (hasStateOn(device, technology, SESSION_STATE_DISCONNECTING)) {
                TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Pontilo technology is disconnecting. Return ~");
                return true;
            }
        }
        if (hasStateOn(device, TECH_IAP2_WIRED, SESSION_STATE_DISCONNECTING)) {
            TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "TECH_IAP2_WIRED is disconnecting. Return ~");
            return true;
        }
    }
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "None of Pontilo and iAP2.Wired session disconnecting");
    return false;
}

bool QlmKnownDeviceList::checkA2DPConnected()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    for (const DEVICE& device : mDevices) {
        if (hasStateOn(device, TECH_A2DP_AVRCP, SESSION_STATE_CONNECTED)) {
            TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "A2DP device is connected already.");
            return true;
        }
    }
    return false;
}

bool QlmKnownDeviceList::checkBTConnected()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    unsigned int count = 0;
    for (const DEVICE& device : mDevices) {
        const std::string deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
        if (deviceId.empty()) {
            TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Device NOT Found.");
            continue;
        }
        TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, "checkDeviceBTConnected", "_deviceId:", deviceId);
        if (isBTConnected_l(device)) {
            ++count;
        }
    }
    if (count == 0) {
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Connected BT Not found");
        return false;
    }
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Connected BT found :", count);
    return true;
}

bool QlmKnownDeviceList::checkDeviceBTConnected(std::string _deviceId)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_deviceId:", _deviceId);
    Iterator device;
    if (!findDevice(_deviceId, device)) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "findDevice() failed! Return!");
        return false;
    }
    return isBTConnected_l(*device);
}

bool QlmKnownDeviceList::isA2DPOnlyConnected(std::string _deviceId)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_deviceId:", _deviceId);
    Iterator device;
    if (!findDevice(_deviceId, device)) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "findDevice false.");
        return false;
    }
    if (!hasStateOn(*device, TECH_A2DP_AVRCP, SESSION_STATE_CONNECTED) ||
        hasStateOn(*device, TECH_HFP, SESSION_STATE_CONNECTED)) {
        return false;
    }
    for (TECHNOLOGY_e technology : mPontiloTechArray) {
        if (hasStateOn(*device, technology, SESSION_STATE_CONNECTED)) {
            return false;
        }
    }
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "isA2DPOnlyConnected true");
    return true;
}

bool QlmKnownDeviceList::isIAP2WlOnlyConnected(std::string _deviceId)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_deviceId:", _deviceId);
    Iterator device;
    if (!findDevice(_deviceId, device)) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "findDevice() false.");
        return false;
    }
    return isIAP2WlOnlyConnected_l(*device);
}

bool QlmKnownDeviceList::checkPontiloInActiveSession(Iterator _position)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "iter");
    if (!isRecordPosition(__func__, _position)) {
        return false;
    }
    return isPontiloInActiveSession_l(*_position);
}

bool QlmKnownDeviceList::checkPontiloInActiveSession(std::string _deviceId)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "devID=", _deviceId);
    Iterator device;
    if (!findDevice(_deviceId, device)) {
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "findDevice(it) failed! Return!");
        return false;
    }
    return checkPontiloInActiveSession(device);
}

int QlmKnownDeviceList::checkPontiloIsLastConnectedAndSupported(std::string _deviceId, TECHNOLOGY_e& _technology)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    Iterator device;
    if (!findDevice(_deviceId, device)) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "findDevice() failed! Return!");
        return 0;
    }
    constexpr uint8_t kMask = SESSION_STATE_LAST_CONNECTED | SESSION_STATE_SUPPORTED;
    int count = 0;
    for (TECHNOLOGY_e technology : mPontiloTechArray) {
        if ((device->mSessionState[technology] & kMask) == kMask) {
            TARQ_LOG(mLog.context(), DLT_LOG_INFO,
                     "Technology in last_connected & supported : ", getTechnologyName(technology));
            _technology = technology;
            ++count;
        }
    }
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Count of technology in last_connected : ", count);
    return count;
}

bool QlmKnownDeviceList::checkDeviceSessionConnected(Iterator _position)
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO);
    if (!isRecordPosition(__func__, _position)) {
        return false;
    }
    unsigned int count = 0;
    for (TECHNOLOGY_e technology : kDeviceTechnologies) {
        if (hasStateOn(*_position, technology, SESSION_STATE_CONNECTED)) {
            ++count;
        }
    }
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "connected_tech_cnt : ", count);
    return count > 0;
}

bool QlmKnownDeviceList::checkDeviceSessionConnectedWithID(std::string _deviceId)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_deviceId:", _deviceId);
    Iterator device;
    if (!findDevice(_deviceId, device)) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "Device NOT Found. _deviceId: ", _deviceId);
        return false;
    }
    unsigned int count = 0;
    for (TECHNOLOGY_e technology : mUpdateCountTechArray) {
        if (hasStateOn(*device, technology, SESSION_STATE_CONNECTED)) {
            ++count;
        }
    }
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "connected_tech_cnt : ", count);
    return count > 0;
}

bool QlmKnownDeviceList::checkLastConnectedTechnologyInBT(Iterator _position, TECHNOLOGY_e& _technology)
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO);
    if (!isRecordPosition(__func__, _position)) {
        return false;
    }
    for (TECHNOLOGY_e technology : mBtTechArray) {
        if (hasStateOn(*_position, technology, SESSION_STATE_LAST_CONNECTED)) {
            TARQ_LOG(mLog.context(), DLT_LOG_INFO,
                     "last_connected technology in BT: ", static_cast<unsigned int>(technology));
            _technology = technology;
            return true;
        }
    }
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "last_connected technology was not found!");
    return false;
}

bool QlmKnownDeviceList::getInfoForPontiloOnConnected(TECHNOLOGY_e& _technology, std::string& _deviceId)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    return getInfoForPontiloOnState(SESSION_STATE_CONNECTED, _deviceId, _technology);
}

bool QlmKnownDeviceList::getInfoForPontiloOnGoing(TECHNOLOGY_e& _technology, std::string& _deviceId)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    return getInfoForPontiloOnState(SESSION_STATE_CONNECTING | SESSION_STATE_CONNECTED, _deviceId, _technology);
}

bool QlmKnownDeviceList::getConnectingTechnologyDevID(TECHNOLOGY_e _technology, std::string& _deviceId)
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "_technology:", technologyText(_technology));
    if (!isTechnologyIndex(_technology)) {
        return false;
    }
    for (const DEVICE& device : mDevices) {
        if (hasStateOn(device, _technology, SESSION_STATE_CONNECTING)) {
            _deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
            TARQ_LOG(mLog.context(), DLT_LOG_INFO, "Found Device ID : ", _deviceId);
            return true;
        }
    }
    return false;
}

bool QlmKnownDeviceList::getDevicesOnTechnologyCondition(std::list<std::string>& _deviceList, TECHNOLOGY_e _technology,
                                                         uint8_t _state, bool _mode)
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "_technology:", technologyText(_technology),
             ", _state:", static_cast<unsigned int>(_state), ", _mode:", _mode);
    if (!isTechnologyIndex(_technology)) {
        _deviceList.clear();
        return false;
    }
    return extractDeviceIds_l(__func__, _deviceList, [this, _technology, _state, _mode](const DEVICE& device) {
        if (hasStateOn(device, _technology, _state) != _mode) {
            return false;
        }
        TARQ_LOG_AS(mLog.context(), DLT_LOG_INFO, "getDevicesOnTechnologyCondition",
                    "Found. deviceId:", getAttributeText(device, ATTR_UNIQUE_ID));
        return true;
    });
}

bool QlmKnownDeviceList::getDevicesOnIAP2WlOnlyConnected(std::list<std::string>& _deviceList)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    return extractDeviceIds_l(__func__, _deviceList, [this](const DEVICE& device) {
        TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, "isIAP2WlOnlyConnected",
                    "_deviceId:", getAttributeText(device, ATTR_UNIQUE_ID));
        return isIAP2WlOnlyConnected_l(device);
    });
}

bool QlmKnownDeviceList::checkSkipPontiloOnFirstRound(const std::string& _deviceId)
{
    std::lock_guard<std::mutex> guard(mMutex);
    Iterator device;
    if (!findDevice(_deviceId, device)) {
        TARQ_LOG(mLog.context(), DLT_LOG_WARN, kWarn, "findDevice() failed! Return!");
        return false;
    }
    const bool skip = device->mSkipPontiloOnFirstRound != 0;
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_deviceId: ", _deviceId, ", mSkipPontiloOnFirstRound: ", skip);
    return skip;
}

bool QlmKnownDeviceList::setSkipPontiloOnFirstRound(bool _isFirstRoundFinishOnReconnect)
{
    if (!_isFirstRoundFinishOnReconnect) {
        // The policy-manager thread, which holds the list mutex for its whole event.
        std::lock_guard<std::mutex> guard(mMutex);
        return setSkipPontiloOnFirstRound_l(false);
    }
    // The reconnect manager's thread: a writer of the list like any other.
    std::lock_guard<std::mutex> listGuard(QlmUtil::mMutexForKnownDeviceList);
    std::lock_guard<std::mutex> guard(mMutex);
    return setSkipPontiloOnFirstRound_l(true);
}

bool QlmKnownDeviceList::setSkipPontiloOnFirstRound_l(bool _isFirstRoundFinishOnReconnect)
{
    const char* operation = "setSkipPontiloOnFirstRound";
    TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation,
                "_isFirstRoundFinishOnReconnect = ", _isFirstRoundFinishOnReconnect);
    if (mDevices.empty()) {
        return false;
    }
    if (mDevices.size() == 1) {
        if (mDevices.front().mSkipPontiloOnFirstRound == 0) {
            return false;
        }
        return resetSkipFlagsAndStore_l(operation, "List contains one device. Reset flag of this device");
    }
    if (!mUtil.getReorderMode()) {
        TARQ_LOG_AS(mLog.context(), DLT_LOG_WARN, operation, kWarn, "mUtil.getReorderMode() is false! Return!");
        return false;
    }
    if (_isFirstRoundFinishOnReconnect && !checkPontiloSessionConnectedAlready()) {
        return resetSkipFlagsAndStore_l(
            operation, "First round reconnect finished and Pontilo connected. Reset flags of the whole list.");
    }
    Iterator first = mDevices.begin();
    if (checkPontiloInActiveSession(first)) {
        return resetSkipFlagsAndStore_l(operation, "First device is Pontilo connected. Reset flags of the whole list.");
    }
    if (checkPontiloInActiveSession(std::next(first))) {
        TARQ_LOG_AS(mLog.context(), DLT_LOG_INFO, operation,
                    "1st device not PNT connected and 2nd device is PNT connected. Reset flags of the whole list.");
        resetSkipPontiloOnFirstRound();
        TARQ_LOG_AS(mLog.context(), DLT_LOG_INFO, operation,
                    "Setting skipPontiloOnFirstRound to TRUE for device: ", getAttributeText(*first, ATTR_UNIQUE_ID));
        first->mSkipPontiloOnFirstRound = 1;
        return updateList(true);
    }
    return false;
}

bool QlmKnownDeviceList::resetSkipFlagsAndStore_l(const char* operation, const char* reason)
{
    TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation, reason);
    resetSkipPontiloOnFirstRound();
    return updateList(true);
}

void QlmKnownDeviceList::resetSkipPontiloOnFirstRound()
{
    for (DEVICE& device : mDevices) {
        device.mSkipPontiloOnFirstRound = 0;
    }
}
