// Base of the client-side callback interfaces: the daemon's coming and going.
#include "QlmCallBackAgent.h"

#include "libqlm/src/QlmLibLog.h"

namespace {

DltContext QLMCBCAGENT;

} // namespace

QlmCallBackAgent::QlmCallBackAgent()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(QLMCBCAGENT, "CBAG", "qlm_callback_agent");
    vosk::log(&QLMCBCAGENT, DLT_LOG_INFO, "[CBAGENT] QlmCallBackAgent() constructor");
}

QlmCallBackAgent::~QlmCallBackAgent()
{
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLMCBCAGENT);
}

void QlmCallBackAgent::onRcvTARQReady(bool /*_isReady*/)
{
    vosk::log(&QLMCBCAGENT, DLT_LOG_WARN, "[CBAG] @@@ WARN. onRcvTARQReady not implemented");
}
