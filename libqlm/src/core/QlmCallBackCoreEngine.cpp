// The core-engine callbacks' default bodies, which log that they are not implemented.
#include "QlmCallBackCoreEngine.h"

#include "libqlm/src/QlmLibLog.h"

namespace {

DltContext QLMCBCORE;

// The one line of an operation that the core did not override.
void notImplementedByCore(const char* operation)
{
    vosk::log(&QLMCBCORE, DLT_LOG_WARN, std::string("[CBCORE] ") + qlml::kWarn + operation + " not implemented");
}

} // namespace

class QLM_HIDDEN QlmCallBackCoreEngine::ImplQlmCallBackCoreEngine {
public:
    virtual ~ImplQlmCallBackCoreEngine() = default;
};

QlmCallBackCoreEngine::QlmCallBackCoreEngine() : mImplQlmCallBackCoreEngine(std::make_unique<ImplQlmCallBackCoreEngine>())
{
    vosk::VoskLogWrapper::instance(true)->registerContext(QLMCBCORE, "CB_C", "qlm_callback_coreengine");
    vosk::log(&QLMCBCORE, DLT_LOG_INFO, "[CBCORE] QlmCallBackCoreEngine() constructor");
}

QlmCallBackCoreEngine::~QlmCallBackCoreEngine()
{
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLMCBCORE);
}

void QlmCallBackCoreEngine::onRcvFindTechnology(const unsigned&, const unsigned&, const unsigned&, const std::string&,
                                                const std::string&)
{
    notImplementedByCore(__func__);
}

void QlmCallBackCoreEngine::onRcvReqConnect(const TECHNOLOGY_e&, const std::string&, const unsigned&, const unsigned&,
                                            const unsigned&, const std::string&, const std::string&,
                                            const std::string&, const CONNECT_CONDITION_e&)
{
    notImplementedByCore(__func__);
}

void QlmCallBackCoreEngine::onRcvReqConnectWireless(const std::string&, const TECHNOLOGY_e&, const std::string&,
                                                    const std::string&, const CONNECT_CONDITION_e&)
{
    notImplementedByCore(__func__);
}

void QlmCallBackCoreEngine::onRcvReqDisconnect(const TECHNOLOGY_e&, const std::string&, const unsigned&,
                                               const unsigned&, const unsigned&, const std::string&,
                                               const std::string&, const VOSK_DISCONN_REASON_e&)
{
    notImplementedByCore(__func__);
}

void QlmCallBackCoreEngine::onRcvReqDisconnectWireless(const TECHNOLOGY_e&, const std::string&, const std::string&,
                                                       const VOSK_DISCONN_REASON_e&)
{
    notImplementedByCore(__func__);
}

void QlmCallBackCoreEngine::onRcvReqDone(const CORE_REQUEST_e&, const VOSK_RESULT_e&, const std::string&)
{
    notImplementedByCore(__func__);
}

void QlmCallBackCoreEngine::onRcvReqCheckCapability(const TECHNOLOGY_e&, const std::string&, const unsigned&,
                                                    const unsigned&)
{
    notImplementedByCore(__func__);
}

void QlmCallBackCoreEngine::onRcvReqCheckCapabilityWireless(const std::string&, const TECHNOLOGY_e&,
                                                            const std::string&, const std::string&,
                                                            const WIFI_CREDENTIALS_s&)
{
    notImplementedByCore(__func__);
}

void QlmCallBackCoreEngine::onRcvReqCheckCapabilityWirelessEx(const std::string&, const TECHNOLOGY_e&,
                                                              const std::string&, const std::string&,
                                                              const std::list<WIFI_CREDENTIALS_s>&)
{
    notImplementedByCore(__func__);
}

void QlmCallBackCoreEngine::onRcvInfoLinkLoss(const std::string&)
{
    notImplementedByCore(__func__);
}

void QlmCallBackCoreEngine::onRcvInfoLinkLossIP(const std::string&)
{
    notImplementedByCore(__func__);
}

void QlmCallBackCoreEngine::onRcvChangedDeviceID(const std::string&, const std::string&)
{
    notImplementedByCore(__func__);
}

void QlmCallBackCoreEngine::onRcvOriginalDeviceInfo(const std::string&, const TECHNOLOGY_e&, const unsigned&,
                                                    const unsigned&)
{
    notImplementedByCore(__func__);
}

void QlmCallBackCoreEngine::onRcvDeviceStatusChanged(const DEVICE_STATE_e&, const std::string&)
{
    notImplementedByCore(__func__);
}

void QlmCallBackCoreEngine::onRcvNotice(const VOSK_NOTICE_e&, const std::string&, const TECHNOLOGY_e&,
                                        const std::string&)
{
    notImplementedByCore(__func__);
}
