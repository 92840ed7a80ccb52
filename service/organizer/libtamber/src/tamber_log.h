#pragma once

// The profile library's log filter and log lines.

#include "platform/plumex/TraceLevels.h"
#include "platform/plumex/plumex.h"

#include <cstdint>

// The library's log filter. Lines belong to a module of the Bluetooth application's module
// numbering; each module has a tag, a lowest level and the two trace context ids its lines are
// printed with. A module's lines are dropped while its bit of the filter mask is set.
namespace tamber {

constexpr int kModuleUtil = 4;
constexpr int kModuleOrglib = 21;
constexpr int kModuleCount = 22;

constexpr int kLevelInfo = plumex::kTraceInfo;
constexpr int kLevelError = plumex::kTraceError;

struct LogModuleOptions {
    const char* tag;
    int minLevel;
    int context;
    int subContext;
};

const LogModuleOptions& logOptions(int module);
bool logEnabled(int module, int level);

// The error lines of the accessors and phonebook operations, for a slot and for an entry.
void logSlotError(const char* function, int32_t slot);
void logEntryError(const char* function, int32_t slot, int32_t index);

// A profile slot in 0 to 3; negative values are invalid.
bool slotValid(int32_t slot);

} // namespace tamber

// Every line starts "BT#<tag>:<function>:"; `function` is the exported function the line
// belongs to, also when a shared helper writes it.
#define TAMBER_LOG_AS(module, function, level, format, ...)                                            \
    do {                                                                                               \
        if (::tamber::logEnabled(module, level)) {                                                     \
            const ::tamber::LogModuleOptions& tamberModule_ = ::tamber::logOptions(module);            \
            zq_log_print(__FILE__, "", __LINE__, level, tamberModule_.context, tamberModule_.subContext, \
                         "BT#%s:%s:" format, tamberModule_.tag, function, ##__VA_ARGS__);              \
        }                                                                                              \
    } while (0)

#define TAMBER_LOG(level, format, ...) TAMBER_LOG_AS(::tamber::kModuleOrglib, __func__, level, format, ##__VA_ARGS__)
