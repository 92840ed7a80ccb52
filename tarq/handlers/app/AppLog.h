#pragma once
// Log form of every QlmHandlerApp line: "[HD_A][operation] " and the values.

#include <string>

#include "tarq/handlers/app/QlmHandlerApp.h"
#include "tarq/handlers/list/HandlerListLog.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

// Log form of every QlmHandlerApp line: "[HD_A][operation] " and the values.
namespace app_log {

inline std::string tag(const char* operation)
{
    return std::string("[HD_A][") + operation + "] ";
}

template <typename... Values> void info(const char* operation, const Values&... values)
{
    vosk::log(&QlmHandlerApp::TARQ_HDLR_APP, DLT_LOG_INFO, tag(operation), values...);
}

template <typename... Values> void debug(const char* operation, const Values&... values)
{
    vosk::log(&QlmHandlerApp::TARQ_HDLR_APP, DLT_LOG_DEBUG, tag(operation), values...);
}

template <typename... Values> void warn(const char* operation, const Values&... values)
{
    vosk::log(&QlmHandlerApp::TARQ_HDLR_APP, DLT_LOG_WARN, tag(operation), "@@@ WARN. ", values...);
}

template <typename... Values> void error(const char* operation, const Values&... values)
{
    vosk::log(&QlmHandlerApp::TARQ_HDLR_APP, DLT_LOG_ERROR, tag(operation), "@@@ ERR. ", values...);
}

using handler_list_log::number;
using handler_list_log::text;

} // namespace app_log
