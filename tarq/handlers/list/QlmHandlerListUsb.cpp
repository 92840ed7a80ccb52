// USB port requests held back during a port reset, the port resets under way, USB phones
// added while the reconnect manager ran, capability checks and the technologies a deletion
// still waits for.
#include "tarq/handlers/list/QlmHandlerList.h"

#include "tarq/handlers/list/HandlerListLog.h"

using namespace handler_list_log;
using vosk::kErr;
using vosk::kWarn;

// ---- mUsbPortReqList ----

void QlmHandlerList::addUsbPortReqList(unsigned int port, USB_SERVICE_REQUEST_e request, std::string deviceId)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_port:", port, ", _request:", number(request), ", _deviceId:", deviceId);
    mUsbPortReqList.push_back(USBREQ{port, deviceId, request, kNoHandlerTimer});
}

bool QlmHandlerList::checkUsbPortReqList(unsigned int port, USB_SERVICE_REQUEST_e& request)
{
    std::string deviceId;
    return checkUsbPortReqList(port, request, deviceId);
}

bool QlmHandlerList::checkUsbPortReqList(unsigned int port, USB_SERVICE_REQUEST_e& request, std::string& deviceId)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mUsbPortReqList.size:", mUsbPortReqList.size());
    if (mUsbPortReqList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mUsbPortReqList is empty! Return!");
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
    TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "Unknown behaviour.");
    return false;
}

// ---- mPortResetList ----

void QlmHandlerList::addPortResetList(PORT_RESET_TYPE type, std::string serial, std::string deviceId,
                                      TECHNOLOGY_e technology, std::string info)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_type:", text(type), ", _serial:", serial, ", _deviceId:", deviceId,
             ", _technology:", text(technology), ", _info:", info);
    mPortResetList.push_back(PORT_RESET{deviceId, serial, type, technology, info});
}

bool QlmHandlerList::isPortResetPending(const std::string& serial) const
{
    for (const PORT_RESET& reset : mPortResetList) {
        if (reset.mSerial == serial) {
            return true;
        }
    }
    return false;
}

PORT_RESET_TYPE QlmHandlerList::checkPortResetList(std::string serial, std::string& deviceId,
                                                   TECHNOLOGY_e& technology, std::string& info)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mPortResetList.size:", mPortResetList.size());
    if (mPortResetList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mPortResetList is empty! Return!");
        return PR_MAX;
    }
    for (auto it = mPortResetList.begin(); it != mPortResetList.end(); ++it) {
        if (it->mSerial != serial) {
            continue;
        }
        deviceId = it->mDeviceId;
        technology = it->mTechnology;
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Extracted _deviceId:", deviceId, ", _technology:", text(technology),
                 ", resetReq:", text(it->mPortResetType));
        switch (it->mPortResetType) {
        case PR_CONN_FAIL:
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Core Requeset Reset. (ex. Connect Fail)");
            break;
        case PR_DISCONN_LASTCONNECTED_OFF:
        case PR_DISCONN_LASTCONNECTED_ON:
        case PR_DISCONN_RECOVERY:
        case PR_DISCONN_FROM_CTRL:
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Port Reset during Disconnect device");
            break;
        case PR_ERR_DISCONN:
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Port Reset during Abnomal disconnect");
            break;
        case PR_REPLACE:
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Port Reset during Replace device");
            info = it->mResetInfo;
            break;
        case PR_DEL:
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Port Reset during Delete device");
            break;
        case PR_FACTORY_RESET:
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Port Reset during Factory Reset");
            break;
        case PR_EMERGENCY_CALL:
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Port Reset during Emergency Call");
            break;
        case PR_SET_DIAG:
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Port Reset during Set Diag");
            break;
        case PR_SILENT_PROBE:
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Port Reset after Silent Probe");
            info = it->mResetInfo;
            break;
        case PR_RESTORE_CONNECTION:
        case PR_RESTORE_CONNECTION_BY_CONNECT_FAIL:
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Port Reset for Restore Connection");
            break;
        case PR_WAIT_USER:
            // Made by the daemon itself when a wired session ends while Android Auto waits for
            // the user's consent on the phone.
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Port Reset while waiting for the user");
            break;
        default:
            TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "Unexpected resetReq");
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
    TARQ_LOG(HD_L, DLT_LOG_INFO, "mPortResetList.size:", mPortResetList.size());
    if (mPortResetList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "mPortResetList is empty! Return!");
        return false;
    }
    const PORT_RESET front = mPortResetList.front();
    mPortResetList.pop_front();
    technology = front.mTechnology;
    deviceId = front.mDeviceId;
    type = front.mPortResetType;
    TARQ_LOG(HD_L, DLT_LOG_INFO, "Extracted _deviceId:", deviceId, ", _technology:", text(technology),
             ", _portResetType:", text(type));
    TARQ_LOG(HD_L, DLT_LOG_INFO, "(TimeOut) mPortResetList. size: ", mPortResetList.size());
    return true;
}

bool QlmHandlerList::checkPortResetListOfDevice(const std::string& deviceId, TECHNOLOGY_e& technology,
                                                PORT_RESET_TYPE& type, std::string& serial)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", mPortResetList.size:", mPortResetList.size());
    for (auto it = mPortResetList.begin(); it != mPortResetList.end(); ++it) {
        if (it->mDeviceId == deviceId) {
            technology = it->mTechnology;
            type = it->mPortResetType;
            serial = it->mSerial;
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Extracted _technology:", text(technology), ", _portResetType:", text(type));
            mPortResetList.erase(it);
            return true;
        }
    }
    TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "No port reset of this device! Return!");
    return false;
}

void QlmHandlerList::clearPortResetList()
{
    TARQ_LOG(HD_L, DLT_LOG_INFO);
    if (mPortResetList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mPortResetList is already empty!");
        return;
    }
    mPortResetList.clear();
}

// ---- mUsbAddInReconnList ----

void QlmHandlerList::addUsbAddInReconnList(std::string deviceId, TECHNOLOGY_e technology)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology));
    DEVID_TECH entry;
    entry.mDeviceId = deviceId;
    entry.mTechnology = technology;
    mUsbAddInReconnList.push_back(entry);
}

bool QlmHandlerList::getUsbAddInReconnList(std::string& deviceId, TECHNOLOGY_e& technology)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mUsbAddInReconnList.size:", mUsbAddInReconnList.size());
    if (mUsbAddInReconnList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mUsbAddInReconnList is empty! Return!");
        return false;
    }
    deviceId = mUsbAddInReconnList.front().mDeviceId;
    technology = mUsbAddInReconnList.front().mTechnology;
    if (!mUtil.isDeviceIdValid(deviceId)) {
        TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "Device ID is not VALID");
        return false;
    }
    TARQ_LOG(HD_L, DLT_LOG_INFO, "Usb Added in reconnect mode  Device ID : ", deviceId);
    return true;
}

bool QlmHandlerList::checkUsbAddInReconnList(std::string deviceId, bool readOnly)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", mUsbAddInReconnList.size:", mUsbAddInReconnList.size(),
             ", _readOnly:", readOnly);
    if (!mUtil.isDeviceIdValid(deviceId)) {
        TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "Device ID is not VALID");
        return false;
    }
    if (mUsbAddInReconnList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mUsbAddInReconnList is empty! Return!");
        return false;
    }
    for (auto it = mUsbAddInReconnList.begin(); it != mUsbAddInReconnList.end(); ++it) {
        if (it->mDeviceId == deviceId) {
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Found.", readOnly ? " Return." : " Remove!");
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
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mUsbAddInReconnList.size():", mUsbAddInReconnList.size());
    mUsbAddInReconnList.clear();
}

// ---- mCapaReqList ----

void QlmHandlerList::addCapaReqList(std::string deviceId, TECHNOLOGY_e technology, bool capaState)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _capaState:", capaState);
    mCapaReqList.push_back(CAPAREQ{deviceId, technology, capaState});
}

bool QlmHandlerList::checkCapaReqList(std::string deviceId, TECHNOLOGY_e technology, bool readOnly)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology),
             "mCapaReqList's size:", mCapaReqList.size());
    if (mCapaReqList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mCapaReqList is empty! Return!");
        return false;
    }
    for (auto it = mCapaReqList.begin(); it != mCapaReqList.end(); ++it) {
        if (it->mDeviceId != deviceId) {
            TARQ_LOG(HD_L, DLT_LOG_INFO, "Device ID Not Match");
        } else if (it->mTechnology != technology) {
            TARQ_LOG(HD_L, DLT_LOG_INFO, "Technology Not Match");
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
    TARQ_LOG(HD_L, DLT_LOG_INFO, "mCapaReqList.size:", mCapaReqList.size());
    if (mCapaReqList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "mCapaReqList is empty! Return!");
        return false;
    }
    for (auto it = mCapaReqList.begin(); it != mCapaReqList.end(); ++it) {
        if (it->mDeviceId != deviceId) {
            TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "Unknown Device ID");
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
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_technology:", text(technology));
    mTechListToDisconnect.push_back(technology);
}

bool QlmHandlerList::checkDeleteDisconnectList(TECHNOLOGY_e technology)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_technology:", text(technology));
    if (mTechListToDisconnect.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "mTechListToDisconnect is empty! Return!");
        return false;
    }
    for (auto it = mTechListToDisconnect.begin(); it != mTechListToDisconnect.end(); ++it) {
        if (*it != technology) {
            TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "checkDeleteDisconnectList technology:", text(*it));
            continue;
        }
        TARQ_LOG(HD_L, DLT_LOG_INFO, "Device to disconnect found. technology:", text(*it));
        mTechListToDisconnect.erase(it);
        return true;
    }
    return false;
}
