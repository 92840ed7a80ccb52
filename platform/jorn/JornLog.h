#pragma once

#include "platform/plumex/TraceLevels.h"
#include "platform/plumex/plumex.h"

namespace jorn {

// Trace channel of the IPC library's own lines.
constexpr int kLogChannel = 1280;

} // namespace jorn

// One line of the IPC library: "[jorn] " and the text; errors and warnings carry the usual
// "@@@ ERR. " and "@@@ WARN. " markers.
#define JORN_LOG(level, format, ...) \
    zq_log_print(__FILE__, __func__, __LINE__, level, jorn::kLogChannel, 0, "[jorn] " format, ##__VA_ARGS__)
#define JORN_ERROR(format, ...) JORN_LOG(plumex::kTraceError, "@@@ ERR. " format, ##__VA_ARGS__)
#define JORN_WARN(format, ...) JORN_LOG(plumex::kTraceWarning, "@@@ WARN. " format, ##__VA_ARGS__)
