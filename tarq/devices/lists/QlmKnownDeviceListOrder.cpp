// Position and priority order of the known list: the front is the most preferred device.
#include <iterator>

#include "tarq/devices/lists/QlmKnownDeviceList.h"

using vosk::kErr;
using vosk::kWarn;

bool QlmKnownDeviceList::isConnectedAndLastConnected(const DEVICE& device) const
{
    constexpr uint8_t kMask = SESSION_STATE_CONNECTED | SESSION_STATE_LAST_CONNECTED;
    for (TECHNOLOGY_e technology : mUpdateCountTechArray) {
        if ((device.mSessionState[technology] & kMask) == kMask) {
            return true;
        }
    }
    return false;
}

bool QlmKnownDeviceList::isSessionConnected(const DEVICE& device) const
{
    for (TECHNOLOGY_e technology : mUpdateCountTechArray) {
        if (hasStateOn(device, technology, SESSION_STATE_CONNECTED)) {
            return true;
        }
    }
    return false;
}

void QlmKnownDeviceList::moveRecord(Iterator from, Iterator to)
{
    if (from == to || std::next(from) == to) {
        return;
    }
    mDevices.splice(to, mDevices, from);
}

bool QlmKnownDeviceList::getLastConnectedDevicePosition_l(std::string _deviceId, Iterator& _position)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_deviceId:", _deviceId);
    for (auto record = mDevices.rbegin(); record != mDevices.rend(); ++record) {
        if (!isConnectedAndLastConnected(*record)) {
            continue;
        }
        const std::string foundId = getAttributeText(*record, ATTR_UNIQUE_ID);
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Connected Device Found.", " foundConnectedDeviceId:", foundId);
        if (foundId != _deviceId) {
            // base() of a reverse iterator is the place directly behind its record.
            _position = record.base();
            return true;
        }
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "foundDeviceId == TargetId");
        if (checkConnectedDeviceCount_l() == 1) {
            TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "TargetId Device is only device connected");
            _position = mDevices.begin();
            return true;
        }
    }
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Connected Device Not Found");
    _position = mDevices.begin();
    return false;
}

bool QlmKnownDeviceList::setPositionBehindConnected(std::string _deviceId)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_deviceId:", _deviceId);
    if (!mUtil.getReorderMode()) {
        TARQ_LOG(mLog.context(), DLT_LOG_WARN, kWarn, "mUtil.getReorderMode() is false! Return!");
        return false;
    }
    Iterator device;
    if (!findDevice(_deviceId, device)) {
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, _deviceId, " Device Not Found.");
        return false;
    }
    Iterator position;
    if (getLastConnectedDevicePosition_l(_deviceId, position)) {
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Connected device position found.");
        moveRecord(device, position);
    } else {
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Connected device position Not found.");
    }
    logDeviceList();
    return true;
}

bool QlmKnownDeviceList::setPositionOnDevice(std::string _deviceIdToMove, std::string _destDeviceId)
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "_deviceIdToMove:", _deviceIdToMove, ", _destDeviceId:", _destDeviceId);
    if (!mUtil.getReorderMode()) {
        TARQ_LOG(mLog.context(), DLT_LOG_WARN, kWarn, "mUtil.getReorderMode() is false! Return!");
        return false;
    }
    Iterator destination;
    if (!findDevice(_destDeviceId, destination)) {
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, _destDeviceId, " Device Not Found.");
        return false;
    }
    Iterator device;
    if (!findDevice(_deviceIdToMove, device)) {
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, _deviceIdToMove, " Device Not Found.");
        return false;
    }
    moveRecord(device, destination);
    return true;
}

bool QlmKnownDeviceList::isSrcUpperThanDest(std::string _srcId, std::string _destId)
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "_srcId:", _srcId, ", _destId:", _destId);
    for (const DEVICE& device : mDevices) {
        const std::string deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
        if (deviceId == _destId) {
            TARQ_LOG(mLog.context(), DLT_LOG_INFO, "destId found first");
            return false;
        }
        if (deviceId == _srcId) {
            TARQ_LOG(mLog.context(), DLT_LOG_INFO, "srcId found first");
            return true;
        }
    }
    TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "Both of deviceId was not found!");
    return false;
}

VOSK_RESULT_e QlmKnownDeviceList::setPriority(std::string _deviceId, DEV_PRIORITY_Type _type)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _type:", static_cast<unsigned int>(_type));
    if (!mUtil.getReorderMode()) {
        TARQ_LOG(mLog.context(), DLT_LOG_WARN, kWarn, "mUtil.getReorderMode() is false! Return!");
        return VOSKRES_FAIL;
    }
    if (_type == DEV_PRIORITY_LOWEST) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "This was not implented yet.");
        return VOSKRES_FAIL;
    }
    if (_type != DEV_PRIORITY_HIGHEST) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "Unknown type. type:", static_cast<unsigned int>(_type));
        return VOSKRES_FAIL;
    }
    Iterator device;
    if (!findDevice(_deviceId, device)) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "findDevice(_deviceId) failed!");
        return VOSKRES_FAIL;
    }
    if (device == mDevices.begin()) {
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Already in highest order. return ~");
    } else {
        moveRecord(device, mDevices.begin());
    }
    return VOSKRES_SUCCESS;
}

bool QlmKnownDeviceList::isNoneConnectedLocatedBeforeConnected(std::string _deviceId)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_deviceId:", _deviceId);
    Iterator device;
    if (!findDevice(_deviceId, device)) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "findDevice false.");
        return false;
    }
    if (isSessionConnected(*device)) {
        return false;
    }
    for (Iterator behind = std::next(device); behind != mDevices.end(); ++behind) {
        if (isSessionConnected(*behind)) {
            TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_deviceId(", _deviceId, ")",
                     " : non-connected but located before connected!",
                     " foundConnectedDeviceId:", getAttributeText(*behind, ATTR_UNIQUE_ID));
            return true;
        }
    }
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_deviceId(", _deviceId, ")",
             " : non-connected and located after connected.");
    return false;
}

bool QlmKnownDeviceList::getLastDeviceId(std::string& _deviceId)
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO);
    if (mDevices.empty()) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "List Empty.");
        return false;
    }
    for (auto record = mDevices.rbegin(); record != mDevices.rend(); ++record) {
        const std::string deviceId = getAttributeText(*record, ATTR_UNIQUE_ID);
        if (!deviceId.empty()) {
            TARQ_LOG(mLog.context(), DLT_LOG_INFO, "LastDeviceId : ", deviceId);
            _deviceId = deviceId;
            return true;
        }
    }
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "Last Device Id  Not Found");
    return false;
}

bool QlmKnownDeviceList::getA2DPLastConnectedDeviceID(std::string& _deviceId)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    std::list<std::string> marked;
    if (!getListOfTechStatusOn(TECH_A2DP_AVRCP, SESSION_STATE_LAST_CONNECTED, marked)) {
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "getListOfTechStatusOn() Not Found any A2DP last_connected device");
        return false;
    }
    if (marked.size() > 1) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "A2DP last_connected device is more than one!!");
        return false;
    }
    _deviceId = marked.front();
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Found Device ID : ", _deviceId);
    return true;
}
