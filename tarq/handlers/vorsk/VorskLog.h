#pragma once
// Log form of every QlmHandlerVorsk line: "[HD_U][operation] " and the values.

#include <string>

#include "tarq/handlers/list/HandlerListLog.h"
#include "tarq/handlers/vorsk/QlmHandlerVorsk.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

// Log form of every QlmHandlerVorsk line: "[HD_U][operation] " and the values.
namespace vorsk_log {

inline std::string tag(const char* operation)
{
    return std::string("[HD_U][") + operation + "] ";
}

template <typename... Values>
void info(const char* operation, const Values&... values)
{
    vosk::log(&QlmHandlerVorsk::TARQ_HDLR_VORSK, DLT_LOG_INFO, tag(operation), values...);
}

template <typename... Values>
void debug(const char* operation, const Values&... values)
{
    vosk::log(&QlmHandlerVorsk::TARQ_HDLR_VORSK, DLT_LOG_DEBUG, tag(operation), values...);
}

template <typename... Values>
void warn(const char* operation, const Values&... values)
{
    vosk::log(&QlmHandlerVorsk::TARQ_HDLR_VORSK, DLT_LOG_WARN, tag(operation), "@@@ WARN. ", values...);
}

template <typename... Values>
void error(const char* operation, const Values&... values)
{
    vosk::log(&QlmHandlerVorsk::TARQ_HDLR_VORSK, DLT_LOG_ERROR, tag(operation), "@@@ ERR. ", values...);
}

// Enumeration values as "<number>(<display name>)", plain numbers for the rest.
using handler_list_log::number;
using handler_list_log::text;

} // namespace vorsk_log
