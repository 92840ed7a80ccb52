/*
 * Records the set-up call with its arguments and logs one line; no argument changes any state
 * here.
 */
#include "platform/someip/ara/log/Logging.h"

#include "platform/someip/CallRecord.h"
#include "platform/someip/SomeIpLog.h"

namespace ara::log {

void InitLogging(std::string appId, std::string appDescription, LogLevel appDefLogLevel, LogMode logMode,
                 std::string directoryPath)
{
    // The enums go in as numbers: kInfo and kConsole both give 4, and an empty directory leaves
    // "4,4,)" at the end.
    someip::recordCall("InitLogging(" + appId + "," + appDescription + "," +
                       std::to_string(static_cast<int>(appDefLogLevel)) + "," +
                       std::to_string(static_cast<int>(logMode)) + "," + directoryPath + ")");
    SOMEIP_LOG(plumex::kTraceDebug, "logging of %s (%s) set up\n", appId.c_str(), appDescription.c_str());
}

} // namespace ara::log
