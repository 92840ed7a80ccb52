#pragma once

#include <string>

#include "platform/plumex/LogCapture.h"

// Levels of QlmUtil's lines as the trace sink receives them.
namespace util_test {

constexpr int kTraceError = 192;
constexpr int kTraceWarning = 160;
constexpr int kTraceInfo = 128;
constexpr int kTraceDebug = 64;

// Level of the first captured line that holds `text`; -1 when there is none.
inline int levelOf(const plumex::LogCapture& capture, const std::string& text)
{
    for (const plumex::LogLine& line : capture.lines()) {
        if (line.text.find(text) != std::string::npos) {
            return line.level;
        }
    }
    return -1;
}

} // namespace util_test
