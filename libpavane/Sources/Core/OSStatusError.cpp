// The framework's status convention: the error thrown inside a function and its report.

#include "libpavane/Sources/Core/OSStatusError.h"

#include "libpavane/Sources/Core/LogUtils.h"
#include "platform/airplay/Utilities.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Carries a failed check's line, status and message from the throw to the catch, where report()
// hands the status back and logs one line. This constructor takes the text literally, so percent
// signs are harmless, and turns null into an empty message.
OSStatusError::OSStatusError(int32_t line, OSStatus status, const char* message)
    : mLine(line), mStatus(status), mMessage(message == nullptr ? "" : message), mSilent(0)
{
}

OSStatusError::OSStatusError(int32_t line, OSStatus status, int32_t silent, const char* format, ...)
    : mLine(line), mStatus(status), mSilent(silent)
{
    char text[128] = "";
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    mMessage = text;
}

void OSStatusError::report(LogCategory* category, const char* sourcePath, const char* function, OSStatus& status)
{
    // Set before the silent check, so a silent error still returns its status to the caller.
    status = mStatus;
    if (mSilent != 0) {
        return;
    }
    const char* file = sourcePath == nullptr ? "" : sourcePath;
    // Keeps what follows the last separator of either kind: "Core/LogUtils.cpp" becomes
    // "LogUtils.cpp".
    for (const char* p = file; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            file = p + 1;
        }
    }
    char line[512];
    int length = std::snprintf(line, sizeof line, "### %s:%d \"%s\", \"%s\"", file, static_cast<int>(mLine),
                               function == nullptr ? "" : function, mMessage.c_str());
    // snprintf returns the untruncated length, so 512 or more means the buffer is full and the
    // suffix is dropped; without this test the size subtraction below could wrap around.
    if (mStatus != kNoErr && length > 0 && static_cast<size_t>(length) < sizeof line) {
        char text[128];
        std::snprintf(line + length, sizeof line - static_cast<size_t>(length), " (err=%d/%s)",
                      static_cast<int>(mStatus), DebugGetErrorString(mStatus, text, sizeof text));
    }
    mFormatted = line;
    mFormatted += '\n';
    ILogUtils::printULog(category, kLogLevelError, "%s", mFormatted.c_str());
}
