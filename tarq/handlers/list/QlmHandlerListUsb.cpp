// USB port requests held back during a port reset, the port resets under way, USB phones
// added while the reconnect manager ran, capability checks and the technologies a deletion
// still waits for.
#include "tarq/handlers/list/QlmHandlerList.h"

#include "tarq/handlers/list/HandlerListLog.h"

using namespace handler_list_log;

// ---- mUsbPortReqList ----

void QlmHandlerList::addUsbPortReqList(unsigned int port, USB_SERVICE_REQUEST_e request, std::string deviceId)
{
    info(__func__, "_port:", port, ", _request:", number(request), ", _deviceId:", deviceId);
    mUsbPortReqList.push_back(USBREQ{port, deviceId, request, kNoHandlerTimer});
}

bool QlmHandlerList::checkUsbPortReqList(unsigned int port, USB_SERVICE_REQUEST_e& request)
{
    std::string deviceId;
    return checkUsbPortReqList(port, request, deviceId);
}

bool QlmHandlerList::checkUsbPortReqList(unsigned int port, USB_SERVICE_REQUEST_e& request, std::string& deviceId)
{
    info(__func__, "mUsbPortReqList.size:", mUsbPortReqList.size());
    if (mUsbPortReqList.empty()) {
        warn(__func__, "mUsbPortReqList is empty! Return!");
        return false;
    }
    for (auto it = mUsbPortReqList.begin(); it != mUsbPortReqList.end(); ++it) {
        if (it->mPort == port) {
            request = it->mRequest;
            deviceId = it->mDeviceId;
            mUsbPortReqList.erase(it);
            return true;
        }
    }
    error(__func__, "Unknown behaviour.");
    return false;
}

// ---- mPortResetList ----

void QlmHandlerList::addPortResetList(PORT_RESET_TYPE type, std::string serial, std::string deviceId,
                                      TECHNOLOGY_e technology, std::string info)
{
    handler_list_log::info(__func__, "_type:", text(type), ", _serial:", serial, ", _deviceId:", deviceId,
                           ", _technology:", text(technology), ", _info:", info);
    mPortResetList.push_back(PORT_RESET{deviceId, serial, type, technology, info});
}

PORT_RESET_TYPE QlmHandlerList::checkPortResetList(std::string serial, std::string& deviceId,
                                                   TECHNOLOGY_e& technology, std::string& info)
{
    handler_list_log::info(__func__, "mPortResetList.size:", mPortResetList.size());
    if (mPortResetList.empty()) {
        warn(__func__, "mPortResetList is empty! Return!");
        return PR_MAX;
    }
    for (auto it = mPortResetList.begin(); it != mPortResetList.end(); ++it) {
        if (it->mSerial != serial) {
            continue;
        }
        deviceId = it->mDeviceId;
        technology = it->mTechnology;
        handler_list_log::info(__func__, "Extracted _deviceId:", deviceId, ", _technology:", text(technology),
                               ", resetReq:", text(it->mPortResetType));
        switch (it->mPortResetType) {
        case PR_CONN_FAIL:
            handler_list_log::info(__func__, "Core Requeset Reset. (ex. Connect Fail)");
            break;
        case PR_DISCONN_LASTCONNECTED_OFF:
        case PR_DISCONN_LASTCONNECTED_ON:
        case PR_DISCONN_RECOVERY:
        case PR_DISCONN_FROM_CTRL:
            handler_list_log::info(__func__, "Port Reset during Disconnect device");
            break;
        case PR_ERR_DISCONN:
            handler_list_log::info(__func__, "Port Reset during Abnomal disconnect");
            break;
        case PR_REPLACE:
            handler_list_log::info(__func__, "Port Reset during Replace device");
            info = it->mResetInfo;
            break;
        case PR_DEL:
            handler_list_log::info(__func__, "Port Reset during Delete device");
            break;
        case PR_FACTORY_RESET:
            handler_list_log::info(__func__, "Port Reset during Factory Reset");
            break;
        case PR_EMERGENCY_CALL:
            handler_list_log::info(__func__, "Port Reset during Emergency Call");
            break;
        case PR_SET_DIAG:
            handler_list_log::info(__func__, "Port Reset during Set Diag");
            break;
        case PR_SILENT_PROBE:
            handler_list_log::info(__func__, "Port Reset after Silent Probe");
            info = it->mResetInfo;
            break;
        case PR_RESTORE_CONNECTION:
        case PR_RESTORE_CONNECTION_BY_CONNECT_FAIL:
            handler_list_log::info(__func__, "Port Reset for Restore Connection");
            break;
        default:
            error(__func__, "Unexpected resetReq");
            break;
        }
        const PORT_RESET_TYPE type = it->mPortResetType;
        mPortResetList.erase(it);
        return type;
    }
    return PR_MAX;
}

bool QlmHandlerList::checkPortResetListOnTimeout(std::string& deviceId, TECHNOLOGY_e& technology,
                                                 PORT_RESET_TYPE& type)
{
    info(__func__, "mPortResetList.size:", mPortResetList.size());
    if (mPortResetList.empty()) {
        warn(__func__, "mPortResetList is empty! Return!");
        return false;
    }
    const PORT_RESET front = mPortResetList.front();
    mPortResetList.pop_front();
    technology = front.mTechnology;
    deviceId = front.mDeviceId;
    type = front.mPortResetType;
    info(__func__, "Extracted _deviceId:", deviceId, ", _technology:", text(technology), ", _portResetType:",
         text(type));
    info(__func__, "(TimeOut) mPortResetList. size: ", mPortResetList.size());
    return true;
}

bool QlmHandlerList::checkPortResetListOfDevice(const std::string& deviceId, TECHNOLOGY_e& technology,
                                                PORT_RESET_TYPE& type, std::string& serial)
{
    info(__func__, "_deviceId:", deviceId, ", mPortResetList.size:", mPortResetList.size());
    for (auto it = mPortResetList.begin(); it != mPortResetList.end(); ++it) {
        if (it->mDeviceId == deviceId) {
            technology = it->mTechnology;
            type = it->mPortResetType;
            serial = it->mSerial;
            info(__func__, "Extracted _technology:", text(technology), ", _portResetType:", text(type));
            mPortResetList.erase(it);
            return true;
        }
    }
    warn(__func__, "No port reset of this device! Return!");
    return false;
}

void QlmHandlerList::clearPortResetList()
{
    info(__func__);
    if (mPortResetList.empty()) {
        alreadyEmpty(__func__, "mPortResetList is already empty!");
        return;
    }
    mPortResetList.clear();
}

// ---- mUsbAddInReconnList ----

void QlmHandlerList::addUsbAddInReconnList(std::string deviceId, TECHNOLOGY_e technology)
{
    info(__func__, "_deviceId:", deviceId, ", _technology:", text(technology));
    DEVID_TECH entry;
    entry.mDeviceId = deviceId;
    entry.mTechnology = technology;
    mUsbAddInReconnList.push_back(entry);
}

bool QlmHandlerList::getUsbAddInReconnList(std::string& deviceId, TECHNOLOGY_e& technology)
{
    debug(__func__, "mUsbAddInReconnList.size:", mUsbAddInReconnList.size());
    if (mUsbAddInReconnList.empty()) {
        alreadyEmpty(__func__, "mUsbAddInReconnList is empty! Return!");
        return false;
    }
    deviceId = mUsbAddInReconnList.front().mDeviceId;
    technology = mUsbAddInReconnList.front().mTechnology;
    if (!mUtil.isDeviceIdValid(deviceId)) {
        error(__func__, "Device ID is not VALID");
        return false;
    }
    info(__func__, "Usb Added in reconnect mode  Device ID : ", deviceId);
    return true;
}

bool QlmHandlerList::checkUsbAddInReconnList(std::string deviceId, bool readOnly)
{
    info(__func__, "_deviceId:", deviceId, ", mUsbAddInReconnList.size:", mUsbAddInReconnList.size(),
         ", _readOnly:", readOnly);
    if (!mUtil.isDeviceIdValid(deviceId)) {
        error(__func__, "Device ID is not VALID");
        return false;
    }
    if (mUsbAddInReconnList.empty()) {
        debug(__func__, "mUsbAddInReconnList is empty! Return!");
        return false;
    }
    for (auto it = mUsbAddInReconnList.begin(); it != mUsbAddInReconnList.end(); ++it) {
        if (it->mDeviceId == deviceId) {
            info(__func__, "Found.", readOnly ? " Return." : " Remove!");
            if (!readOnly) {
                mUsbAddInReconnList.erase(it);
            }
            return true;
        }
    }
    return false;
}

void QlmHandlerList::clearUsbAddInReconnList()
{
    debug(__func__, "mUsbAddInReconnList.size():", mUsbAddInReconnList.size());
    mUsbAddInReconnList.clear();
}

// ---- mCapaReqList ----

void QlmHandlerList::addCapaReqList(std::string deviceId, TECHNOLOGY_e technology, bool capaState)
{
    info(__func__, "_deviceId:", deviceId, ", _technology:", text(technology), ", _capaState:", capaState);
    mCapaReqList.push_back(CAPAREQ{deviceId, technology, capaState});
}

bool QlmHandlerList::checkCapaReqList(std::string deviceId, TECHNOLOGY_e technology, bool readOnly)
{
    info(__func__, "_deviceId:", deviceId, ", _technology:", text(technology), "mCapaReqList's size:",
         mCapaReqList.size());
    if (mCapaReqList.empty()) {
        warn(__func__, "mCapaReqList is empty! Return!");
        return false;
    }
    for (auto it = mCapaReqList.begin(); it != mCapaReqList.end(); ++it) {
        if (it->mDeviceId != deviceId) {
            info(__func__, "Device ID Not Match");
        } else if (it->mTechnology != technology) {
            info(__func__, "Technology Not Match");
        } else {
            if (!readOnly) {
                mCapaReqList.erase(it);
            }
            return true;
        }
    }
    return false;
}

bool QlmHandlerList::checkCapaReqListOnSilentDone(std::string deviceId, bool& capaState)
{
    info(__func__, "mCapaReqList.size:", mCapaReqList.size());
    if (mCapaReqList.empty()) {
        warn(__func__, "mCapaReqList is empty! Return!");
        return false;
    }
    for (auto it = mCapaReqList.begin(); it != mCapaReqList.end(); ++it) {
        if (it->mDeviceId != deviceId) {
            error(__func__, "Unknown Device ID");
            continue;
        }
        capaState = it->mCapaState;
        mCapaReqList.erase(it);
        return true;
    }
    return false;
}

// ---- mTechListToDisconnect ----

void QlmHandlerList::addDeleteDisconnectList(TECHNOLOGY_e technology)
{
    info(__func__, "_technology:", text(technology));
    mTechListToDisconnect.push_back(technology);
}

bool QlmHandlerList::checkDeleteDisconnectList(TECHNOLOGY_e technology)
{
    info(__func__, "_technology:", text(technology));
    if (mTechListToDisconnect.empty()) {
        warn(__func__, "mTechListToDisconnect is empty! Return!");
        return false;
    }
    for (auto it = mTechListToDisconnect.begin(); it != mTechListToDisconnect.end(); ++it) {
        if (*it != technology) {
            error(__func__, "checkDeleteDisconnectList technology:", text(*it));
            continue;
        }
        info(__func__, "Device to disconnect found. technology:", text(*it));
        mTechListToDisconnect.erase(it);
        return true;
    }
    return false;
}
