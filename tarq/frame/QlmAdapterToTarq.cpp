// The inbound half of the daemon's frame adapter.
#include "tarq/frame/QlmAdapterToTarq.h"

#include "tarq/frame/ControlModes.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

#include <atomic>
#include <memory>
#include <unistd.h>

DltContext QlmAdapterToTarq::ADRX;

namespace {

// The pause between finding the medium-mode callback and calling it; it lets the stub's
// previous medium event reach the policy thread first.
std::atomic<unsigned> gMediumOpModeDelayUs{10000};

constexpr VOSK_RESULT_e kNoResult = VOSKRES_NONE;

// The start of every line of the inbound adapter; the text names the call.
constexpr const char* kAdrxStart = "[ADRX] ";

unsigned number(unsigned value)
{
    return value;
}

} // namespace

void QlmAdapterToTarq::setMediumOpModeDelayForTest(unsigned microseconds)
{
    gMediumOpModeDelayUs.store(microseconds);
}

QlmAdapterToTarq::QlmAdapterToTarq(AdapterCallbackType* callbacks) : mpCB2TARQ(callbacks)
{
    vosk::VoskLogWrapper::instance(true)->registerContext(ADRX, "ADRX", "QlmAdapterToTarq");
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "QlmAdapterToTarq() constructor");
}

QlmAdapterToTarq::~QlmAdapterToTarq()
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "~QlmAdapterToTarq() destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(ADRX);
}

// ---- Registration and application requests ----

bool QlmAdapterToTarq::doInitialize(CLIENT_TYPE_e type, const std::string& name)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "registerMe()", " _type:", static_cast<int>(type),
                   ", _name:", name);
    return registerMe_l(type, name);
}

bool QlmAdapterToTarq::registerMe_l(CLIENT_TYPE_e type, const std::string& name)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "registerMe_l()");
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbRegisterMe) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "cbRegisterMe() is nullptr");
        return false;
    }
    mpCB2TARQ->cbRegisterMe(type, std::string(name));
    return true;
}

bool QlmAdapterToTarq::sendActionFromApp_l(APP_REQUEST_e request, const std::string& deviceId,
                                           TECHNOLOGY_e technology, const std::string& deviceIdToReplace)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendActionFromApp_l()", " _deviceId:", deviceId,
                   ", _technology:", number(technology), getTechnologyName(technology),
                   ", _deviceIdToReplace:", deviceIdToReplace);
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbActionFromApp) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "cbActionFromApp() is nullptr");
        return false;
    }
    // Whether the stub queued the request is not passed back: the daemon answers it later.
    mpCB2TARQ->cbActionFromApp(std::shared_ptr<ClientId>(), request, std::string(deviceId), technology,
                               std::string(deviceIdToReplace));
    return true;
}

bool QlmAdapterToTarq::doServiceConnect(const std::string& uniqueDeviceID, TECHNOLOGY_e technology,
                                        const std::string& uniqueDeviceIDToReplace)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "doServiceConnect() ", " _uniqueDeviceID:", uniqueDeviceID,
                   ", _technology:", number(technology), getTechnologyName(technology),
                   ", _uniqueDeviceIDToReplace:", uniqueDeviceIDToReplace);
    return sendActionFromApp_l(APPREQ_TECHNOLOGY_START, uniqueDeviceID, technology, uniqueDeviceIDToReplace);
}

bool QlmAdapterToTarq::doServiceDisconnect(const std::string& uniqueDeviceID, TECHNOLOGY_e serviceType)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "doServiceDisconnect()", " _uniqueDeviceID:", uniqueDeviceID,
                   ", _serviceType:", number(serviceType), getTechnologyName(serviceType));
    return sendActionFromApp_l(APPREQ_TECHNOLOGY_STOP, uniqueDeviceID, serviceType, std::string());
}

bool QlmAdapterToTarq::doBTServiceAbort(const std::string& macAddress)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "doBTServiceAbort() _macAddress:", macAddress);
    return sendActionFromApp_l(APPREQ_TECHNOLOGY_ABORT, macAddress, TECH_BT, std::string());
}

bool QlmAdapterToTarq::doRejectTechnologySelection(const std::string& uniqueDeviceID)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "doRejectTechnologySelection() _uniqueDeviceID:", uniqueDeviceID);
    return sendActionFromApp_l(APPREQ_DEVICE_REJECT, uniqueDeviceID, TECH_MAX, std::string());
}

bool QlmAdapterToTarq::doRemoveDevice(const std::string& uniqueDeviceID)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "doRemoveDevice() _uniqueDeviceID:", uniqueDeviceID);
    return sendActionFromApp_l(APPREQ_DEVICE_DELETE, uniqueDeviceID, TECH_MAX, std::string());
}

bool QlmAdapterToTarq::doSetPrioritizedDevice(const std::string& uniqueDeviceID)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "doSetPrioritizedDevice() _uniqueDeviceID:", uniqueDeviceID);
    return sendActionFromApp_l(APPREQ_PRIORITIZEDDEVICE_SET, uniqueDeviceID, TECH_MAX, std::string());
}

bool QlmAdapterToTarq::sendInformFromApp_l(APP_INFO_e info, const std::string& first, const std::string& second)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendInformFromApp_l()");
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbInformFromApp) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "cbInformFromApp() is nullptr");
        return false;
    }
    mpCB2TARQ->cbInformFromApp(std::shared_ptr<ClientId>(), info, std::string(first), std::string(second));
    return true;
}

bool QlmAdapterToTarq::doResponseUpdate(const std::string& client)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "doResponseUpdate() client: ", client);
    return sendInformFromApp_l(APPINFO_DATA_CONFIRMATION, client, std::string());
}

bool QlmAdapterToTarq::doUpdateLastUsedNaviType(const std::string& key, TECHNOLOGY_e technology,
                                                NAVI_TYPE_e naviType)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "doUpdateLastNaviType() ", " _key :", key,
                   ", _technology :", number(technology), ", _naviType :", number(naviType));
    const std::string composed =
        std::to_string(number(naviType)) + "," + key + "," + std::to_string(number(technology));
    return sendInformFromApp_l(APPINFO_LAST_USED_NAVI, composed, std::string());
}

bool QlmAdapterToTarq::setDataConfirmation(const std::string& deviceId, TECHNOLOGY_e technology, bool state)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "setDataConfirmation()", " _deviceId:", deviceId,
                   ", _technology:", number(technology), getTechnologyName(technology), ", _state:", state);
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbSetDataConfirmation) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "setDataConfirmation is nullptr");
        return false;
    }
    return mpCB2TARQ->cbSetDataConfirmation(std::string(deviceId), technology, state);
}

// ---- USB device service and media client ----

bool QlmAdapterToTarq::doNotiFromUSB(const DEV_DETECT_e& detect, const USB_INFO_s& usbInfo,
                                     const TECHNOLOGY_e& technology)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "doNotiFromUSB()");
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbNotiFromUSB) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "cbNotiFromUSB() is nullptr");
        return true;
    }
    mpCB2TARQ->cbNotiFromUSB(detect, USB_INFO_s(usbInfo), technology);
    return true;
}

bool QlmAdapterToTarq::doInformResultFromUSB(const USB_SERVICE_REQUEST_e& request, const std::string& deviceId,
                                             const VOSK_RESULT_e& result, const USB_INFO_s& usbInfo)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "doInformResultFromUSB()");
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbInformResultFromUSB) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "cbInformResultFromUSB() is nullptr");
        return true;
    }
    mpCB2TARQ->cbInformResultFromUSB(request, std::string(deviceId), result, USB_INFO_s(usbInfo));
    return true;
}

bool QlmAdapterToTarq::doInformResultFromMedia(MEDIA_REQUEST_e request, const std::string& devId,
                                               VOSK_RESULT_e result)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "doInformResultFromMedia(), _request:", number(request),
                   ", _devId:", devId, ", _result:", number(result));
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbInformResultFromMedia) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "cbInformResultFromMedia() is nullptr");
        return false;
    }
    mpCB2TARQ->cbInformResultFromMedia(request, std::string(devId), result);
    return true;
}

// ---- Projection cores ----

bool QlmAdapterToTarq::sendNoticeFromCore_l(const CORE_INFO_e& info, const VOSK_REQUEST_e& request,
                                            const VOSK_RESULT_e& result, const std::string& id,
                                            TECHNOLOGY_e technology, const std::string& info1,
                                            const std::string& info2, bool flag)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendNoticeFromCore_l()");
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbInformFromCore) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendNoticeFromCore_l() is nullptr");
        return false;
    }
    mpCB2TARQ->cbInformFromCore(info, request, result, std::string(id), technology, std::string(info1),
                                std::string(info2), flag);
    return true;
}

bool QlmAdapterToTarq::responseConnectionDoneFromCore(VOSK_RESULT_e result, const std::string& deviceId,
                                                      TECHNOLOGY_e technology, const std::string& friendlyName,
                                                      CORE_INFO_e info)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "responseConnectionDoneFromCore()", " _result:", number(result),
                   ", _deviceId:", deviceId, ", _technology:", number(technology), getTechnologyName(technology),
                   ", _friendlyName:", friendlyName, ", _info:", number(info));
    return sendNoticeFromCore_l(info, VOSK_REQ_SESSION_CONNECT, result, deviceId, technology, friendlyName,
                                std::string(), false);
}

bool QlmAdapterToTarq::responseDisconnectionDoneFromCore(VOSK_RESULT_e result, const std::string& deviceId,
                                                         TECHNOLOGY_e technology)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "responseDisconnectionDoneFromCore()", " _result:", number(result),
                   ", _deviceId:", deviceId, ", _technology:", number(technology), getTechnologyName(technology));
    return sendNoticeFromCore_l(COREINFO_ACTION_COMPLETE, VOSK_REQ_SESSION_DISCONNECT, result, deviceId, technology,
                                std::string(), std::string(), false);
}

bool QlmAdapterToTarq::sendFriendlyName(const std::string& deviceId, TECHNOLOGY_e technology,
                                        const std::string& friendlyName)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendFriendlyName() _technology:", number(technology),
                   getTechnologyName(technology), ", _friendlyName:", friendlyName);
    return sendNoticeFromCore_l(COREINFO_FRIENDLY_NAME, VOSK_REQ_MAX, kNoResult, deviceId, technology, friendlyName,
                                std::string(), false);
}

bool QlmAdapterToTarq::sendBTMACAddress(const std::string& deviceId, const std::string& macAddress)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendBTMACAddress()", " _deviceId:", deviceId,
                   ", _macAddress:", macAddress);
    return sendNoticeFromCore_l(COREINFO_BT_MAC, VOSK_REQ_MAX, kNoResult, deviceId, TECH_MAX, macAddress, std::string(),
                                false);
}

bool QlmAdapterToTarq::sendUsbSerial(const std::string& macAddress, const std::string& serial)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendUsbSerial()", " _macAddress:", macAddress,
                   ", _serial:", serial);
    return sendNoticeFromCore_l(COREINFO_USB_SERIAL, VOSK_REQ_MAX, kNoResult, macAddress, TECH_MAX, serial,
                                std::string(), false);
}

bool QlmAdapterToTarq::sendWirelessCapability(TECHNOLOGY_e technology, const std::string& info, bool available,
                                              bool isCheckSuccess, const std::string& friendlyName,
                                              const std::string& ipAddr)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendWirelessCapability()", " _technology:", number(technology),
                   getTechnologyName(technology), ", _info:", info, ", _available:", available,
                   ", _isCheckSucess:", isCheckSuccess, ", _friendlyName:", friendlyName, ", _ipAddr:", ipAddr);
    return sendNoticeFromCore_l(COREINFO_CAPABILITY, VOSK_REQ_MAX, isCheckSuccess ? VOSKRES_SUCCESS : VOSKRES_FAIL,
                                info, technology, friendlyName, ipAddr, available);
}

bool QlmAdapterToTarq::sendActionFromCore_l(CLIENT_TYPE_e client, CORE_REQUEST_e request, const std::string& id,
                                            bool flag)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendActionFromCore_l()");
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbActionFromCore) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendActionFromCore_l() is nullptr");
        return false;
    }
    mpCB2TARQ->cbActionFromCore(client, request, std::string(id), flag);
    return true;
}

bool QlmAdapterToTarq::sendReqDisableBT(const CLIENT_TYPE_e& client, const CORE_REQUEST_e& request,
                                        const std::string& macAddr)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendReqDisableBT()", " _client:", static_cast<int>(client),
                   ", _request:", number(request), ", _macAddr:", macAddr);
    return sendActionFromCore_l(client, request, macAddr, false);
}

// ---- Bluetooth ----

void QlmAdapterToTarq::copyBTDeviceList_l(const std::list<DEVICE_BT>* source, std::list<DEVICE_BT>& target)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart,
                   "copyBTDeviceList_l() *_pDevList.size():", static_cast<unsigned long>(source->size()));
    target.clear();
    for (const DEVICE_BT& device : *source) {
        target.push_back(device);
    }
}

bool QlmAdapterToTarq::sendNoticeFromBT_l(BT_INFO_e info, const std::list<DEVICE_BT>* devList,
                                          VOSK_REQUEST_e request, VOSK_RESULT_e result,
                                          const std::string& macAddress, TECHNOLOGY_e technology)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendNoticeFromBT_l()");
    std::list<DEVICE_BT> devices;
    if (devList != nullptr) {
        copyBTDeviceList_l(devList, devices);
    } else {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "pDevList is nullptr!!");
    }
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbInformFromBT) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendNoticeFromBT_l() is nullptr");
        return false;
    }
    mpCB2TARQ->cbInformFromBT(info, devices, request, result, std::string(macAddress), technology);
    return true;
}

bool QlmAdapterToTarq::sendDiscoveredDeviceListFromBT(const std::list<DEVICE_BT>* devList)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendDiscoveredDeviceListFromBT()");
    return sendNoticeFromBT_l(BTINFO_UPDATED_DISCOVERED_DEVICES, devList, VOSK_REQ_MAX, kNoResult, std::string(),
                              TECH_MAX);
}

bool QlmAdapterToTarq::sendTrustedDeviceListFromBT(const std::list<DEVICE_BT>* devList)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendTrustedDeviceListFromBT()");
    return sendNoticeFromBT_l(BTINFO_UPDATED_TRUSTED_DEVICES, devList, VOSK_REQ_MAX, kNoResult, std::string(),
                              TECH_MAX);
}

bool QlmAdapterToTarq::sendLinkLossFromBT(const std::string& mac)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendLinkLossFromBT()");
    return sendNoticeFromBT_l(BTINFO_LINK_LOSS, nullptr, VOSK_REQ_MAX, kNoResult, mac, TECH_MAX);
}

bool QlmAdapterToTarq::sendIncomingConnectionFromBT(const std::string& mac)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendIncomingConnectionFromBT()");
    return sendNoticeFromBT_l(BTINFO_INCOMING_CONNECTION, nullptr, VOSK_REQ_MAX, kNoResult, mac, TECH_MAX);
}

bool QlmAdapterToTarq::sendOobPariedDeviceFromBT(const std::string& mac)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendOobPariedDeviceFromBT()");
    return sendNoticeFromBT_l(BTINFO_OOB_PAIRED, nullptr, VOSK_REQ_MAX, kNoResult, mac, TECH_MAX);
}

bool QlmAdapterToTarq::responseActionDoneFromBT(const std::string& macAddress, VOSK_REQUEST_e request,
                                                VOSK_RESULT_e result)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "responseActionDoneFromBT()", " _macAddress:", macAddress,
                   ", _request:", number(request), ", _result:", number(result));
    return sendNoticeFromBT_l(BTINFO_ACTION_COMPLETE, nullptr, request, result, macAddress, TECH_MAX);
}

bool QlmAdapterToTarq::responseConnectionDoneFromBT(VOSK_RESULT_e result, const std::string& macAddress,
                                                    TECHNOLOGY_e technology)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "responseConnectionDoneFromBT()", " _result:", number(result),
                   ", _macAddress:", macAddress, ", _technology:", number(technology), getTechnologyName(technology));
    return sendNoticeFromBT_l(BTINFO_ACTION_COMPLETE, nullptr, VOSK_REQ_SESSION_CONNECT, result, macAddress,
                              technology);
}

bool QlmAdapterToTarq::responseDisconnectionDoneFromBT(VOSK_RESULT_e result, const std::string& macAddress,
                                                       TECHNOLOGY_e technology)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "responseDisconnectionDoneFromBT()", " _result:", number(result),
                   ", _macAddress:", macAddress, ", _technology:", number(technology), getTechnologyName(technology));
    return sendNoticeFromBT_l(BTINFO_ACTION_COMPLETE, nullptr, VOSK_REQ_SESSION_DISCONNECT, result, macAddress,
                              technology);
}

bool QlmAdapterToTarq::responseDeleteDoneFromBT(VOSK_RESULT_e result, const std::string& macAddress)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "responseDeleteDoneFromBT()", " _result:", number(result),
                   ", _macAddress:", macAddress);
    return sendNoticeFromBT_l(BTINFO_ACTION_COMPLETE, nullptr, VOSK_REQ_DEVICE_REMOVE, result, macAddress, TECH_MAX);
}

bool QlmAdapterToTarq::responseFactoryResetFromBT(VOSK_RESULT_e result)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "responseFactoryResetFromBT() _result:", number(result));
    return sendNoticeFromBT_l(BTINFO_ACTION_COMPLETE, nullptr, VOSK_REQ_FACTORY_RESET, result, "temp", TECH_MAX);
}

bool QlmAdapterToTarq::sendSppInfoFromBT(const std::string& macAddress, const std::string& sppNodePath,
                                         UUID_TYPE_e uuid, CONNECTION_e status)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendSppInfoFromBT()", " _macAddress:", macAddress,
                   ", _sppNodePath:", sppNodePath, ", _uuid:", number(uuid), ", _status:", number(status));
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbSppInformFromBT) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendSppInfoFromBT callback is nullptr");
        return false;
    }
    mpCB2TARQ->cbSppInformFromBT(std::string(macAddress), std::string(sppNodePath), uuid, status);
    return true;
}

bool QlmAdapterToTarq::doSetPrioritizedDeviceWithMac(std::string macAddress)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "doSetPrioritizedDeviceWithMac() _uniqueDeviceID:", macAddress);
    if (!mUtil.prepareMacAddress(macAddress)) {
        return false;
    }
    return sendActionFromBT_l(BTREQ_DEVICE_PRIORITIZE, macAddress, TECH_BT);
}

bool QlmAdapterToTarq::sendActionFromBT_l(BT_REQUEST_e request, const std::string& macAddress,
                                          TECHNOLOGY_e technology)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendActionFromBT_l()");
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbActionFromBT) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendActionFromBT_l() is nullptr");
        return false;
    }
    mpCB2TARQ->cbActionFromBT(request, std::string(macAddress), technology);
    return true;
}

bool QlmAdapterToTarq::checkBTMax(TECHNOLOGY_e technology)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "checkBTMax()");
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbCheckBTMax) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "cbCheckBTMax is nullptr");
        return false;
    }
    return mpCB2TARQ->cbCheckBTMax(technology);
}

// ---- Wi-Fi ----

bool QlmAdapterToTarq::sendDiscoveredDeviceFromWifi(DEVICE_WIFI& device, DEV_DETECT_e detect)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendDiscoveredDeviceFromWifi()");
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbNoticeFromWifi) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "mpCB2TARQ is nullptr");
        return false;
    }
    DEVICE_WIFI copy = device;
    mpCB2TARQ->cbNoticeFromWifi(copy, detect);
    return true;
}

bool QlmAdapterToTarq::sendLinkLossFromWifi(const std::string& wlanIp)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendLinkLossFromWifi()");
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbNoticeFromWifi) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "mpCB2TARQ is nullptr");
        return false;
    }
    DEVICE_WIFI device;
    device.wLanIP = wlanIp;
    mpCB2TARQ->cbNoticeFromWifi(device, DETECT_UPDATE);
    return true;
}

bool QlmAdapterToTarq::sendCountryCodeChangeFromWifi_l(bool mode)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendCountryCodeChangeFromWifi_l()", " _mode:", mode);
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbCountryCodeChangeFromWifi) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "mpCB2TARQ is nullptr");
        return false;
    }
    mpCB2TARQ->cbCountryCodeChangeFromWifi(mode);
    return true;
}

bool QlmAdapterToTarq::sendWifiCredentials(const std::list<WIFI_CREDENTIALS_s>& wifiCredentialsList)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendWifiCredentials()",
                   " _wifiCredentialsList.size():", static_cast<unsigned long>(wifiCredentialsList.size()));
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbNoticeCredentialFromWifi) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "mpCB2TARQ is nullptr");
        return false;
    }
    std::list<WIFI_CREDENTIALS_s> copy;
    for (const WIFI_CREDENTIALS_s& credential : wifiCredentialsList) {
        copy.push_back(credential);
    }
    mpCB2TARQ->cbNoticeCredentialFromWifi(copy);
    return true;
}

// ---- Vehicle, power, permissions and controller ----

bool QlmAdapterToTarq::sendSystemBootOn()
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendSystemBootOn()");
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbSendSystemBootOn) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "cbSendSystemBootOn() is nullptr");
        return false;
    }
    mpCB2TARQ->cbSendSystemBootOn();
    return true;
}

bool QlmAdapterToTarq::sendBusSleepState(bool isSleepOn)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendBusSleepState(). isSleepOn: ", isSleepOn);
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbSendBusSleepState) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "cbSendBusSleepState() is nullptr");
        return false;
    }
    mpCB2TARQ->cbSendBusSleepState(isSleepOn);
    return true;
}

bool QlmAdapterToTarq::sendPermissionInfo(const QlmPermInfoMasterSub& info)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendPermissionInfo()");
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbPermissionInfo) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "cbPermissionInfo callback is nullptr");
        return false;
    }
    mpCB2TARQ->cbPermissionInfo(info);
    return true;
}

bool QlmAdapterToTarq::doReconnectSuspend(const ReconnectSuspension& suspension)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "doReconnectSuspend()", " _suspend:", suspension.suspend,
                   " _hmiRequest:", suspension.hmiRequest);
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbReconnectSuspend) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "cbReconnectSuspend() is nullptr");
        return false;
    }
    mpCB2TARQ->cbReconnectSuspend(suspension);
    return true;
}

bool QlmAdapterToTarq::sendInformMediumOpMode(VOSK_MEDIUM_e medium, VOSK_MEDIUM_FUNC_ITEM_e item,
                                              VOSK_FUNC_MODE_e mode, WIFI_MODE_TYPE_e wifiMode)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendInformMediumOpMode()");
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbInformMediumOpMode) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "cbInformMediumOpMode() is nullptr");
        return false;
    }
    usleep(gMediumOpModeDelayUs.load());
    mpCB2TARQ->cbInformMediumOpMode(std::shared_ptr<ClientId>(), medium, item, mode, wifiMode);
    return true;
}

bool QlmAdapterToTarq::sendControlMode(unsigned mode, unsigned technology, VOSK_FUNC_ITEM_e item)
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "sendControlMode()", " _mode:", mode, ", _technology:", technology,
                   ", _item:", number(item), getFuncItemName(item));
    if (mpCB2TARQ == nullptr || !mpCB2TARQ->cbSendControlMode) {
        TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "cbSendControlMode() is nullptr");
        return false;
    }
    mpCB2TARQ->cbSendControlMode(std::shared_ptr<ClientId>(), mode, technology, item);
    return true;
}

bool QlmAdapterToTarq::doTriggerReconnectByDoor()
{
    TARQ_LOG_START(ADRX, DLT_LOG_DEBUG, kAdrxStart, "doTriggerReconnectByDoor().");
    return sendControlMode(qlm::control::kStartReconnect, qlm::control::kAllTechnologies, FUNC_DOOR);
}
