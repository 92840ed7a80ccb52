#pragma once
// The start of the procedure's lines, whichever of its files writes them.

#include <string>

#include "tarq/procedure/QlmProcedure.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

namespace procedure_log {

// "[P_ZX][<operation>] ", the start of every procedure line.
inline std::string tag(const char* operation)
{
    return std::string("[P_ZX][") + operation + "] ";
}

} // namespace procedure_log
