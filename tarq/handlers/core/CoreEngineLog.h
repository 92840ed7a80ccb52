#pragma once
// The start of every QlmHandlerCoreEngine line, "[HD_C][operation] ", and its value forms.

#include <string>

#include "tarq/handlers/core/QlmHandlerCoreEngine.h"
#include "tarq/handlers/list/HandlerListLog.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

namespace core_log {

inline std::string tag(const char* operation)
{
    return std::string("[HD_C][") + operation + "] ";
}

// Enumeration values as "<number>(<display name>)", plain numbers for the rest.
using handler_list_log::number;
using handler_list_log::text;

} // namespace core_log
