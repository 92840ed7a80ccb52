// Facade of an application client: its requests to the daemon and the daemon's answers.
#include "libqlm/src/ImplQlmComProxyApp.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "QlmLibUtil.h"
#include "libqlm/QlmCommunicatorProxyGenerated.h"

using qlml::kErr;
using qlml::kWarn;

DltContext QLMLIBAPP;

namespace {

constexpr const char kAppTag[] = "[QLMLIBAPP]";

void registerAppContext()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(QLMLIBAPP, "LIBA", "qlm_library_application");
}

// The four signals of application clients, in the order of their subscription.
constexpr const char* kAppSignals[] = {"appRequestDone", "checkFuncOpModeDone", "noticeToApp", "noticeTechActiveInfo"};

// The process's one facade of a client type (the fallback for unexpected types has the key 0),
// made by the first call for that type.
template <int Key>
QlmComProxyApp* instanceOf(const CLIENT_TYPE_e& type, const std::string& clientName, QlmCallBackApp* cb)
{
    static QlmComProxyApp instance(type, clientName, cb);
    return &instance;
}

} // namespace

const std::string QlmComProxyApp::ImplQlmComProxyApp::IMPL_CLASS_NAME = "ImplQlmComProxyApp";

QlmComProxyApp::ImplQlmComProxyApp::ImplQlmComProxyApp(QlmComProxyApp* owner, std::string clientName)
    : mInitialized(false),
      mSubIdAppRequestDone(0),
      mSubIdCheckFuncOpModeDone(0),
      mSubIdNoticeToApp(0),
      mSubIdNoticeTechActiveInfo(0),
      mpOwner(owner),
      mClientName(std::move(clientName)),
      mpDeviceArray(nullptr),
      mpValidDeviceArray(nullptr),
      mSubscribedConnection(nullptr)
{
}

QlmComProxyApp::ImplQlmComProxyApp::~ImplQlmComProxyApp()
{
    unsubscribe();
    delete[] mpDeviceArray;
    delete[] mpValidDeviceArray;
}

bool QlmComProxyApp::ImplQlmComProxyApp::addCallback(QlmCallBackApp* cb)
{
    std::lock_guard<std::mutex> lock(mCbMutex);
    if (!mCbList.empty()) {
        log(DLT_LOG_INFO, "getInstance", "current mCbList.size() : ", static_cast<unsigned long>(mCbList.size()));
        for (const QlmCallBackApp* registered : mCbList) {
            if (registered == cb) {
                log(DLT_LOG_ERROR, "getInstance", kErr, "The same callback has been registered already! Not add more!");
                return false;
            }
        }
    }
    log(DLT_LOG_INFO, "getInstance", "do.. instance.mCbList.push_back(_cbApp)");
    mCbList.push_back(cb);
    return true;
}

std::list<QlmCallBackApp*> QlmComProxyApp::ImplQlmComProxyApp::callbacks() const
{
    std::lock_guard<std::mutex> lock(mCbMutex);
    return mCbList;
}

bool QlmComProxyApp::ImplQlmComProxyApp::subscribeOn(GDBusConnection* connection)
{
    // Made anew on every appearance of the daemon, on the connection opened for it: those of an
    // earlier connection may have ended with it.
    unsubscribe();
    mSubscribedConnection = static_cast<GDBusConnection*>(g_object_ref(connection));
    guint* ids[] = {&mSubIdAppRequestDone, &mSubIdCheckFuncOpModeDone, &mSubIdNoticeToApp, &mSubIdNoticeTechActiveInfo};
    for (std::size_t i = 0; i < 4; ++i) {
        // Only the daemon's name may send these; the handler checks the sender once more.
        *ids[i] = g_dbus_connection_signal_subscribe(connection, mpOwner->mBusName, mpOwner->mBusName, kAppSignals[i],
                                                     mpOwner->mObjectPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                     &QlmComProxyApp::onQlmLibraryAppCallBack, mpOwner, nullptr);
    }
    return true;
}

void QlmComProxyApp::ImplQlmComProxyApp::unsubscribe()
{
    if (mSubscribedConnection == nullptr) {
        return;
    }
    for (guint* id : {&mSubIdAppRequestDone, &mSubIdCheckFuncOpModeDone, &mSubIdNoticeToApp, &mSubIdNoticeTechActiveInfo}) {
        if (*id != 0) {
            g_dbus_connection_signal_unsubscribe(mSubscribedConnection, *id);
            *id = 0;
        }
    }
    g_object_unref(mSubscribedConnection);
    mSubscribedConnection = nullptr;
}

bool QlmComProxyApp::ImplQlmComProxyApp::sendActionFromApp(APP_REQUEST_e action, const std::string& deviceId,
                                                           TECHNOLOGY_e technology,
                                                           const std::string& deviceIdToReplace)
{
    log(DLT_LOG_INFO, __func__, "_action:", static_cast<unsigned>(action), ", _deviceId:", deviceId,
        ", _technology:", static_cast<unsigned>(technology), ", _deviceIdToReplace:", deviceIdToReplace);
    const QlmComProxy::ProxyHold proxy = mpOwner->holdProxy();
    if (!proxy) {
        log(DLT_LOG_ERROR, __func__, "checkProxyAvailable() failed! Return!");
        return false;
    }
    com_zorv_qlm_communicator_call_action_from_app(
        proxy.get(), action, QlmLibUtil::toValidUtf8(deviceId).c_str(), technology,
        QlmLibUtil::toValidUtf8(deviceIdToReplace).c_str(), nullptr, nullptr, nullptr);
    return true;
}

bool QlmComProxyApp::ImplQlmComProxyApp::sendInformFromApp(APP_INFO_e info, const std::string& param1,
                                                           const std::string& param2)
{
    log(DLT_LOG_INFO, __func__, "_appInfo:", static_cast<unsigned>(info), ", _param1:", param1, ", _param2:", param2);
    const QlmComProxy::ProxyHold proxy = mpOwner->holdProxy();
    if (!proxy) {
        log(DLT_LOG_ERROR, __func__, "checkProxyAvailable() failed! Return!");
        return false;
    }
    com_zorv_qlm_communicator_call_inform_from_app(proxy.get(), info, QlmLibUtil::toValidUtf8(param1).c_str(),
                                                   QlmLibUtil::toValidUtf8(param2).c_str(), nullptr, nullptr, nullptr);
    return true;
}

QlmComProxyApp* QlmComProxyApp::getInstance(const CLIENT_TYPE_e& _clientType, std::string _clientName,
                                            QlmCallBackApp* _cbApp)
{
    registerAppContext();
    qlml::libLog(QLMLIBAPP, DLT_LOG_INFO, kAppTag, __func__, "mClientType:", static_cast<int>(_clientType),
                 ", mClientName:", _clientName);
    QlmComProxyApp* instance = getInstance_l(_clientType, _clientName, _cbApp);
    if (instance == nullptr) {
        qlml::libLog(QLMLIBAPP, DLT_LOG_ERROR, kAppTag, __func__, kErr, "mpInstance is nullptr! exit(0)!");
        std::exit(0);
    }
    if (_clientName == ImplQlmComProxyApp::IMPL_CLASS_NAME) {
        return instance;
    }
    if (_cbApp == nullptr) {
        qlml::libLog(QLMLIBAPP, DLT_LOG_WARN, kAppTag, __func__, kWarn, "_cbApp is nullptr!");
        return instance;
    }
    instance->mImplQlmComProxyApp->addCallback(_cbApp);
    return instance;
}

QlmComProxyApp* QlmComProxyApp::getInstance_l(const CLIENT_TYPE_e& _clientType, std::string _clientName,
                                              QlmCallBackApp* _cbApp)
{
    qlml::libLog(QLMLIBAPP, DLT_LOG_INFO, kAppTag, __func__, "mClientType:", static_cast<int>(_clientType),
                 ", mClientName:", _clientName);
    switch (_clientType) {
    case CLIENT_APP:
        return instanceOf<CLIENT_APP>(_clientType, _clientName, _cbApp);
    case CLIENT_APP_CARPLAY:
        return instanceOf<CLIENT_APP_CARPLAY>(_clientType, _clientName, _cbApp);
    case CLIENT_APP_ANDROIDAUTO:
        return instanceOf<CLIENT_APP_ANDROIDAUTO>(_clientType, _clientName, _cbApp);
    case CLIENT_APP_MIRRORLINK:
        return instanceOf<CLIENT_APP_MIRRORLINK>(_clientType, _clientName, _cbApp);
    case CLIENT_APP_CARLIFE:
        return instanceOf<CLIENT_APP_CARLIFE>(_clientType, _clientName, _cbApp);
    case CLIENT_APP_IPOD:
        return instanceOf<CLIENT_APP_IPOD>(_clientType, _clientName, _cbApp);
    default:
        break;
    }
    qlml::libLog(QLMLIBAPP, DLT_LOG_ERROR, kAppTag, __func__, kErr, "Unexpected _clientType! Create Dummy!");
    return instanceOf<0>(_clientType, _clientName, _cbApp);
}

QlmComProxyApp::QlmComProxyApp(const CLIENT_TYPE_e& _clientType, const std::string& _clientName,
                               QlmCallBackApp* _cbApp)
    : QlmComProxy(_clientType, _clientName, _cbApp), mImplQlmComProxyApp(new ImplQlmComProxyApp(this, mClientName))
{
    registerAppContext();
    mImplQlmComProxyApp->log(DLT_LOG_INFO, __func__, "constructor");
}

QlmComProxyApp::~QlmComProxyApp()
{
    leaveLiveInstances();
    mImplQlmComProxyApp->log(DLT_LOG_INFO, __func__, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLMLIBAPP);
    delete mImplQlmComProxyApp;
    mImplQlmComProxyApp = nullptr;
}

bool QlmComProxyApp::doInitialize()
{
    mImplQlmComProxyApp->log(DLT_LOG_INFO, __func__);
    if (mImplQlmComProxyApp->mInitialized) {
        mImplQlmComProxyApp->log(DLT_LOG_WARN, __func__, kWarn, "Aleady initialized! Return!");
        return true;
    }
    mImplQlmComProxyApp->mInitialized = prepareToCommunicateWithStub();
    return mImplQlmComProxyApp->mInitialized;
}

bool QlmComProxyApp::doRelease()
{
    mImplQlmComProxyApp->log(DLT_LOG_INFO, __func__);
    return true;
}

bool QlmComProxyApp::subscribe()
{
    mImplQlmComProxyApp->log(DLT_LOG_INFO, __func__);
    if (mConnection == nullptr) {
        mImplQlmComProxyApp->log(DLT_LOG_ERROR, __func__, kErr, "Connection is null!");
        return false;
    }
    return mImplQlmComProxyApp->subscribeOn(mConnection);
}

bool QlmComProxyApp::lazyInitialize()
{
    return mImplQlmComProxyApp->lazyInitialize(mClientName);
}

void QlmComProxyApp::onRegistered()
{
    mImplQlmComProxyApp->deliverListsAgain();
}

bool QlmComProxyApp::doServiceConnect(std::string _deviceId, TECHNOLOGY_e _technology, std::string _deviceIdToReplace)
{
    mImplQlmComProxyApp->log(DLT_LOG_INFO, __func__, "_deviceId:", _deviceId, ", _serviceType:",
                             static_cast<unsigned>(_technology), ", _deviceIdToReplace:", _deviceIdToReplace);
    return mImplQlmComProxyApp->sendActionFromApp(APPREQ_TECHNOLOGY_START, _deviceId, _technology, _deviceIdToReplace);
}

bool QlmComProxyApp::doServiceDisconnect(std::string _deviceId, TECHNOLOGY_e _technology)
{
    mImplQlmComProxyApp->log(DLT_LOG_INFO, __func__, "_deviceId:", _deviceId, ", _serviceType:",
                             static_cast<unsigned>(_technology));
    return mImplQlmComProxyApp->sendActionFromApp(APPREQ_TECHNOLOGY_STOP, _deviceId, _technology, "");
}

bool QlmComProxyApp::doRejectTechnologySelection(std::string _deviceId)
{
    mImplQlmComProxyApp->log(DLT_LOG_INFO, __func__, "_deviceId:", _deviceId);
    return mImplQlmComProxyApp->sendActionFromApp(APPREQ_DEVICE_REJECT, _deviceId, TECH_MAX, "");
}

bool QlmComProxyApp::doRemoveDevice(std::string _deviceId)
{
    mImplQlmComProxyApp->log(DLT_LOG_INFO, __func__, "_deviceId:", _deviceId);
    return mImplQlmComProxyApp->sendActionFromApp(APPREQ_DEVICE_DELETE, _deviceId, TECH_MAX, "");
}

bool QlmComProxyApp::doSetPrioritizedDevice(std::string _deviceId)
{
    mImplQlmComProxyApp->log(DLT_LOG_INFO, __func__, "_deviceId:", _deviceId);
    return mImplQlmComProxyApp->sendActionFromApp(APPREQ_PRIORITIZEDDEVICE_SET, _deviceId, TECH_MAX, "");
}

bool QlmComProxyApp::doReconnectSuspend(bool _suspend)
{
    mImplQlmComProxyApp->log(DLT_LOG_INFO, __func__, "_suspend:", _suspend);
    return mImplQlmComProxyApp->sendActionFromApp(APPREQ_SUSPEND, _suspend ? "true" : "false", TECH_MAX, "");
}

// The daemon does not answer these two over D-Bus (its reply to actionFromApp says only that
// a request was queued): they are answered from the known list that it publishes for clients.
bool QlmComProxyApp::checkPaired(std::string _deviceId)
{
    mImplQlmComProxyApp->log(DLT_LOG_INFO, __func__, "_deviceId:", _deviceId);
    std::vector<std::string> paired;
    const bool answer = !_deviceId.empty() && mImplQlmComProxyApp->readPairedIds(paired) &&
                        std::find(paired.begin(), paired.end(), _deviceId) != paired.end();
    mImplQlmComProxyApp->log(DLT_LOG_INFO, __func__, "paired:", answer);
    return answer;
}

bool QlmComProxyApp::checkMaxPaired()
{
    mImplQlmComProxyApp->log(DLT_LOG_INFO, __func__);
    std::vector<std::string> paired;
    const bool answer = mImplQlmComProxyApp->readPairedIds(paired) && paired.size() >= kKnownDevicesSlots;
    mImplQlmComProxyApp->log(DLT_LOG_INFO, __func__, "paired devices:", static_cast<unsigned long>(paired.size()),
                             ", full:", answer);
    return answer;
}

bool QlmComProxyApp::doSetEmergencyCallIndicator(bool _active)
{
    mImplQlmComProxyApp->log(DLT_LOG_INFO, __func__, "<TBD> _active:", _active);
    return true;
}

bool QlmComProxyApp::sendErrorMessage(std::string _message, std::string _key)
{
    mImplQlmComProxyApp->log(DLT_LOG_INFO, __func__, "_message:", _message, ", _key:", _key);
    return mImplQlmComProxyApp->sendInformFromApp(APPINFO_ERROR_MESSAGE, _message, _key);
}
