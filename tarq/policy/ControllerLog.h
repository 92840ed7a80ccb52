#pragma once
// The lines of the controller, whichever of its files writes them.

#include "tarq/policy/QlmController.h"
#include "tarq/procedure/PrefixedLog.h"

#include <string>

namespace controller_log {

// The lines of the controller, whichever of its files writes them.
inline const PrefixedLog kLog(QlmController::TARQ_CONTROLLER, "QLMC");

// "[QLMC][<operation>] ", the start of every controller line.
inline std::string tag(const char* operation)
{
    return std::string("[QLMC][") + operation + "] ";
}

} // namespace controller_log
