#pragma once
// The start of every QlmHandler line, "[HDLR][operation] ", and its value forms.

#include <string>

#include "common/Technology.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

namespace handler_log {

inline std::string tag(const char* operation)
{
    return std::string("[HDLR][") + operation + "] ";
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
