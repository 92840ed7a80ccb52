#pragma once
// The start of the controller's lines, whichever of its files writes them.

#include <string>

#include "tarq/policy/QlmController.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

namespace controller_log {

// "[QLMC][<operation>] ", the start of every controller line.
inline std::string tag(const char* operation)
{
    return std::string("[QLMC][") + operation + "] ";
}

} // namespace controller_log
