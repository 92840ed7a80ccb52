// The questions a core asks the daemon and waits for: the device id of a phone, the head
// unit's Wi-Fi credentials and its Bluetooth address.
#include <gio/gio.h>

#include "QlmComProxyCoreEngine.h"
#include "QlmLibUtil.h"
#include "libqlm/QlmCommunicatorProxyGenerated.h"
#include "libqlm/src/core/CoreLog.h"
#include "libqlm/src/core/CoreReportValues.h"
#include "libqlm/src/core/ImplQlmComProxyCoreEngine.h"

using qlm::core::coreError;
using qlm::core::coreInfo;
using Impl = QlmComProxyCoreEngine::ImplQlmComProxyCoreEngine;

bool Impl::sendActionFromCoreSync(CLIENT_TYPE_e clientType, const CORE_REQUEST_e& request,
                                  const std::string& coreInfoText, std::string& information,
                                  std::list<WIFI_CREDENTIALS_s>& wifiCredentialsList, const bool& boolInfo,
                                  const std::string& strInfo)
{
    coreInfo(mClientName, __func__, "");
    QlmComProxy::ProxyHold proxy = mpOwner->holdProxy();
    if (!proxy) {
        return false;
    }
    if (request != COREREQ_GET_DEVID && request != COREREQ_GET_WIFI_CREDENTIALS && request != COREREQ_GET_HU_BT_MAC) {
        return false;
    }
    gchar* strResult = nullptr;
    GVariant* credentials = nullptr;
    GError* error = nullptr;
    // The bus's default reply time bounds the wait.
    const bool dbusProcessed = com_zorv_qlm_communicator_call_action_from_core_sync(
                                   proxy.get(), static_cast<guint>(clientType), request,
                                   QlmLibUtil::toValidUtf8(coreInfoText).c_str(), boolInfo,
                                   QlmLibUtil::toValidUtf8(strInfo).c_str(), &strResult, &credentials, nullptr,
                                   &error) != FALSE;
    if (error != nullptr) {
        coreInfo(mClientName, __func__, "error:", std::string(error->message));
        g_error_free(error);
    }
    bool answered = false;
    if (request == COREREQ_GET_WIFI_CREDENTIALS) {
        if (!dbusProcessed) {
            coreError(mClientName, __func__, "dbusProcessed is false! Return!");
        } else if (!qlm::core::appendCredentials(credentials, wifiCredentialsList)) {
            coreError(mClientName, __func__, "Some arguments are wrong");
        } else {
            coreInfo(mClientName, __func__, "_wifiCredentialsList.size():",
                     static_cast<unsigned>(wifiCredentialsList.size()));
            if (wifiCredentialsList.empty()) {
                coreError(mClientName, __func__, "wifiCredentialsList is empty! Return!");
            } else {
                logCredentials(__func__, wifiCredentialsList);
                answered = true;
            }
        }
    } else if (dbusProcessed && strResult != nullptr) {
        information = strResult;
        answered = true;
    } else {
        coreError(mClientName, __func__, "(!dbusProcessed || (information == nullptr)) is true! Return!");
    }
    g_free(strResult);
    if (credentials != nullptr) {
        g_variant_unref(credentials);
    }
    return answered;
}

bool QlmComProxyCoreEngine::sendReqGetDeviceIdSync(const CLIENT_TYPE_e& clientType, const CORE_REQUEST_e& request,
                                                   const TECHNOLOGY_e& technology, std::string& deviceId)
{
    coreInfo(mClientName, __func__, "_clientType:", clientType, ", _technology:", technology);
    if (request != COREREQ_GET_DEVID) {
        coreError(mClientName, __func__, "Not CORE_REQUEST_e::COREREQ_GET_DEVID!");
        return false;
    }
    CLIENT_TYPE_e clientTypeSent = clientType;
    std::string coreInfoText;
    if (!qlm::core::deviceIdQueryOf(technology, clientTypeSent, coreInfoText)) {
        coreError(mClientName, __func__, "_technology is not valid. Return !!!");
        return false;
    }
    std::list<WIFI_CREDENTIALS_s> scratch;
    const bool ret = mImplQlmComProxyCoreEngine->sendActionFromCoreSync(clientTypeSent, request, coreInfoText,
                                                                        deviceId, scratch, false, "");
    coreInfo(mClientName, __func__, "ret:", ret, ", _deviceId:", deviceId);
    return ret;
}

bool QlmComProxyCoreEngine::sendReqGetDeviceIdSync(const CLIENT_TYPE_e& clientType, const CORE_REQUEST_e& request,
                                                   const TECHNOLOGY_e& technology, const std::string& macAddr,
                                                   std::string& deviceId)
{
    coreInfo(mClientName, __func__, "_clientType:", clientType, ", _technology:", technology, ", _macAddr:", macAddr);
    if (request != COREREQ_GET_DEVID) {
        coreError(mClientName, __func__, "Not CORE_REQUEST_e::COREREQ_GET_DEVID!");
        return false;
    }
    std::list<WIFI_CREDENTIALS_s> scratch;
    const bool ret = mImplQlmComProxyCoreEngine->sendActionFromCoreSync(
        clientType, request, qlm::core::coreInfoForAddressQuery(technology), deviceId, scratch, false, macAddr);
    coreInfo(mClientName, __func__, "ret:", ret, ", _deviceId:", deviceId, ", _macAddr:", macAddr);
    return ret;
}

bool QlmComProxyCoreEngine::sendReqGetWifiCredentialsSync(const CLIENT_TYPE_e& clientType,
                                                          const CORE_REQUEST_e& request,
                                                          WIFI_CREDENTIALS_s& credentials)
{
    coreInfo(mClientName, __func__, "_clientType:", clientType);
    if (request != COREREQ_GET_WIFI_CREDENTIALS) {
        coreError(mClientName, __func__, "Not CORE_REQUEST_e::COREREQ_GET_WIFI_CREDENTIALS!");
        return false;
    }
    std::string scratch;
    std::list<WIFI_CREDENTIALS_s> received;
    if (!mImplQlmComProxyCoreEngine->sendActionFromCoreSync(clientType, request, "", scratch, received, false, "")) {
        return false;
    }
    if (received.empty()) {
        coreError(mClientName, __func__, "Received _wifiCredentialsList is empty! Return!");
        return false;
    }
    credentials = received.front();
    return true;
}

bool QlmComProxyCoreEngine::sendReqGetWifiCredentialsSyncEx(const CLIENT_TYPE_e& clientType,
                                                            const CORE_REQUEST_e& request,
                                                            std::list<WIFI_CREDENTIALS_s>& credentialsList)
{
    coreInfo(mClientName, __func__, "_clientType:", clientType);
    if (request != COREREQ_GET_WIFI_CREDENTIALS) {
        coreError(mClientName, __func__, "Not CORE_REQUEST_e::COREREQ_GET_WIFI_CREDENTIALS!");
        return false;
    }
    std::string scratch;
    return mImplQlmComProxyCoreEngine->sendActionFromCoreSync(clientType, request, "", scratch, credentialsList, false,
                                                              "");
}

bool QlmComProxyCoreEngine::sendReqGetHUBTMacAddressSync(const CLIENT_TYPE_e& clientType,
                                                         const CORE_REQUEST_e& request, std::string& macAddress)
{
    coreInfo(mClientName, __func__, "_clientType:", clientType);
    if (request != COREREQ_GET_HU_BT_MAC) {
        coreError(mClientName, __func__, "Not CORE_REQUEST_e::COREREQ_GET_HU_BT_MAC!");
        return false;
    }
    std::list<WIFI_CREDENTIALS_s> scratch;
    return mImplQlmComProxyCoreEngine->sendActionFromCoreSync(clientType, request, "", macAddress, scratch, false, "");
}
