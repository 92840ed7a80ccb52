#pragma once

#include "platform/mediasdk/cinemo/CinemoObjects.h"

#include <cstdint>
#include <string>

// The SDK's log appender: where the SDK's own log lines go, by subset (a module path such as
// "/Cinemo/video") and level (-1 verbose, 0 trace, 1 debug, 2 info, 3 warn, 4 error, 5 fatal,
// 6 off).

// Targets of an appender.
enum CinemoLogTarget : int32_t {
    kCinemoLogTargetNone = 0,
    kCinemoLogTargetFile = 1,
    kCinemoLogTargetFileDescriptor = 2,
    kCinemoLogTargetPipe = 3,
    kCinemoLogTargetStdout = 4,
    kCinemoLogTargetStderr = 5,
    kCinemoLogTargetCallback = 6,
    kCinemoLogTargetDebugger = 7,
    kCinemoLogTargetSyslog = 8,
};

class ICinemoLogAppender : public ICinemoObject {
public:
    // Opens the target: a file or pipe path, which may end in "?name=value" options (these are
    // not in the path); null for the other targets.
    virtual CinemoError Open(const char* path) = 0;
    // The callback target's function; lines reach it once the appender is open.
    virtual CinemoError SetCallback(CinemoLogCallback callback, void* context) = 0;
    // 0 classic, 1 minimal, 2 normal, 3 full, 4 CSV.
    virtual CinemoError SetLayout(int32_t layout) = 0;
    // The lowest level written for the subset and the subsets below it; null: every subset.
    virtual CinemoError SetLevel(const char* subset, int32_t level) = 0;
    virtual CinemoError Close() = 0;
};

CinemoError CinemoCreateLogAppender(ICinemoLogAppender** out, int32_t target);

namespace mediasdk {

// A line of the SDK's own, written to every open appender that takes its subset and level.
void sdkLog(int32_t level, const char* subset, const std::string& text);
// Whether any appender is open: callers on a hot path build no line otherwise.
bool sdkLogOpen();

} // namespace mediasdk
