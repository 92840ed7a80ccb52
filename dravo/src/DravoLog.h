#pragma once

// The HiCar service's log line macro.

#include "platform/plumex/TraceLevels.h"
#include "platform/plumex/plumex.h"

// Every line of the HiCar service goes to the trace library under the service's log context;
// each text begins with the tag of the class that writes it ("[HC]", "[QLM]", "[HMI]", ...).
namespace dravo {
constexpr int kLogContext = 2048;
} // namespace dravo

#define HC_LOG(level, ...) zq_log_print(__FILE__, __func__, __LINE__, level, ::dravo::kLogContext, 0, __VA_ARGS__)
