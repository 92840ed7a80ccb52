// The profile library's log filter and log lines.
#include "service/organizer/libtamber/src/tamber_log.h"

#include "service/organizer/libtamber/include/tamber_lib.h"

#include <atomic>

namespace {

// The filter may be changed by one thread while another loads.
std::atomic<uint64_t> gDisabledModules{0};

// Indexed by module number. Only the two modules this library writes for carry a tag; the
// others keep their place so that a mask means the same here as in the Bluetooth application.
constexpr tamber::LogModuleOptions kModules[tamber::kModuleCount] = {
    {"", 0, 256, 256},      {"", 0, 256, 256}, {"", 0, 256, 256}, {"", 0, 256, 256},
    {"UTIL", 0, 768, 256},  {"", 0, 256, 256}, {"", 0, 256, 256}, {"", 0, 256, 256},
    {"", 0, 256, 256},      {"", 0, 256, 256}, {"", 0, 256, 256}, {"", 0, 256, 256},
    {"", 0, 256, 256},      {"", 0, 256, 256}, {"", 0, 256, 256}, {"", 0, 256, 256},
    {"", 0, 256, 256},      {"", 0, 256, 256}, {"", 0, 256, 256}, {"", 0, 256, 256},
    {"", 0, 256, 256},      {"ORGLIB", 0, 256, 256},
};

} // namespace

namespace tamber {

const LogModuleOptions& logOptions(int module)
{
    return kModules[module];
}

bool logEnabled(int module, int level)
{
    const uint64_t bit = uint64_t{1} << module;
    return (gDisabledModules.load(std::memory_order_relaxed) & bit) == 0 && kModules[module].minLevel <= level;
}

void logSlotError(const char* function, int32_t slot)
{
    TAMBER_LOG_AS(kModuleOrglib, function, kLevelError, "error, profile_index[%d]\n", slot);
}

void logEntryError(const char* function, int32_t slot, int32_t index)
{
    TAMBER_LOG_AS(kModuleOrglib, function, kLevelError, "error, profile_index[%d] index[%d]\n", slot, index);
}

bool slotValid(int32_t slot)
{
    return is_valid_profile_index(static_cast<uint32_t>(slot)) != 0;
}

} // namespace tamber

extern "C" void dlog_set_filter(uint64_t disabled_modules)
{
    gDisabledModules.store(disabled_modules, std::memory_order_relaxed);
}

extern "C" void dlog_disable_module(uint64_t modules)
{
    gDisabledModules.fetch_or(modules, std::memory_order_relaxed);
}

extern "C" void dlog_enable_module(uint64_t modules)
{
    gDisabledModules.fetch_and(~modules, std::memory_order_relaxed);
}

extern "C" void dlog_boot_marker(const char* /*marker*/)
{
}
