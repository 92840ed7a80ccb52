// The framework's log categories and their route into the trace service.

#include "libpavane/Sources/Core/LogUtils.h"

#include "libpavane/Sources/Core/OSStatusError.h"
#include "platform/airplay/Utilities.h"
#include "platform/plumex/TraceLevels.h"
#include "platform/plumex/plumex.h"

#include <cstdarg>
#include <cstdlib>

// Formatted messages enter through the static print functions, pass a level check on their
// category and go to the AirPlay logger. Once makeLogUtils has registered an adapter, the logger's
// output comes back through logOutputCallBack, which hands it to that adapter's writeLog to be
// split into lines and sent to the trace service.
LogCategory gLogCategory_CarPlayReceiver = AIRPLAY_LOG_CATEGORY_INIT("CarPlayReceiver", kLogLevelVerbose);
LogCategory gLogCategory_PavaneSupport = AIRPLAY_LOG_CATEGORY_INIT("PavaneSupport", kLogLevelVerbose);

namespace {

// The trace service's channel and sub-channel of the framework's records.
constexpr int kTraceChannel = 2048;
constexpr int kTraceSubchannel = 0;

// Takes a va_list because a variadic function cannot pass its "..." on to another; both print
// functions share this body.
void printThroughLogger(LogCategory* category, int32_t level, const char* function, const char* format,
                        va_list args)
{
    if (category == nullptr || format == nullptr) {
        return;
    }
    // The level check comes first, so that a message that is dropped costs no formatting.
    if (!LogCategory_IsEnabled(category, level)) {
        return;
    }
    LogPrintV(category, function, level, format, args);
}

} // namespace

OSStatus ILogUtils::initialize()
{
    // Holds unless a later step replaces it: success sets kNoErr, and report() overwrites it with
    // the status carried by the error.
    OSStatus status = kUnknownErr;
    try {
        const OSStatus result = LogControl(".*:flags=prefix");
        if (result != kNoErr) {
            throw OSStatusError(__LINE__, result, "LogControl failed");
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_PavaneSupport, __FILE__, __func__, status);
    }
    return status;
}

OSStatus ILogUtils::finalize()
{
    return LogControl(".*:output=console");
}

void ILogUtils::printULog(LogCategory* category, int32_t level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The function name given is this entry's own signature, so the logger is not told which
    // function called it.
    printThroughLogger(category, level, "static void ILogUtils::printULog(LogCategory*, int32_t, const char*, ...)",
                       format, args);
    va_end(args);
}

void ILogUtils::printDLog(LogCategory* category, int32_t level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printThroughLogger(category, level, "static void ILogUtils::printDLog(LogCategory*, int32_t, const char*, ...)",
                       format, args);
    va_end(args);
}

void ILogUtils::logOutputCallBack(LogPrintContext* context, const char* data, size_t length, void* object)
{
    if (context == nullptr || data == nullptr || object == nullptr) {
        return;
    }
    // The length is passed explicitly, so the copy does not depend on a terminating NUL and keeps
    // embedded ones.
    static_cast<ILogUtils*>(object)->writeLog(context->level, std::string(data, length));
}

int VLogUtils::traceLevel(int level)
{
    // Bounds are exclusive and tested from the top down: 90 fails the first test and becomes
    // error, while kLogLevelModes (40) becomes info.
    if (level > 90) return plumex::kTraceFatal;
    if (level > 60) return plumex::kTraceError;
    if (level > 50) return plumex::kTraceWarning;
    if (level > 30) return plumex::kTraceInfo;
    if (level > 20) return plumex::kTraceDebug;
    return plumex::kTraceVerbose;
}

void VLogUtils::writeLog(int level, const std::string& text)
{
    const int trace = traceLevel(level);
    size_t start = 0;
    while (start < text.size()) {
        if (text[start] == '\0') {
            ++start;
            continue;
        }
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        // An empty line still makes a record: "a\n\nb" gives "a", "" and "b".
        const std::string piece = text.substr(start, end - start);
        zq_log_print("VLogUtils", "writeLog", __LINE__, trace, kTraceChannel, kTraceSubchannel, "%s", piece.c_str());
        // Steps over the newline. For the last piece end is text.size(), so start passes the size
        // and the loop ends.
        start = end + 1;
    }
}

std::shared_ptr<ILogUtils> LogFactory::makeLogUtils()
{
    auto utils = std::make_shared<VLogUtils>();
    // The logger receives a raw pointer that shares no ownership, so the caller must hold the
    // returned object for as long as output may arrive.
    if (LogSetOutputCallback(0, 1, &ILogUtils::logOutputCallBack, utils.get()) != kNoErr) {
        return nullptr;
    }
    return utils;
}

std::string LogFactory::getSecuredString(const std::string& text)
{
    char* encoded = nullptr;
    const OSStatus status = LogUtils_CreateBase64EncodedString(text.data(), text.size(), &encoded);
    std::string result;
    if (status == kNoErr && encoded != nullptr) {
        result = encoded;
    }
    // The encoded text is a heap buffer owned here, released after the copy; free accepts the null
    // left by a failure.
    std::free(encoded);
    return result;
}
