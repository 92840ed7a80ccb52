#pragma once

// The framework's log categories, exported for the media plug-in too.

#include "platform/airplay/Logger.h"
#include "platform/airplay/Status.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The framework's log categories, exported so that the media plug-in may write to them too.
extern LogCategory gLogCategory_CarPlayReceiver;
extern LogCategory gLogCategory_PavaneSupport;

// The framework's level between verbose and information: details of modes and handles.
constexpr int kLogLevelModes = 40;

// The output adapter: the AirPlay logger's output enters here and goes on to the head unit's
// trace service, one record per line.
class ILogUtils {
public:
    virtual ~ILogUtils() = default;
    // Sends the logger the control text ".*:flags=prefix"; answers the logger's status.
    virtual OSStatus initialize();
    // Sends every category's output back to the console; answers the logger's status.
    virtual OSStatus finalize();
    virtual void writeLog(int level, const std::string& text) = 0;

    // printf-style entry of all framework and plug-in code: checks the category's level
    // (initialising the category on its first use) before anything is formatted.
    static void printULog(LogCategory* category, int32_t level, const char* format, ...);
    static void printDLog(LogCategory* category, int32_t level, const char* format, ...);
    // The logger's output function; `object` is the ILogUtils that takes the text.
    static void logOutputCallBack(LogPrintContext* context, const char* data, size_t length, void* object);
};

class VLogUtils : public ILogUtils {
public:
    // Splits the text into lines (NUL characters at the start of a line are skipped, a final
    // newline adds no record) and writes each at the trace level that `level` maps to.
    void writeLog(int level, const std::string& text) override;
    // Framework level to trace level: above 90 fatal, 61 to 90 error, 51 to 60 warning, 31 to
    // 50 info, 21 to 30 debug, 20 and below verbose.
    static int traceLevel(int level);
};

class LogFactory {
public:
    // A new VLogUtils registered as the logger's output; empty when the registration fails.
    static std::shared_ptr<ILogUtils> makeLogUtils();
    // The Base64 form in which identifiers appear in log lines; empty on any failure.
    static std::string getSecuredString(const std::string& text);
};

// Short forms for the framework's own code.
#define CPLOG(level, ...) ILogUtils::printULog(&gLogCategory_CarPlayReceiver, (level), __VA_ARGS__)
#define SUPLOG(level, ...) ILogUtils::printULog(&gLogCategory_PavaneSupport, (level), __VA_ARGS__)
