#pragma once
// Log form of every QlmHandlerList line: "[HD_L][operation] " and the values.

#include <string>

#include "common/Technology.h"
#include "tarq/handlers/list/HandlerListTypes.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

// Log form of every QlmHandlerList line: "[HD_L][operation] " and the values.
namespace handler_list_log {

inline std::string tag(const char* operation)
{
    return std::string("[HD_L][") + operation + "] ";
}

template <typename... Values>
void info(const char* operation, Values... values)
{
    vosk::log(&QlmHandlerList::HD_L, DLT_LOG_INFO, tag(operation), values...);
}

template <typename... Values>
void debug(const char* operation, Values... values)
{
    vosk::log(&QlmHandlerList::HD_L, DLT_LOG_DEBUG, tag(operation), values...);
}

template <typename... Values>
void warn(const char* operation, Values... values)
{
    vosk::log(&QlmHandlerList::HD_L, DLT_LOG_WARN, tag(operation), "@@@ WARN. ", values...);
}

// A list that is cleared or read while empty: the usual case, detail.
inline void alreadyEmpty(const char* operation, const char* text)
{
    vosk::log(&QlmHandlerList::HD_L, DLT_LOG_DEBUG, tag(operation), text);
}

template <typename... Values>
void error(const char* operation, Values... values)
{
    vosk::log(&QlmHandlerList::HD_L, DLT_LOG_ERROR, tag(operation), "@@@ ERR. ", values...);
}

// An enumeration value as its number followed by its display name.
inline std::string text(TECHNOLOGY_e technology)
{
    return std::to_string(static_cast<unsigned>(technology)) + getTechnologyName(technology);
}

inline std::string text(APPREQ_TYPE type)
{
    return std::to_string(static_cast<unsigned>(type)) + getAppReqTypeName(type);
}

inline std::string text(PORT_RESET_TYPE type)
{
    return std::to_string(static_cast<unsigned>(type)) + getPortResetTypeName(type);
}

// A plain number: the core request kinds and the requests to services are logged so.
template <typename Enum>
unsigned number(Enum value)
{
    return static_cast<unsigned>(value);
}

} // namespace handler_list_log
