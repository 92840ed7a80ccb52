#pragma once
// The hub's frame-side log lines and their trace context.

#include "platform/plumex/TraceLevels.h"

namespace qlm {

// Trace context of the hub's frame-side classes.
constexpr int kLogContext = 2816;

// One line "[function] text" with the hub's trace context; skipped at once when the trace
// library would drop the level.
void klogPrint(const char* file, const char* function, int line, int level, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

} // namespace qlm

#define KLOG(level, format, ...) qlm::klogPrint(__FILE__, __func__, __LINE__, level, format, ##__VA_ARGS__)
#define KLOG_VERBOSE(format, ...) KLOG(plumex::kTraceVerbose, format, ##__VA_ARGS__)
#define KLOG_DEBUG(format, ...) KLOG(plumex::kTraceDebug, format, ##__VA_ARGS__)
#define KLOG_INFO(format, ...) KLOG(plumex::kTraceInfo, format, ##__VA_ARGS__)
#define KLOG_WARN(format, ...) KLOG(plumex::kTraceWarning, "@@@ WARN. " format, ##__VA_ARGS__)
#define KLOG_ERROR(format, ...) KLOG(plumex::kTraceError, "@@@ ERR. " format, ##__VA_ARGS__)
