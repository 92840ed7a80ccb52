#pragma once

// The trace library's print call. Trace levels: 224 fatal, 192 error, 160 warning, 128 info,
// 96 default, 64 debug, 32 verbose. Each call writes one whole line; calls from several threads
// never interleave. Settings: PLUMEX_LOG_FILE (default: standard error) and PLUMEX_LOG_LEVEL
// (the lowest trace level written, as a number or a name such as "info"; default: info).
extern "C" int zq_log_print(const char* file, const char* function, int line, int level,
                            int channel, int subchannel, const char* format, ...)
    __attribute__((format(printf, 7, 8)));

// Nonzero when a line of this trace level would be kept (written or captured), so that a
// caller can skip assembling a line that would be dropped.
extern "C" int zq_log_is_enabled(int level);

// Writes the counts of the lines that the repeat limit still holds back, each with the time
// they came over; for a program about to end (it runs at exit() by itself, not at _exit()).
extern "C" void zq_log_flush(void);
