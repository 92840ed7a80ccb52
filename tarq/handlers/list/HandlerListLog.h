#pragma once
// The start of every QlmHandlerList line, "[HD_L][operation] ", and its value forms.

#include <string>

#include "common/Technology.h"
#include "tarq/handlers/list/HandlerListTypes.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

namespace handler_list_log {

inline std::string tag(const char* operation)
{
    return std::string("[HD_L][") + operation + "] ";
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
