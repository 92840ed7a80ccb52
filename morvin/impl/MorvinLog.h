#pragma once

// The HiCar engine's log channel and macros.

#include "platform/plumex/plumex.h"
#include "platform/plumex/TraceLevels.h"

namespace morvin {

// Log channel of the HiCar engine. Its levels: detail 64, normal 128, refusals and failures 192.
constexpr int kLogChannel = 3072;
constexpr int kLogDetail = plumex::kTraceDebug;
constexpr int kLogNormal = plumex::kTraceInfo;
constexpr int kLogFailure = plumex::kTraceError;

} // namespace morvin

#define MLOG(level, format, ...) \
    zq_log_print(__FILE__, __func__, __LINE__, level, morvin::kLogChannel, 0, format, ##__VA_ARGS__)
