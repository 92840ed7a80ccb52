// The application callbacks' default bodies, which log that they are not implemented.
#include "QlmCallBackApp.h"

#include "libqlm/src/QlmLibLog.h"

namespace {

DltContext QLMCBCAPP;

void notImplemented(const char* operation)
{
    vosk::log(&QLMCBCAPP, DLT_LOG_WARN, "[CBAPP] @@@ WARN. ", operation, " not implemented");
}

} // namespace

class QLM_HIDDEN QlmCallBackApp::ImplQlmCallBackApp {
public:
    virtual ~ImplQlmCallBackApp() = default;
};

QlmCallBackApp::QlmCallBackApp() : mImplQlmCallBackApp(new ImplQlmCallBackApp())
{
    vosk::VoskLogWrapper::instance(true)->registerContext(QLMCBCAPP, "CB_A", "qlm_callback_app");
    vosk::log(&QLMCBCAPP, DLT_LOG_INFO, "[CBAPP] QlmCallBackApp() constructor");
}

QlmCallBackApp::~QlmCallBackApp()
{
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLMCBCAPP);
    delete mImplQlmCallBackApp;
}

void QlmCallBackApp::onRcvResponseAbortDiscovery(int) { notImplemented(__func__); }
void QlmCallBackApp::onRcvResponseConnectService(std::string, TECHNOLOGY_e, int) { notImplemented(__func__); }
void QlmCallBackApp::onRcvResponseDisconnectService(std::string, TECHNOLOGY_e, int) { notImplemented(__func__); }
void QlmCallBackApp::onRcvResponseEmergencyCallIndicator(int) { notImplemented(__func__); }
void QlmCallBackApp::onRcvResponseReconnectSuspend(int) { notImplemented(__func__); }
void QlmCallBackApp::onRcvResponseRejectTechnologySelection(std::string, int) { notImplemented(__func__); }
void QlmCallBackApp::onRcvResponseRemoveDevice(std::string, int) { notImplemented(__func__); }
void QlmCallBackApp::onRcvResponseRestoreFactorySettings(int) { notImplemented(__func__); }
void QlmCallBackApp::onRcvResponseSetPrioritizedDevice(int) { notImplemented(__func__); }
void QlmCallBackApp::onRcvResponseStartReconnect(int) { notImplemented(__func__); }
void QlmCallBackApp::onRcvResponseStartDiscovery(int) { notImplemented(__func__); }
void QlmCallBackApp::onRcvUpdateDeviceDisconnectionInfo(std::string, TECHNOLOGY_e, int, int) { notImplemented(__func__); }
void QlmCallBackApp::onRcvUpdateDiscoveredDevices(std::list<DEVICE>&, int) { notImplemented(__func__); }
void QlmCallBackApp::onRcvUpdateEmergencyCallIndicator(bool, int) { notImplemented(__func__); }
void QlmCallBackApp::onRcvUpdateGetTechnologySelection(std::string, int) { notImplemented(__func__); }
void QlmCallBackApp::onRcvUpdateIncomingServiceRequestLimitExceeded(std::string, TECHNOLOGY_e, int)
{
    notImplemented(__func__);
}
void QlmCallBackApp::onRcvNoticeLinkLossToApp(std::string, TECHNOLOGY_e, int) { notImplemented(__func__); }
void QlmCallBackApp::onRcvUpdateKnownDevices(std::list<DEVICE>&, int) { notImplemented(__func__); }
void QlmCallBackApp::onRcvUpdateSingleDeviceCoexMode(bool, int) { notImplemented(__func__); }
bool QlmCallBackApp::onRcvTechActiveInfo(std::vector<TECH_ACTIVE_INFO_s>)
{
    notImplemented(__func__);
    return true;
}
