// The daemon's signals to a core: which facade takes each one, and how each becomes a call on
// the core's callback object.
#include <gio/gio.h>

#include "QlmComProxyCoreEngine.h"
#include "libqlm/src/core/CoreLog.h"
#include "libqlm/src/core/CoreReportValues.h"
#include "libqlm/src/core/ImplQlmComProxyCoreEngine.h"

using qlm::core::coreError;
using qlm::core::coreInfo;
using qlm::core::coreWarn;
using qlm::core::CoreSignal;
using Impl = QlmComProxyCoreEngine::ImplQlmComProxyCoreEngine;

namespace {

const std::string kNoSignalClient;

} // namespace

void QlmComProxyCoreEngine::onQlmLibraryCoreengineCallBack(GDBusConnection*, const char* senderName, const char*,
                                                           const char*, const char* signalName, GVariant* parameters,
                                                           void* userData)
{
    coreInfo(kNoSignalClient, __func__, "signal_name:", std::string(signalName != nullptr ? signalName : ""));
    auto* facade = static_cast<QlmComProxyCoreEngine*>(userData);
    if (facade == nullptr) {
        return;
    }
    // A facade that is being destroyed (at process exit) hears nothing more.
    runIfLive(facade, [&] {
        Impl& impl = *facade->mImplQlmComProxyCoreEngine;
        if (!facade->isSenderTheDaemon(senderName)) {
            coreWarn(impl.mClientName, __func__, "Signal not sent by the daemon. Dropped. sender:",
                     std::string(senderName != nullptr ? senderName : ""));
            return;
        }
        impl.dispatch(signalName, parameters);
    });
}

bool Impl::hasCallback(const char* function) const
{
    if (mpCoreCB == nullptr) {
        coreInfo(mClientName, function, "mpCoreCB is NULL !");
        return false;
    }
    return true;
}

bool Impl::isMine(const char* function, TECHNOLOGY_e technology) const
{
    if (qlm::core::isSignalForCore(technology, mClientType)) {
        return true;
    }
    coreInfo(mClientName, function, "Signal for the core of another technology. Skipped. _technology:", technology);
    return false;
}

void Impl::dispatch(const char* signalName, GVariant* parameters)
{
    const CoreSignal signal = qlm::core::coreSignalOf(signalName);
    if (signal == CoreSignal::Unknown) {
        return;
    }
    const char* const function = "onQlmLibraryCoreengineCallBack";
    bool decoded = false;
    switch (signal) {
    case CoreSignal::ActionToCore: {
        qlm::core::ActionToCore in;
        decoded = decode(parameters, in);
        if (decoded && isMine(function, in.technology)) {
            receiveActionToCore(in.action, in.technology, in.deviceId, in.vendorId, in.productId, in.portNum,
                                in.serial, in.devNode, in.macAddress, in.cond, in.reason);
        }
        break;
    }
    case CoreSignal::ActionToCoreWireless: {
        qlm::core::ActionToCoreWireless in;
        decoded = decode(parameters, in);
        if (decoded && isMine(function, in.technology)) {
            receiveActionToCoreWireless(in.action, in.technology, in.deviceId, in.information, in.macAddress, in.cond,
                                        in.reason);
        }
        break;
    }
    case CoreSignal::CheckCapability: {
        qlm::core::CheckCapability in;
        decoded = decode(parameters, in);
        if (!decoded || !isMine(function, in.technology)) {
            break;
        }
        coreInfo(mClientName, function, "wifiCredentialsList.size():", static_cast<unsigned>(in.credentials.size()));
        if (in.credentials.empty()) {
            coreError(mClientName, function, "wifiCredentialsList is empty! Return!");
            break;
        }
        logCredentials(function, in.credentials);
        receiveCheckCapability(in.deviceId, in.technology, in.deviceSppNodePath, in.btMacAddress, in.credentials);
        break;
    }
    case CoreSignal::CoreRequestDone: {
        qlm::core::CoreRequestDone in;
        decoded = decode(parameters, in);
        if (!decoded) {
            break;
        }
        // The answer belongs to the facade that asked; the other cores of the process skip it.
        if (in.coreRequest >= COREREQ_MAX || mPendingRequests[in.coreRequest] == 0) {
            coreInfo(mClientName, function, "No request of this client awaits it. Skipped. _coreRequest:",
                     in.coreRequest);
            break;
        }
        --mPendingRequests[in.coreRequest];
        receiveCoreRequestDone(in.coreRequest, in.result, in.coreInfo);
        break;
    }
    case CoreSignal::NoticeToCoreLinkLoss: {
        qlm::core::NoticeToCoreLinkLoss in;
        decoded = decode(parameters, in);
        if (decoded) {
            receiveNoticeToCoreLinkLoss(in.information);
        }
        break;
    }
    case CoreSignal::NoticeToCore: {
        qlm::core::NoticeToCore in;
        decoded = decode(parameters, in);
        // A technology notice goes to that technology's core; the others to every core.
        if (decoded && (in.notice != NOTICE_TECHNOLOGY ||
                        isMine(function, qlm::core::technologyFromText(in.information2)))) {
            receiveNoticeToCore(in.notice, in.information1, in.information2);
        }
        break;
    }
    case CoreSignal::Unknown:
        return;
    }
    if (!decoded) {
        coreError(mClientName, function, "Some arguments are wrong");
    }
}

void Impl::logCredentials(const char* function, const std::list<WIFI_CREDENTIALS_s>& credentials) const
{
    unsigned index = 0;
    for (const WIFI_CREDENTIALS_s& record : credentials) {
        coreInfo(mClientName, function, "wifiCredentialsList[", index, "]", "'s Info.", " ssid:", record.mSsid,
                 ", password:", qlm::core::maskedPassword(record.mPassword), ", channel:",
                 static_cast<unsigned>(record.mChannel), ", securityType:", record.mSecurityType, ", port:",
                 record.mPort, ", ip:", record.mIpAddress, ", bssid:", record.mBssid);
        ++index;
    }
}

void Impl::receiveActionToCore(VOSK_REQUEST_e const& action, TECHNOLOGY_e const& technology,
                               std::string const& deviceId, unsigned const& vendorId, unsigned const& productId,
                               unsigned const& portNum, std::string const& serial, std::string const& devNode,
                               std::string const& macAddress, CONNECT_CONDITION_e const& cond,
                               VOSK_DISCONN_REASON_e const& reason)
{
    coreInfo(mClientName, __func__, "_action:", action, ", _technology:", technology, ", _deviceId:", deviceId,
             ", _vendorId:", vendorId, ", _productId:", productId, ", _portNum:", portNum, ", _serial:", serial,
             ", _devNode:", devNode, ", _reason:", reason);
    if (!hasCallback(__func__)) {
        return;
    }
    switch (action) {
    case VOSK_REQ_FIND_TECHNOLOGY:
        mpCoreCB->onRcvFindTechnology(vendorId, productId, portNum, serial, devNode);
        break;
    case VOSK_REQ_SESSION_CONNECT:
        mpCoreCB->onRcvReqConnect(technology, deviceId, vendorId, productId, portNum, serial, devNode, macAddress,
                                  cond);
        break;
    case VOSK_REQ_SESSION_DISCONNECT:
        mpCoreCB->onRcvReqDisconnect(technology, deviceId, vendorId, productId, portNum, serial, devNode, reason);
        break;
    case VOSK_REQ_CHECK_CAPABILITY:
        mpCoreCB->onRcvReqCheckCapability(technology, deviceId, vendorId, productId);
        break;
    default:
        coreError(mClientName, __func__, "Unexpected _action!");
        break;
    }
}

void Impl::receiveActionToCoreWireless(VOSK_REQUEST_e const& action, TECHNOLOGY_e const& technology,
                                       std::string const& deviceId, std::string const& information,
                                       std::string const& macAddress, CONNECT_CONDITION_e const& cond,
                                       VOSK_DISCONN_REASON_e const& reason)
{
    coreInfo(mClientName, __func__, "_action:", action, ", _technology:", technology, ", _deviceId:", deviceId,
             ", _information:", information, ", _macAddress:", macAddress, ", _cond:", cond);
    if (!hasCallback(__func__)) {
        return;
    }
    if (action == VOSK_REQ_SESSION_CONNECT) {
        mpCoreCB->onRcvReqConnectWireless(deviceId, technology, information, macAddress, cond);
        return;
    }
    if (action != VOSK_REQ_SESSION_DISCONNECT) {
        coreError(mClientName, __func__, "Unexpected _action!");
        return;
    }
    switch (technology) {
    case TECH_ANDROIDAUTO_WIRELESS:
        mpCoreCB->onRcvReqDisconnectWireless(technology, deviceId, information, reason);
        break;
    case TECH_SPP:
    case TECH_CARPLAY_WIRELESS:
    case TECH_IPOD_WIRELESS:
        mpCoreCB->onRcvReqDisconnectWireless(technology, deviceId, macAddress, reason);
        break;
    default:
        coreError(mClientName, __func__, "Unexpected _technology!");
        break;
    }
}

void Impl::receiveCheckCapability(std::string const& deviceId, TECHNOLOGY_e const& technology,
                                  std::string const& deviceSppNodePath, std::string const& BTMacAddress,
                                  std::list<WIFI_CREDENTIALS_s> const& wifiCredentialsList)
{
    coreInfo(mClientName, __func__, "_deviceId:", deviceId, ", _technology:", technology, ", _deviceSppNodePath:",
             deviceSppNodePath, ", _BTMacAddress:", BTMacAddress, ", _wifiCredentialsList.size():",
             static_cast<unsigned>(wifiCredentialsList.size()));
    if (!hasCallback(__func__)) {
        return;
    }
    mpCoreCB->onRcvReqCheckCapabilityWirelessEx(deviceId, technology, deviceSppNodePath, BTMacAddress,
                                                wifiCredentialsList);
    if (wifiCredentialsList.empty()) {
        coreError(mClientName, __func__, "Received _wifiCredentialsList is empty! Return!");
        return;
    }
    const WIFI_CREDENTIALS_s first = wifiCredentialsList.front();
    mpCoreCB->onRcvReqCheckCapabilityWireless(deviceId, technology, deviceSppNodePath, BTMacAddress, first);
}

void Impl::receiveCoreRequestDone(CORE_REQUEST_e const& coreRequest, VOSK_RESULT_e const& result,
                                  std::string const& coreInfoText)
{
    coreInfo(mClientName, __func__, "_coreRequest:", coreRequest, ", _result:", result, ", _coreInfo:", coreInfoText);
    if (!hasCallback(__func__)) {
        return;
    }
    mpCoreCB->onRcvReqDone(coreRequest, result, coreInfoText);
}

void Impl::receiveNoticeToCoreLinkLoss(std::string const& information)
{
    coreInfo(mClientName, __func__, "information :", information);
    if (!hasCallback(__func__)) {
        return;
    }
    mpCoreCB->onRcvInfoLinkLoss(information);
}

void Impl::receiveNoticeToCore(VOSK_NOTICE_e notice, std::string const& information1,
                               std::string const& information2)
{
    coreInfo(mClientName, __func__, "_notice:", notice, " _information1:", information1, " _information2:",
             information2);
    const bool known = notice == CHANGED_DEVICE_ID || notice == NOTICE_DEVICE_STATUS_INACTIVE ||
                       notice == NOTICE_DEVICE_STATUS_ACTIVE || notice == NOTICE_TECHNOLOGY;
    if (!known) {
        coreWarn(mClientName, __func__, "notice type is invalid");
        return;
    }
    if (!hasCallback(__func__)) {
        return;
    }
    if (notice == CHANGED_DEVICE_ID) {
        mpCoreCB->onRcvChangedDeviceID(information1, information2);
    } else if (notice == NOTICE_DEVICE_STATUS_INACTIVE) {
        mpCoreCB->onRcvDeviceStatusChanged(DEVICE_STATE_INACTIVE, information1);
    } else if (notice == NOTICE_DEVICE_STATUS_ACTIVE) {
        mpCoreCB->onRcvDeviceStatusChanged(DEVICE_STATE_ACTIVE, information1);
    } else {
        mpCoreCB->onRcvNotice(notice, information1, qlm::core::technologyFromText(information2), "");
    }
}
