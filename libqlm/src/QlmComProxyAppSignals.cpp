// The application facade's signals: decoding of the daemon's four application signals and their
// dispatch to the registered callbacks.
#include "libqlm/src/ImplQlmComProxyApp.h"

#include <cstring>

using qlml::kErr;
using qlml::kWarn;

namespace {

// Notices of the daemon to applications that the facade passes on.
constexpr uint32_t kNoticeTechnologySelection = 3;
constexpr uint32_t kNoticeServiceRequestLimitExceeded = 4;
constexpr uint32_t kNoticeLinkLoss = 7;

// One signal's arguments with the type they must have; a signal of another type is dropped,
// since reading it as this type would end the process.
bool hasType(GVariant* parameters, const char* type)
{
    return parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE(type));
}

std::string textOf(const gchar* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

} // namespace

void QlmComProxyApp::onQlmLibraryAppCallBack(GDBusConnection* _connection, const char* _senderName,
                                             const char* _objectPath, const char* _interfaceName,
                                             const char* _signalName, GVariant* _parameters, void* _userData)
{
    auto* facade = static_cast<QlmComProxyApp*>(_userData);
    if (facade == nullptr || _signalName == nullptr) {
        return;
    }
    // A signal still queued for a facade that is going is dropped.
    runIfLive(facade, [&] {
        facade->handleSignal(_connection, _senderName, _objectPath, _interfaceName, _signalName, _parameters);
    });
}

void QlmComProxyApp::handleSignal(GDBusConnection* _connection, const char* _senderName, const char* _objectPath,
                                  const char* _interfaceName, const char* _signalName, GVariant* _parameters)
{
    ImplQlmComProxyApp& impl = *mImplQlmComProxyApp;
    impl.log(DLT_LOG_INFO, "onQlmLibraryAppCallBack", "signal_name:", std::string(_signalName));
    if (_connection == nullptr || _senderName == nullptr || _objectPath == nullptr || _interfaceName == nullptr) {
        impl.log(DLT_LOG_WARN, "onQlmLibraryAppCallBack", kWarn,
                 "connection, sender_name, object_path, interface_name  nullptr:");
    }
    if (!isSenderTheDaemon(_senderName)) {
        return;
    }
    struct Decoder {
        const char* name;
        const char* type;
        void (*decode)(ImplQlmComProxyApp& impl, GVariant* parameters);
    };
    static const Decoder decoders[] = {
        {"appRequestDone", "(uusu)",
         [](ImplQlmComProxyApp& impl, GVariant* parameters) {
             guint32 appRequest = 0;
             guint32 result = 0;
             const gchar* deviceId = nullptr;
             guint32 technology = 0;
             g_variant_get(parameters, "(uu&su)", &appRequest, &result, &deviceId, &technology);
             impl.receiveAppRequestDone(static_cast<APP_REQUEST_e>(appRequest), static_cast<VOSK_RESULT_e>(result),
                                        textOf(deviceId), static_cast<TECHNOLOGY_e>(technology));
         }},
        {"checkFuncOpModeDone", "(uu)",
         [](ImplQlmComProxyApp& impl, GVariant* parameters) {
             guint32 function = 0;
             guint32 result = 0;
             g_variant_get(parameters, "(uu)", &function, &result);
             impl.receiveCheckFuncOpModeDone(static_cast<VOSK_FUNC_ITEM_e>(function),
                                             static_cast<VOSK_RESULT_e>(result));
         }},
        {"noticeToApp", "(usi)",
         [](ImplQlmComProxyApp& impl, GVariant* parameters) {
             guint32 notice = 0;
             const gchar* info1 = nullptr;
             gint32 info2 = 0;
             g_variant_get(parameters, "(u&si)", &notice, &info1, &info2);
             impl.receiveNoticeToApp(notice, textOf(info1), static_cast<uint32_t>(info2));
         }},
        {"noticeTechActiveInfo", "(a(ub))",
         [](ImplQlmComProxyApp& impl, GVariant* parameters) {
             std::vector<TECH_ACTIVE_INFO_s> infos;
             GVariantIter* iter = nullptr;
             g_variant_get(parameters, "(a(ub))", &iter);
             guint32 technology = 0;
             gboolean active = FALSE;
             while (g_variant_iter_loop(iter, "(ub)", &technology, &active)) {
                 TECH_ACTIVE_INFO_s info;
                 info.mTechnology = static_cast<TECHNOLOGY_e>(technology);
                 info.mActive = active != FALSE;
                 infos.push_back(info);
             }
             g_variant_iter_free(iter);
             impl.receiveNoticeTechActiveInfo(std::move(infos));
         }},
    };
    for (const Decoder& decoder : decoders) {
        if (std::strcmp(_signalName, decoder.name) != 0) {
            continue;
        }
        if (!hasType(_parameters, decoder.type)) {
            impl.log(DLT_LOG_ERROR, "onQlmLibraryAppCallBack", kErr, "Unexpected parameters of ",
                     std::string(_signalName), "! Drop!");
            return;
        }
        decoder.decode(impl, _parameters);
        return;
    }
}

std::list<QlmCallBackApp*> QlmComProxyApp::ImplQlmComProxyApp::callbacksToNotify(const char* operation,
                                                                                 const char* emptyWarning) const
{
    std::list<QlmCallBackApp*> list = callbacks();
    if (list.empty()) {
        log(DLT_LOG_WARN, operation, kWarn, emptyWarning);
    } else {
        log(DLT_LOG_INFO, operation, "mCbList.size() : ", static_cast<unsigned long>(list.size()));
    }
    return list;
}

void QlmComProxyApp::ImplQlmComProxyApp::receiveAppRequestDone(const APP_REQUEST_e& appRequest,
                                                               const VOSK_RESULT_e& result,
                                                               const std::string& deviceId,
                                                               const TECHNOLOGY_e& technology)
{
    log(DLT_LOG_INFO, __func__, "_appRequest:", static_cast<unsigned>(appRequest), ", _result:",
        static_cast<unsigned>(result), ", _deviceId:", deviceId, ", _technology:", static_cast<unsigned>(technology));
    const std::list<QlmCallBackApp*> list = callbacksToNotify(__func__, "(mCbList.size() == 0) is true. Return!");
    const int code = static_cast<int>(result);
    for (QlmCallBackApp* cb : list) {
        switch (appRequest) {
        case APPREQ_TECHNOLOGY_START:
            cb->onRcvResponseConnectService(deviceId, technology, code);
            break;
        case APPREQ_TECHNOLOGY_STOP:
            cb->onRcvResponseDisconnectService(deviceId, technology, code);
            break;
        case APPREQ_DEVICE_DELETE:
            cb->onRcvResponseRemoveDevice(deviceId, code);
            break;
        case APPREQ_DEVICE_REJECT:
            cb->onRcvResponseRejectTechnologySelection(deviceId, code);
            break;
        case APPREQ_PRIORITIZEDDEVICE_SET:
            cb->onRcvResponseSetPrioritizedDevice(code);
            break;
        default:
            log(DLT_LOG_ERROR, __func__, kErr, "Unexpected appRequest!");
            break;
        }
    }
}

void QlmComProxyApp::ImplQlmComProxyApp::receiveCheckFuncOpModeDone(const VOSK_FUNC_ITEM_e& function,
                                                                    const VOSK_RESULT_e& result)
{
    log(DLT_LOG_INFO, __func__, "_function:", static_cast<unsigned>(function), ", _result:",
        static_cast<unsigned>(result));
    const std::list<QlmCallBackApp*> list = callbacksToNotify(__func__, "mCbList is empty! Return!");
    for (QlmCallBackApp* cb : list) {
        switch (function) {
        case FUNC_FACTORY_RESET:
            cb->onRcvResponseRestoreFactorySettings(static_cast<int>(result));
            break;
        case FUNC_EMEGENCY_CALL:
        case FUNC_DOOR:
            break;
        default:
            log(DLT_LOG_ERROR, __func__, kErr, "Unexpected function item! _function:", static_cast<unsigned>(function));
            break;
        }
    }
}

void QlmComProxyApp::ImplQlmComProxyApp::receiveNoticeToApp(const uint32_t& notice, const std::string& info1,
                                                            const uint32_t& info2)
{
    log(DLT_LOG_INFO, __func__, "_notice:", notice, ", _info1:", info1, ", _info2:", info2);
    if (notice == UNREGISTERED_CLIENT) {
        // The client's own affair, not its callbacks': they hear the lists again once the new
        // registration is taken.
        mpOwner->registerAgain();
        return;
    }
    const std::list<QlmCallBackApp*> list = callbacksToNotify(__func__, "mCbList is empty! Return!");
    const auto technology = static_cast<TECHNOLOGY_e>(info2);
    for (QlmCallBackApp* cb : list) {
        switch (notice) {
        case UPDATED_KNOWN_LIST:
            if (!handleUpdatedDeviceInfo_l(DLIST_KNOWN, 1, cb)) {
                log(DLT_LOG_ERROR, __func__, kErr, "handleUpdatedDeviceInfo_l() failed!");
            }
            break;
        case UPDATED_DISCOVERED_LIST:
            if (!handleUpdatedDeviceInfo_l(DLIST_DISCOVERED, 1, cb)) {
                log(DLT_LOG_ERROR, __func__, kErr, "handleUpdatedDeviceInfo_l() failed!");
            }
            break;
        case kNoticeTechnologySelection:
            cb->onRcvUpdateGetTechnologySelection(info1, 1);
            break;
        case kNoticeServiceRequestLimitExceeded:
            cb->onRcvUpdateIncomingServiceRequestLimitExceeded(info1, technology, 1);
            break;
        case kNoticeLinkLoss:
            cb->onRcvNoticeLinkLossToApp(info1, technology, 1);
            break;
        default:
            log(DLT_LOG_ERROR, __func__, kErr, "Unexpected notice!");
            break;
        }
    }
}

void QlmComProxyApp::ImplQlmComProxyApp::receiveNoticeTechActiveInfo(std::vector<TECH_ACTIVE_INFO_s> infos)
{
    log(DLT_LOG_INFO, __func__, "infos.size:", static_cast<unsigned long>(infos.size()));
    const std::list<QlmCallBackApp*> list = callbacksToNotify(__func__, "mCbList is empty! Return!");
    for (QlmCallBackApp* cb : list) {
        if (cb->onRcvTechActiveInfo(infos)) {
            log(DLT_LOG_INFO, __func__, "onRcvTechActiveInfo() success");
        } else {
            log(DLT_LOG_ERROR, __func__, kErr, "onRcvTechActiveInfo() fail");
        }
    }
}
