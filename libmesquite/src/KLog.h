#pragma once
// The hub's frame-side log lines and their trace context.

#include "platform/plumex/TraceLevels.h"
#include "platform/plumex/plumex.h"

namespace qlm {

// Trace context of the hub's frame-side classes.
constexpr int kLogContext = 2816;

// One line "[function] text" with the hub's trace context. KLOG asks the trace library first, so
// that a line it would drop costs neither the call nor its arguments (the hub's packet paths log
// a line per record at a level the car does not keep).
void klogPrint(const char* file, const char* function, int line, int level, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

} // namespace qlm

#define KLOG(level, format, ...)                                                          \
    do {                                                                                  \
        if (::zq_log_is_enabled(level) != 0) {                                            \
            qlm::klogPrint(__FILE__, __func__, __LINE__, level, format, ##__VA_ARGS__);   \
        }                                                                                 \
    } while (0)
#define KLOG_VERBOSE(format, ...) KLOG(plumex::kTraceVerbose, format, ##__VA_ARGS__)
#define KLOG_DEBUG(format, ...) KLOG(plumex::kTraceDebug, format, ##__VA_ARGS__)
#define KLOG_INFO(format, ...) KLOG(plumex::kTraceInfo, format, ##__VA_ARGS__)
#define KLOG_WARN(format, ...) KLOG(plumex::kTraceWarning, "@@@ WARN. " format, ##__VA_ARGS__)
#define KLOG_ERROR(format, ...) KLOG(plumex::kTraceError, "@@@ ERR. " format, ##__VA_ARGS__)
