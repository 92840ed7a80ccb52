// The iAP2 programs' log: levels, time stamps and lines to the trace service or the external writer.

#include "libtundra/Sources/LOG/iAP2Log.h"

#include "platform/plumex/plumex.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

std::atomic<int> gThreshold{0};

constexpr int kLineSize = 1024;

char levelLetter(int level)
{
    switch (level) {
    case IAP2_LOG_VERBOSE: return 'V';
    case IAP2_LOG_DEBUG: return 'D';
    case IAP2_LOG_INFO: return 'I';
    case IAP2_LOG_WARNING: return 'W';
    case IAP2_LOG_ERROR: return 'E';
    default: return 'U';
    }
}

int traceLevel(int level)
{
    if (level > 90) return 224;
    if (level > 60) return 192;
    if (level > 50) return 160;
    if (level > 30) return 128;
    if (level > 20) return 64;
    return 32;
}

const char* baseName(const char* file)
{
    const char* slash = std::strrchr(file, '/');
    return slash != nullptr ? slash + 1 : file;
}

} // namespace

extern "C" {

void setLogLevel(int level)
{
    gThreshold.store(level, std::memory_order_relaxed);
}

const char* getCurrentTimeString(void)
{
    thread_local char text[16];
    timespec now{};
    unsigned long hours = 0, minutes = 0, seconds = 0, millis = 0;
    const bool clockRead = clock_gettime(CLOCK_MONOTONIC, &now) == 0;
    if (clockRead) {
        const auto wholeSeconds = static_cast<unsigned long>(now.tv_sec);
        hours = (wholeSeconds % 86400) / 3600;
        minutes = (wholeSeconds % 3600) / 60;
        seconds = wholeSeconds % 60;
        millis = (static_cast<unsigned long>(now.tv_nsec) % 1000000000) / 1000000;
    }
    std::snprintf(text, sizeof(text), "%02lu:%02lu:%02lu:%03lu", hours, minutes, seconds, millis);
    if (!clockRead) {
        // The line carries the zero time just written; asking for the time again would recurse.
        logPrint(IAP2_LOG_ERROR, "IAP2", __FILE__, __LINE__, "Can't get current time");
    }
    return text;
}

void logPrint(int level, const char* tag, const char* file, int line, const char* format, ...)
{
    if (level < gThreshold.load(std::memory_order_relaxed) || level > 90) {
        return;
    }
    // A line the trace library would drop is not assembled: hot paths log at levels that a
    // head unit in the car does not keep.
    if (zq_log_is_enabled(traceLevel(level)) == 0) {
        return;
    }
    char text[kLineSize] = {};
    const char* time = getCurrentTimeString();
    int prefix = file != nullptr
                     ? std::snprintf(text, sizeof(text), "%c %s %22s %5d %s ", levelLetter(level), tag,
                                     baseName(file), line, time)
                     : std::snprintf(text, sizeof(text), "%c %s %s ", levelLetter(level), tag, time);
    if (prefix < 0 || prefix >= kLineSize) {
        prefix = 0;
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + prefix, sizeof(text) - static_cast<std::size_t>(prefix), format, args);
    va_end(args);
    iAp2ExternelLogWirteDirect(level, text, static_cast<int>(strnlen(text, sizeof(text))));
}

void iAp2ExternelLogWirteDirect(int level, const char* text, int /*length*/)
{
    iAP2ExtLog(level, text);
}

void iAP2ExtLog(int level, const char* text)
{
    zq_log_print(__FILE__, "iAP2ExtLog", __LINE__, traceLevel(level), 2048, 0, "%s", text);
}

int iAP2initExternelLogModelDefs(int /*module*/)
{
    return 0;
}

int iAP2TerminateExternelLogModelDefs(int /*module*/)
{
    return 0;
}

int iAP2initExternelLog(int module)
{
    return iAP2initExternelLogModelDefs(module);
}

int iAP2TerminateExternelLog(int module)
{
    return iAP2TerminateExternelLogModelDefs(module);
}

} // extern "C"
