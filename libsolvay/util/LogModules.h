#pragma once
// The library's log modules. A line of module n and level L is written only while bit n of
// `dlog` is clear and L reaches the module's minimum level; it goes to the host's trace print
// with the module's two context numbers and begins "BT#<module>:<function>:".

#include <cstdint>

struct dlog_option {
    const char* name;
    int32_t minimumLevel;
    int32_t firstContext;
    int32_t secondContext;
};

enum SolvayLogModule : int {
    SOLVAY_LOG_MAIN = 0,
    SOLVAY_LOG_UTIL = 4,
    SOLVAY_LOG_CONN = 10,
    SOLVAY_LOG_SPP = 17,
};

constexpr int kSolvayLogModuleCount = 22;
constexpr int kSolvayLevelDefault = 96;
constexpr int kSolvayLevelInfo = 128;
constexpr int kSolvayLevelError = 192;

extern "C" {
extern uint64_t dlog;
extern dlog_option dlog_options[kSolvayLogModuleCount];

void dlog_set_filter(uint64_t mask);
void dlog_disable_module(uint64_t mask);
uint64_t dlog_enable_module(uint64_t mask);
uint64_t dlog_boot_marker(uint64_t value);
}

// Writes one line of `module` at `level` when the filter lets it through.
void solvay_log(int module, int level, const char* file, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 6, 7)));

// One line of `module` at `level` in the name of `function` (a helper that logs for its caller
// passes the caller's name); the file and line are the call's own.
#define SOLVAY_LOG_AS(module, level, function, ...) \
    solvay_log((module), (level), __FILE__, __LINE__, (function), __VA_ARGS__)
#define SOLVAY_LOG(module, level, ...) SOLVAY_LOG_AS(module, level, __func__, __VA_ARGS__)
#define SPP_LOG(...) SOLVAY_LOG(SOLVAY_LOG_SPP, kSolvayLevelInfo, __VA_ARGS__)
#define SPP_ERROR(...) SOLVAY_LOG(SOLVAY_LOG_SPP, kSolvayLevelError, __VA_ARGS__)

// A passphrase as the log lines show it: never in clear.
const char* solvay_masked(const char* secret);
