#pragma once
// The start of every QlmHandlerWLan line, "[HD_W][operation] ", and its value forms.

#include <string>

#include "tarq/handlers/list/HandlerListLog.h"
#include "tarq/handlers/wlan/QlmHandlerWLan.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

namespace wlan_log {

inline std::string tag(const char* operation)
{
    return std::string("[HD_W][") + operation + "] ";
}

// Enumeration values as "<number>(<display name>)", plain numbers for the rest.
using handler_list_log::number;
using handler_list_log::text;

} // namespace wlan_log
