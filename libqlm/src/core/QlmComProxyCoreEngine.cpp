// The core-engine facade: its instances, its subscriptions and the reports and requests that
// a core sends without waiting for the daemon.
#include "QlmComProxyCoreEngine.h"

#include <gio/gio.h>

#include "QlmLibUtil.h"
#include "libqlm/QlmCommunicatorProxyGenerated.h"
#include "libqlm/src/core/CoreLog.h"
#include "libqlm/src/core/CoreReportValues.h"
#include "libqlm/src/core/ImplQlmComProxyCoreEngine.h"

using qlm::core::coreError;
using qlm::core::coreInfo;
using Impl = QlmComProxyCoreEngine::ImplQlmComProxyCoreEngine;

namespace {

const std::string kNoClient;

// A text as D-Bus carries it.
std::string onBus(const std::string& text)
{
    return QlmLibUtil::toValidUtf8(text);
}

} // namespace

const std::string Impl::IMPL_CLASS_NAME = "ImplQlmComProxyCoreEngine";

Impl::ImplQlmComProxyCoreEngine(QlmComProxyCoreEngine* owner, const CLIENT_TYPE_e& clientType,
                                const std::string& clientName, QlmCallBackCoreEngine* callback)
    : mpOwner(owner), mClientName(clientName), mpCoreCB(callback), mClientType(clientType)
{
}

Impl::~ImplQlmComProxyCoreEngine()
{
    unsubscribe();
}

unsigned* Impl::subscriptionIdOf(qlm::core::CoreSignal signal)
{
    using qlm::core::CoreSignal;
    switch (signal) {
    case CoreSignal::ActionToCore: return &mSubIdActionToCore;
    case CoreSignal::ActionToCoreWireless: return &mSubIdActionToCoreWireless;
    case CoreSignal::CheckCapability: return &mSubIdCheckCapability;
    case CoreSignal::CoreRequestDone: return &mSubIdCoreRequestDone;
    case CoreSignal::NoticeToCoreLinkLoss: return &mSubIdNoticeToCoreLinkLoss;
    case CoreSignal::NoticeToCore: return &mSubIdNoticeToCore;
    case CoreSignal::Unknown: break;
    }
    return nullptr;
}

void Impl::subscribeOn(GDBusConnection* connection, const char* busName, const char* objectPath)
{
    // A new connection (the bus came back) gets subscriptions of its own; those on the old one
    // would never deliver again.
    if (connection != mSubscribedConnection) {
        unsubscribe();
        mSubscribedConnection = static_cast<GDBusConnection*>(g_object_ref(connection));
    }
    for (int index = 0; index < qlm::core::kCoreSignalCount; ++index) {
        unsigned* id = subscriptionIdOf(static_cast<qlm::core::CoreSignal>(index));
        if (*id != 0) {
            continue;
        }
        // Only the owner of the daemon's name is subscribed to; the handler checks the sender
        // again, since a signal addressed to this connection reaches it whatever the rule.
        *id = g_dbus_connection_signal_subscribe(connection, busName, busName, qlm::core::coreSignalNames()[index],
                                                 objectPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                 &QlmComProxyCoreEngine::onQlmLibraryCoreengineCallBack, mpOwner,
                                                 nullptr);
    }
}

void Impl::unsubscribe()
{
    if (mSubscribedConnection == nullptr) {
        return;
    }
    for (int index = 0; index < qlm::core::kCoreSignalCount; ++index) {
        unsigned* id = subscriptionIdOf(static_cast<qlm::core::CoreSignal>(index));
        if (*id != 0) {
            g_dbus_connection_signal_unsubscribe(mSubscribedConnection, *id);
            *id = 0;
        }
    }
    g_object_unref(mSubscribedConnection);
    mSubscribedConnection = nullptr;
}

void Impl::awaitRequestDone(CORE_REQUEST_e request)
{
    if (request < COREREQ_MAX) {
        ++mPendingRequests[request];
    }
}

bool Impl::isDeviceIdValid(std::string deviceId)
{
    coreInfo(mClientName, __func__, "_deviceId:", deviceId);
    switch (qlm::core::checkDeviceId(deviceId)) {
    case qlm::core::DeviceIdCheck::Valid:
        return true;
    case qlm::core::DeviceIdCheck::Empty:
        coreError(mClientName, __func__, "None DeviceID!");
        break;
    case qlm::core::DeviceIdCheck::NonDigit:
        coreError(mClientName, __func__, "deviceId has non-digit character!");
        break;
    }
    return false;
}

bool Impl::sendInformFromCore(CORE_INFO_e coreInfoValue, VOSK_REQUEST_e request, VOSK_RESULT_e result,
                              const std::string& deviceId, TECHNOLOGY_e technology, const std::string& strInfo1,
                              bool boolInfo, const std::string& strInfo2)
{
    coreInfo(mClientName, __func__, "");
    QlmComProxy::ProxyHold proxy = mpOwner->holdProxy();
    if (!proxy) {
        return false;
    }
    com_zorv_qlm_communicator_call_inform_from_core(proxy.get(), coreInfoValue, request, result,
                                                    onBus(deviceId).c_str(), technology, onBus(strInfo1).c_str(),
                                                    boolInfo, onBus(strInfo2).c_str(), nullptr, nullptr, nullptr);
    return true;
}

bool Impl::sendActionFromCore(CLIENT_TYPE_e clientType, CORE_REQUEST_e request, const std::string& coreInfoText,
                              bool boolInfo, const std::string& strInfo)
{
    coreInfo(mClientName, __func__, "");
    QlmComProxy::ProxyHold proxy = mpOwner->holdProxy();
    if (!proxy) {
        return false;
    }
    // Counted before the call goes out, so that an answer that comes at once finds it.
    awaitRequestDone(request);
    com_zorv_qlm_communicator_call_action_from_core(proxy.get(), static_cast<guint>(clientType), request,
                                                    onBus(coreInfoText).c_str(), boolInfo, onBus(strInfo).c_str(),
                                                    nullptr, nullptr, nullptr);
    return true;
}

QlmComProxyCoreEngine* QlmComProxyCoreEngine::getInstance(const CLIENT_TYPE_e& type, const std::string& clientName,
                                                          QlmCallBackCoreEngine* callback)
{
    qlm::core::registerCoreLog();
    coreInfo(kNoClient, __func__, "mClientType:", type, ", mClientName:", clientName);
    return getInstance_l(type, clientName, callback);
}

QlmComProxyCoreEngine* QlmComProxyCoreEngine::getInstance_l(const CLIENT_TYPE_e& type, const std::string& clientName,
                                                            QlmCallBackCoreEngine* callback)
{
    coreInfo(kNoClient, __func__, "mClientType:", type, ", mClientName:", clientName);
    switch (type) {
    case CLIENT_CORE_CARPLAY: {
        static QlmComProxyCoreEngine carPlay(type, clientName, callback);
        return &carPlay;
    }
    case CLIENT_CORE_ANDROIDAUTO: {
        static QlmComProxyCoreEngine androidAuto(type, clientName, callback);
        return &androidAuto;
    }
    case CLIENT_CORE_MIRRORLINK: {
        static QlmComProxyCoreEngine mirrorLink(type, clientName, callback);
        return &mirrorLink;
    }
    case CLIENT_CORE_CARLIFE: {
        static QlmComProxyCoreEngine carLife(type, clientName, callback);
        return &carLife;
    }
    default: {
        coreError(kNoClient, __func__, "Unexpected _clientType! Create Dummy!");
        static QlmComProxyCoreEngine dummy(type, clientName, callback);
        return &dummy;
    }
    }
}

QlmComProxyCoreEngine::QlmComProxyCoreEngine(const CLIENT_TYPE_e& type, const std::string& clientName,
                                             QlmCallBackCoreEngine* callback)
    : QlmComProxy(type, clientName, callback),
      mImplQlmComProxyCoreEngine(std::make_unique<Impl>(this, type, mClientName, callback))
{
    coreInfo(mClientName, __func__, "constructor");
}

QlmComProxyCoreEngine::~QlmComProxyCoreEngine()
{
    // First: no signal reaches the facade from now on, and one being handled has ended.
    leaveLiveInstances();
    coreInfo(mImplQlmComProxyCoreEngine->mClientName, __func__, "destructor");
    qlm::core::unregisterCoreLog();
    // Gives up the subscriptions with the private object.
    mImplQlmComProxyCoreEngine.reset();
}

bool QlmComProxyCoreEngine::doInitialize()
{
    coreInfo(mClientName, __func__, "");
    return prepareToCommunicateWithStub();
}

bool QlmComProxyCoreEngine::doRelease()
{
    coreInfo(mClientName, __func__, "");
    return true;
}

bool QlmComProxyCoreEngine::subscribe()
{
    coreInfo(mClientName, __func__, "mClientName:", mClientName);
    if (mConnection == nullptr) {
        vosk::log(&qlm::core::QLMLIBCORE, DLT_LOG_ERROR, "[QLMLIBCORE][" + mClientName + "][QLMLIBCORE] ",
                  qlml::kErr, "Connection is null!");
        return false;
    }
    mImplQlmComProxyCoreEngine->subscribeOn(mConnection, mBusName, mObjectPath);
    return true;
}

namespace {

// The report of an operation whose device id must be valid: refused with the reason logged.
bool refuseInvalid(Impl& impl, const char* operation, const std::string& deviceId)
{
    if (impl.isDeviceIdValid(deviceId)) {
        return false;
    }
    coreError(impl.mClientName, operation, "Device ID is NOT VALID: ", deviceId);
    return true;
}

} // namespace

bool QlmComProxyCoreEngine::responseFindTechnologyDone(const VOSK_RESULT_e& result, const std::string& deviceId,
                                                       const TECHNOLOGY_e& technology)
{
    Impl& impl = *mImplQlmComProxyCoreEngine;
    coreInfo(mClientName, __func__, "_result:", result, ", _deviceId:", deviceId, ", _technology:", technology);
    if (refuseInvalid(impl, __func__, deviceId)) {
        return false;
    }
    return impl.sendInformFromCore(COREINFO_ACTION_COMPLETE, VOSK_REQ_FIND_TECHNOLOGY, result, deviceId, technology,
                                   "", true, "");
}

bool QlmComProxyCoreEngine::responseConnectDone(const VOSK_RESULT_e& result, const std::string& deviceId,
                                                const TECHNOLOGY_e& technology, const std::string& friendlyName,
                                                const std::string& errorHint)
{
    coreInfo(mClientName, __func__, "_result:", result, ", _deviceId:", deviceId, ", _technology:", technology,
             ", _friendlyName:", friendlyName, ", _errorHint:", errorHint);
    return mImplQlmComProxyCoreEngine->sendInformFromCore(COREINFO_ACTION_COMPLETE, VOSK_REQ_SESSION_CONNECT, result,
                                                          deviceId, technology, friendlyName, true, errorHint);
}

bool QlmComProxyCoreEngine::responseIAP2ConnectDone(const VOSK_RESULT_e& result, const std::string& deviceId,
                                                    const TECHNOLOGY_e& technology, const bool& roleSwitchDone)
{
    coreInfo(mClientName, __func__, "_result:", result, ", _deviceId:", deviceId, ", _technology:", technology,
             ", _roleSwitchDone:", roleSwitchDone);
    return mImplQlmComProxyCoreEngine->sendInformFromCore(COREINFO_ACTION_COMPLETE, VOSK_REQ_IAP2_CONNECT, result,
                                                          deviceId, technology, "", roleSwitchDone, "");
}

bool QlmComProxyCoreEngine::sendDisconnectDone(const VOSK_RESULT_e& result, const std::string& deviceId,
                                               const TECHNOLOGY_e& technology)
{
    coreInfo(mClientName, __func__, "_result:", result, ", _deviceId:", deviceId, ", _technology:", technology);
    return mImplQlmComProxyCoreEngine->sendInformFromCore(COREINFO_ACTION_COMPLETE, VOSK_REQ_SESSION_DISCONNECT,
                                                          result, deviceId, technology, "", true, "");
}

bool QlmComProxyCoreEngine::sendIAP2DisconnectDone(const VOSK_RESULT_e& result, const std::string& deviceId,
                                                   const TECHNOLOGY_e& technology)
{
    coreInfo(mClientName, __func__, "_result:", result, ", _deviceId:", deviceId, ", _technology:", technology);
    return mImplQlmComProxyCoreEngine->sendInformFromCore(COREINFO_ACTION_COMPLETE, VOSK_REQ_IAP2_DISCONNECT, result,
                                                          deviceId, technology, "", true, "");
}

bool QlmComProxyCoreEngine::sendVideoSetupNotResponse(const std::string& deviceId, const TECHNOLOGY_e& technology)
{
    Impl& impl = *mImplQlmComProxyCoreEngine;
    coreInfo(mClientName, __func__, "_deviceId:", deviceId, ", _technology:", technology);
    if (refuseInvalid(impl, __func__, deviceId)) {
        return false;
    }
    return impl.sendInformFromCore(COREINFO_WAIT_FOR_USER, VOSK_REQ_SESSION_CONNECT, VOSKRES_SUCCESS, deviceId,
                                   technology, "", true, "");
}

bool QlmComProxyCoreEngine::sendFriendlyName(const std::string& deviceId, const TECHNOLOGY_e& technology,
                                             const std::string& friendlyName)
{
    Impl& impl = *mImplQlmComProxyCoreEngine;
    coreInfo(mClientName, __func__, "_deviceId:", deviceId, ", _technology:", technology, ", _friendlyName:",
             friendlyName);
    if (refuseInvalid(impl, __func__, deviceId)) {
        return false;
    }
    return impl.sendInformFromCore(COREINFO_FRIENDLY_NAME, VOSK_REQ_MAX, VOSKRES_NO_RESULT, deviceId, technology,
                                   friendlyName, true, "");
}

namespace {

// The three address and serial reports: no request, no result, no technology.
bool sendDeviceText(Impl& impl, const char* operation, CORE_INFO_e info, const std::string& deviceId,
                    const std::string& text)
{
    coreInfo(impl.mClientName, operation, "_deviceId:", deviceId, ", _info:", text);
    if (refuseInvalid(impl, operation, deviceId)) {
        return false;
    }
    return impl.sendInformFromCore(info, VOSK_REQ_MAX, VOSKRES_NO_RESULT, deviceId, TECH_MAX, text, true, "");
}

} // namespace

bool QlmComProxyCoreEngine::sendBTMACAddress(const std::string& deviceId, const std::string& macAddress)
{
    return sendDeviceText(*mImplQlmComProxyCoreEngine, __func__, COREINFO_BT_MAC, deviceId, macAddress);
}

bool QlmComProxyCoreEngine::sendWifiMACAddress(const std::string& deviceId, const std::string& macAddress)
{
    return sendDeviceText(*mImplQlmComProxyCoreEngine, __func__, COREINFO_WIFI_MAC, deviceId, macAddress);
}

bool QlmComProxyCoreEngine::sendUsbSerial(const std::string& deviceId, const std::string& serial)
{
    return sendDeviceText(*mImplQlmComProxyCoreEngine, __func__, COREINFO_USB_SERIAL, deviceId, serial);
}

namespace {

// The checks of both capability reports: a valid device id, and the friendly name with its
// non-printable bytes dropped (one log line per byte).
bool prepareCapability(Impl& impl, const char* operation, const std::string& deviceId,
                       const std::string& friendlyName, std::string& printable)
{
    if (refuseInvalid(impl, operation, deviceId)) {
        return false;
    }
    std::size_t dropped = 0;
    printable = qlm::core::printablePart(friendlyName, dropped);
    for (std::size_t count = 0; count < dropped; ++count) {
        coreInfo(impl.mClientName, operation, "friendlyName has non-printable character!");
    }
    return true;
}

} // namespace

bool QlmComProxyCoreEngine::sendCapability(const TECHNOLOGY_e& technology, const std::string& deviceId,
                                           const VOSK_RESULT_e& result, const std::string& friendlyName)
{
    Impl& impl = *mImplQlmComProxyCoreEngine;
    coreInfo(mClientName, __func__, "_technology:", technology, ", _deviceId:", deviceId, ", _result:", result,
             ", _friendlyName:", friendlyName);
    std::string printable;
    if (!prepareCapability(impl, __func__, deviceId, friendlyName, printable)) {
        return false;
    }
    VOSK_RESULT_e sent = VOSKRES_SUCCESS;
    bool available = false;
    if (!qlm::core::mapCapabilityResult(result, sent, available)) {
        coreError(mClientName, __func__, "Unexpected result! Return!");
        return false;
    }
    return impl.sendInformFromCore(COREINFO_CAPABILITY, VOSK_REQ_MAX, sent, deviceId, technology, printable, available,
                                   "");
}

bool QlmComProxyCoreEngine::sendCapability(const TECHNOLOGY_e& technology, const std::string& deviceId,
                                           const bool& available, const std::string& friendlyName)
{
    Impl& impl = *mImplQlmComProxyCoreEngine;
    coreInfo(mClientName, __func__, "_technology:", technology, ", _deviceId:", deviceId, ", _available:", available,
             ", _friendlyName:", friendlyName);
    std::string printable;
    if (!prepareCapability(impl, __func__, deviceId, friendlyName, printable)) {
        return false;
    }
    return impl.sendInformFromCore(COREINFO_CAPABILITY, VOSK_REQ_MAX, VOSKRES_NO_RESULT, deviceId, technology,
                                   printable, available, "");
}

bool QlmComProxyCoreEngine::sendRoleswitchStarted(const std::string& deviceId, const TECHNOLOGY_e& technology)
{
    coreInfo(mClientName, __func__, "Do nothing. Return true! ", "_deviceId:", deviceId, ", _technology:", technology);
    return true;
}

bool QlmComProxyCoreEngine::sendReqDisableBT(const CLIENT_TYPE_e& clientType, const CORE_REQUEST_e& request,
                                             const std::string& macAddr)
{
    coreInfo(mClientName, __func__, "_clientType:", clientType, ", _request:", request, ", _macAddr:", macAddr);
    if (request != COREREQ_DISABLE_BT) {
        coreError(mClientName, __func__, "Not CORE_REQUEST_e::COREREQ_DISABLE_BT!");
        return false;
    }
    return mImplQlmComProxyCoreEngine->sendActionFromCore(clientType, request, macAddr, false, "");
}

bool QlmComProxyCoreEngine::sendReqWifiStart(const CLIENT_TYPE_e& clientType, const std::string& deviceId)
{
    Impl& impl = *mImplQlmComProxyCoreEngine;
    coreInfo(mClientName, __func__, "_clientType:", clientType, ", _deviceId:", deviceId);
    if (refuseInvalid(impl, __func__, deviceId)) {
        return false;
    }
    return impl.sendActionFromCore(clientType, COREREQ_WIFI_START_FROM_MD, deviceId, false, "");
}

bool QlmComProxyCoreEngine::sendReqUserSwitch(const CLIENT_TYPE_e& clientType, const std::string& deviceId,
                                              const bool& mode)
{
    coreInfo(mClientName, __func__, "_clientType:", clientType, ", _deviceId:", deviceId, ", _mode:", mode);
    return mImplQlmComProxyCoreEngine->sendActionFromCore(clientType, COREREQ_USER_SWITCH, deviceId, mode, "");
}
