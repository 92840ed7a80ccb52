#pragma once
// Log levels in DLT numbering.

#include <cstdint>

enum DltLogLevelType : int32_t {
    DLT_LOG_DEFAULT = -1,
    DLT_LOG_OFF = 0,
    DLT_LOG_FATAL = 1,
    DLT_LOG_ERROR = 2,
    DLT_LOG_WARN = 3,
    DLT_LOG_INFO = 4,
    DLT_LOG_DEBUG = 5,
    DLT_LOG_VERBOSE = 6,
};

// One log context; every logging class owns one and passes it with each line. Only the
// four-character id is kept (not terminated when it has four characters).
struct DltContext {
    char contextID[4];
};
