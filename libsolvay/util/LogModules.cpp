// The library's log modules.
#include "libsolvay/util/LogModules.h"

#include "platform/btapp/BtAppServices.h"

#include <cstdarg>
#include <cstdio>

extern "C" {

uint64_t dlog = 0;

dlog_option dlog_options[kSolvayLogModuleCount] = {
    {"MAIN", 0, 0x300, 0x100},      {"THREADBASE", 192, 0x300, 0x100}, {"CIRCMSG", 192, 0x300, 0x100},
    {"PROTOCOL", 0, 0x300, 0x100},  {"UTIL", 0, 0x300, 0x100},         {"IPCRECV", 192, 0x300, 0x100},
    {"IPCSEND", 0, 0x300, 0x100},   {"USUALWORK", 192, 0x300, 0x100},  {"YVX", 0, 0x300, 0x100},
    {"BRAX", 0, 0x300, 0x100},      {"CONN", 0, 0x300, 0x100},         {"HF", 0, 0xb00, 0x100},
    {"ORG", 0, 0x100, 0x100},       {"MSG", 0, 0x100, 0x100},          {"BTAUD", 0, 0x300, 0x100},
    {"NFC", 0, 0x300, 0x100},       {"KVRA", 0, 0x300, 0x100},         {"SPP", 0, 0x300, 0x100},
    {"SETT", 0, 0x300, 0x100},      {"PSO", 0, 0x300, 0x100},          {"ORGWORK", 192, 0x300, 0x100},
    {"ORGLIB", 0, 0x100, 0x100},
};

void dlog_set_filter(uint64_t mask)
{
    dlog = mask;
}

void dlog_disable_module(uint64_t mask)
{
    dlog |= mask;
}

uint64_t dlog_enable_module(uint64_t mask)
{
    dlog &= ~mask;
    return dlog;
}

uint64_t dlog_boot_marker(uint64_t value)
{
    return value;
}

} // extern "C"

void solvay_log(int module, int level, const char* file, int line, const char* function, const char* format, ...)
{
    if (module < 0 || module >= kSolvayLogModuleCount || (dlog & (uint64_t{1} << module)) != 0 ||
        level < dlog_options[module].minimumLevel) {
        return;
    }
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    const dlog_option& option = dlog_options[module];
    zq_log_print(file, "", line, level, option.firstContext, option.secondContext, "BT#%s:%s:%s", option.name,
                 function, text);
}

const char* solvay_masked(const char* secret)
{
    (void)secret;
    return "********";
}
