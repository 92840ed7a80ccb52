#pragma once
// Log form of every QlmHandler line: "[HDLR][operation] " and the values.

#include <string>

#include "common/Technology.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

// Log form of every QlmHandler line: "[HDLR][operation] " and the values.
namespace handler_log {

inline std::string tag(const char* operation)
{
    return std::string("[HDLR][") + operation + "] ";
}

template <typename... Values>
void info(const char* operation, Values... values)
{
    vosk::log(&QlmHandler::TARQ_HANDLER, DLT_LOG_INFO, tag(operation), values...);
}

template <typename... Values>
void debug(const char* operation, Values... values)
{
    vosk::log(&QlmHandler::TARQ_HANDLER, DLT_LOG_DEBUG, tag(operation), values...);
}

template <typename... Values>
void warn(const char* operation, Values... values)
{
    vosk::log(&QlmHandler::TARQ_HANDLER, DLT_LOG_WARN, tag(operation), "@@@ WARN. ", values...);
}

template <typename... Values>
void error(const char* operation, Values... values)
{
    vosk::log(&QlmHandler::TARQ_HANDLER, DLT_LOG_ERROR, tag(operation), "@@@ ERR. ", values...);
}

inline std::string text(TECHNOLOGY_e technology)
{
    return std::to_string(static_cast<unsigned>(technology)) + getTechnologyName(technology);
}

template <typename Enum>
unsigned number(Enum value)
{
    return static_cast<unsigned>(value);
}

} // namespace handler_log
