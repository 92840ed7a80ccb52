// Position and priority order of the known list: the front is the most preferred device.
#include <iterator>

#include "tarq/devices/lists/QlmKnownDeviceList.h"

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
    mLog.info(__func__, "_deviceId:", _deviceId);
    for (auto record = mDevices.rbegin(); record != mDevices.rend(); ++record) {
        if (!isConnectedAndLastConnected(*record)) {
            continue;
        }
        const std::string foundId = getAttributeText(*record, ATTR_UNIQUE_ID);
        mLog.info(__func__, "Connected Device Found.", " foundConnectedDeviceId:", foundId);
        if (foundId != _deviceId) {
            // base() of a reverse iterator is the place directly behind its record.
            _position = record.base();
            return true;
        }
        mLog.info(__func__, "foundDeviceId == TargetId");
        if (checkConnectedDeviceCount_l() == 1) {
            mLog.info(__func__, "TargetId Device is only device connected");
            _position = mDevices.begin();
            return true;
        }
    }
    mLog.info(__func__, "Connected Device Not Found");
    _position = mDevices.begin();
    return false;
}

bool QlmKnownDeviceList::setPositionBehindConnected(std::string _deviceId)
{
    mLog.debug(__func__, "_deviceId:", _deviceId);
    if (!mUtil.getReorderMode()) {
        mLog.warn(__func__, "mUtil.getReorderMode() is false! Return!");
        return false;
    }
    Iterator device;
    if (!findDevice(_deviceId, device)) {
        mLog.debug(__func__, _deviceId, " Device Not Found.");
        return false;
    }
    Iterator position;
    if (getLastConnectedDevicePosition_l(_deviceId, position)) {
        mLog.info(__func__, "Connected device position found.");
        moveRecord(device, position);
    } else {
        mLog.info(__func__, "Connected device position Not found.");
    }
    logDeviceList();
    return true;
}

bool QlmKnownDeviceList::setPositionOnDevice(std::string _deviceIdToMove, std::string _destDeviceId)
{
    mLog.info(__func__, "_deviceIdToMove:", _deviceIdToMove, ", _destDeviceId:", _destDeviceId);
    if (!mUtil.getReorderMode()) {
        mLog.warn(__func__, "mUtil.getReorderMode() is false! Return!");
        return false;
    }
    Iterator destination;
    if (!findDevice(_destDeviceId, destination)) {
        mLog.debug(__func__, _destDeviceId, " Device Not Found.");
        return false;
    }
    Iterator device;
    if (!findDevice(_deviceIdToMove, device)) {
        mLog.debug(__func__, _deviceIdToMove, " Device Not Found.");
        return false;
    }
    moveRecord(device, destination);
    return true;
}

bool QlmKnownDeviceList::isSrcUpperThanDest(std::string _srcId, std::string _destId)
{
    mLog.info(__func__, "_srcId:", _srcId, ", _destId:", _destId);
    for (const DEVICE& device : mDevices) {
        const std::string deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
        if (deviceId == _destId) {
            mLog.info(__func__, "destId found first");
            return false;
        }
        if (deviceId == _srcId) {
            mLog.info(__func__, "srcId found first");
            return true;
        }
    }
    mLog.error(__func__, "Both of deviceId was not found!");
    return false;
}

VOSK_RESULT_e QlmKnownDeviceList::setPriority(std::string _deviceId, DEV_PRIORITY_Type _type)
{
    mLog.info(__func__, "_deviceId:", _deviceId, ", _type:", static_cast<unsigned int>(_type));
    if (!mUtil.getReorderMode()) {
        mLog.warn(__func__, "mUtil.getReorderMode() is false! Return!");
        return VOSKRES_FAIL;
    }
    if (_type == DEV_PRIORITY_LOWEST) {
        mLog.error(__func__, "This was not implented yet.");
        return VOSKRES_FAIL;
    }
    if (_type != DEV_PRIORITY_HIGHEST) {
        mLog.error(__func__, "Unknown type. type:", static_cast<unsigned int>(_type));
        return VOSKRES_FAIL;
    }
    Iterator device;
    if (!findDevice(_deviceId, device)) {
        mLog.error(__func__, "findDevice(_deviceId) failed!");
        return VOSKRES_FAIL;
    }
    if (device == mDevices.begin()) {
        mLog.info(__func__, "Already in highest order. return ~");
    } else {
        moveRecord(device, mDevices.begin());
    }
    return VOSKRES_SUCCESS;
}

bool QlmKnownDeviceList::isNoneConnectedLocatedBeforeConnected(std::string _deviceId)
{
    mLog.debug(__func__, "_deviceId:", _deviceId);
    Iterator device;
    if (!findDevice(_deviceId, device)) {
        mLog.error(__func__, "findDevice false.");
        return false;
    }
    if (isSessionConnected(*device)) {
        return false;
    }
    for (Iterator behind = std::next(device); behind != mDevices.end(); ++behind) {
        if (isSessionConnected(*behind)) {
            mLog.warn(__func__, "_deviceId(", _deviceId, ")", " : non-connected but located before connected!",
                      " foundConnectedDeviceId:", getAttributeText(*behind, ATTR_UNIQUE_ID));
            return true;
        }
    }
    mLog.debug(__func__, "_deviceId(", _deviceId, ")", " : non-connected and located after connected.");
    return false;
}

bool QlmKnownDeviceList::getLastDeviceId(std::string& _deviceId)
{
    mLog.info(__func__);
    if (mDevices.empty()) {
        mLog.error(__func__, "List Empty.");
        return false;
    }
    for (auto record = mDevices.rbegin(); record != mDevices.rend(); ++record) {
        const std::string deviceId = getAttributeText(*record, ATTR_UNIQUE_ID);
        if (!deviceId.empty()) {
            mLog.info(__func__, "LastDeviceId : ", deviceId);
            _deviceId = deviceId;
            return true;
        }
    }
    mLog.info(__func__, "Last Device Id  Not Found");
    return false;
}

bool QlmKnownDeviceList::getA2DPLastConnectedDeviceID(std::string& _deviceId)
{
    mLog.info(__func__);
    std::list<std::string> marked;
    if (!getListOfTechStatusOn(TECH_A2DP_AVRCP, SESSION_STATE_LAST_CONNECTED, marked)) {
        mLog.info(__func__, "getListOfTechStatusOn() Not Found any A2DP last_connected device");
        return false;
    }
    if (marked.size() > 1) {
        mLog.error(__func__, "A2DP last_connected device is more than one!!");
        return false;
    }
    _deviceId = marked.front();
    mLog.info(__func__, "Found Device ID : ", _deviceId);
    return true;
}
