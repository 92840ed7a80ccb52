#pragma once
// The lines of the procedure, whichever of its files writes them.

#include "tarq/procedure/PrefixedLog.h"
#include "tarq/procedure/QlmProcedure.h"

namespace procedure_log {

// The lines of the procedure, whichever of its files writes them.
inline const PrefixedLog kLog(QlmProcedure::TARQ_PROCEDURE, "P_ZX");

} // namespace procedure_log
