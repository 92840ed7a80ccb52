#pragma once
// The start of every QlmHandlerApp line, "[HD_A][operation] ", and its value forms.

#include <string>

#include "tarq/handlers/app/QlmHandlerApp.h"
#include "tarq/handlers/list/HandlerListLog.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

namespace app_log {

inline std::string tag(const char* operation)
{
    return std::string("[HD_A][") + operation + "] ";
}

using handler_list_log::number;
using handler_list_log::text;

} // namespace app_log
