#pragma once
// The start of every QlmHandlerVorsk line, "[HD_U][operation] ", and its value forms.

#include <string>

#include "tarq/handlers/list/HandlerListLog.h"
#include "tarq/handlers/vorsk/QlmHandlerVorsk.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

namespace vorsk_log {

inline std::string tag(const char* operation)
{
    return std::string("[HD_U][") + operation + "] ";
}

// Enumeration values as "<number>(<display name>)", plain numbers for the rest.
using handler_list_log::number;
using handler_list_log::text;

} // namespace vorsk_log
