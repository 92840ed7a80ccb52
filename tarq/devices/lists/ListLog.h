#pragma once
// The log context of one device list and the start of its lines.

#include <string>

#include "tarq/runtime/log/VoskLogWrapper.h"

// The log context of one device list and the start of its lines: the list's tag, then the
// operation in square brackets and one blank. Errors and warnings carry their markers after it.
class ListLog {
public:
    ListLog(const char* contextId, const char* description, const char* tag);
    ~ListLog();
    ListLog(const ListLog&) = delete;
    ListLog& operator=(const ListLog&) = delete;

    template <typename... Values>
    void info(const char* operation, const Values&... values)
    {
        vosk::log(&mContext, DLT_LOG_INFO, prefix(operation), values...);
    }
    template <typename... Values>
    void debug(const char* operation, const Values&... values)
    {
        vosk::log(&mContext, DLT_LOG_DEBUG, prefix(operation), values...);
    }
    template <typename... Values>
    void warn(const char* operation, const Values&... values)
    {
        vosk::log(&mContext, DLT_LOG_WARN, prefix(operation) + "@@@ WARN. ", values...);
    }
    template <typename... Values>
    void error(const char* operation, const Values&... values)
    {
        vosk::log(&mContext, DLT_LOG_ERROR, prefix(operation) + "@@@ ERR. ", values...);
    }

private:
    std::string prefix(const char* operation) const;

    DltContext mContext;
    std::string mTag;
};
