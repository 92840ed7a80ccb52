#pragma once

#include <cstdint>
#include <string>

// The logging set-up of the AUTOSAR adaptive platform, which an application calls once.
namespace ara::log {

enum class LogLevel : std::uint8_t { kOff = 0, kFatal = 1, kError = 2, kWarn = 3, kInfo = 4, kDebug = 5, kVerbose = 6 };
// Bits: where the application's log goes.
enum class LogMode : std::uint8_t { kRemote = 0x01, kFile = 0x02, kConsole = 0x04 };

// The stand-in records the call and writes one line that names the application.
void InitLogging(std::string appId, std::string appDescription, LogLevel appDefLogLevel, LogMode logMode,
                 std::string directoryPath);

} // namespace ara::log
