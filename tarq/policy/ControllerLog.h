#pragma once
// The lines of the controller, whichever of its files writes them.

#include "tarq/policy/QlmController.h"
#include "tarq/procedure/PrefixedLog.h"

namespace controller_log {

// The lines of the controller, whichever of its files writes them.
inline const PrefixedLog kLog(QlmController::TARQ_CONTROLLER, "QLMC");

} // namespace controller_log
