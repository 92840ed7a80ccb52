// The log context of one device list and the start of its lines.
#include "tarq/devices/lists/ListLog.h"

ListLog::ListLog(const char* contextId, const char* description) : mContext{}
{
    vosk::VoskLogWrapper::instance(true)->registerContext(mContext, contextId, description);
}

ListLog::~ListLog()
{
    vosk::VoskLogWrapper::instance(true)->unregisterContext(mContext);
}

std::string listLineStart(const char* listTag, const char* operation)
{
    return std::string(listTag) + "[" + operation + "] ";
}
