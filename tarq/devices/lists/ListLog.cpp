// The log context of one device list and the start of its lines.
#include "tarq/devices/lists/ListLog.h"

ListLog::ListLog(const char* contextId, const char* description, const char* tag) : mContext{}, mTag(tag)
{
    vosk::VoskLogWrapper::instance(true)->registerContext(mContext, contextId, description);
}

ListLog::~ListLog()
{
    vosk::VoskLogWrapper::instance(true)->unregisterContext(mContext);
}

std::string ListLog::prefix(const char* operation) const
{
    return mTag + "[" + operation + "] ";
}
