#pragma once
// The start of every QlmHandlerBluetooth line, "[HD_B][operation] ", and its value forms.

#include <string>

#include "tarq/handlers/bluetooth/QlmHandlerBluetooth.h"
#include "tarq/handlers/list/HandlerListLog.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

namespace bt_log {

inline std::string tag(const char* operation)
{
    return std::string("[HD_B][") + operation + "] ";
}

using handler_list_log::number;
using handler_list_log::text;

} // namespace bt_log
