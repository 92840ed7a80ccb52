#pragma once
// The lines of the procedure, whichever of its files writes them.

#include "tarq/procedure/PrefixedLog.h"

#include <string>
#include "tarq/procedure/QlmProcedure.h"

namespace procedure_log {

// The lines of the procedure, whichever of its files writes them.
inline const PrefixedLog kLog(QlmProcedure::TARQ_PROCEDURE, "P_ZX");

// "[P_ZX][<operation>] ", the start of every procedure line.
inline std::string tag(const char* operation)
{
    return std::string("[P_ZX][") + operation + "] ";
}

} // namespace procedure_log
