#include "platform/mediasdk/codec/LibavLog.h"

#include "platform/mediasdk/cinemo/CinemoLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

namespace mediasdk {
namespace {

// libavutil's levels to the SDK's: errors and warnings as such, the rest as debug lines.
int32_t sdkLevelOf(int level)
{
    if (level <= AV_LOG_ERROR) {
        return 4;
    }
    return level <= AV_LOG_WARNING ? 3 : 1;
}

void toSdkLog(void* /*object*/, int level, const char* format, va_list args)
{
    if (level > AV_LOG_INFO || !sdkLogOpen()) {
        return;
    }
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string line(text);
    while (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    sdkLog(sdkLevelOf(level), "/Cinemo/avcodec", line);
}

} // namespace

void routeLibavLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(&toSdkLog); });
}

} // namespace mediasdk
