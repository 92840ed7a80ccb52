#include "tarq/communicator/QlmSyncher.h"

DltContext QlmSyncher::QLM_SYNCHER;
QlmTimer QlmSyncher::mTimer;
std::function<void()> QlmSyncher::mTimeoutCallback;

std::string QlmSyncher::tag(const char* _method)
{
    return std::string("[SYNC][") + _method + "] ";
}

QlmSyncher* QlmSyncher::getInstance()
{
    // Built once, safe against concurrent first calls, and never destroyed: the process may
    // end while other threads still use it.
    static QlmSyncher* const instance = new QlmSyncher();
    return instance;
}

QlmSyncher::QlmSyncher()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(QLM_SYNCHER, "SYNC", "QlmSyncher");
    vosk::log(&QLM_SYNCHER, DLT_LOG_DEBUG, tag("QlmSyncher"), "constructor");
}

QlmSyncher::~QlmSyncher()
{
    vosk::log(&QLM_SYNCHER, DLT_LOG_DEBUG, tag("~QlmSyncher"), "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLM_SYNCHER);
}
