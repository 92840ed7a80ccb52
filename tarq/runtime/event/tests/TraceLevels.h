#pragma once

#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"

// Levels of the daemon's lines as the trace sink receives them.
namespace eventtest {

constexpr int kTraceError = 192;
constexpr int kTraceWarning = 160;
constexpr int kTraceInfo = 128;
constexpr int kTraceDebug = 64;

// Level of the first captured line that holds `text`; -1 when there is none.
inline int levelOf(const plumex::LogCapture& capture, const std::string& text) {
    for (const plumex::LogLine& line : capture.lines()) {
        if (line.text.find(text) != std::string::npos) {
            return line.level;
        }
    }
    return -1;
}

// Captured lines whose error or warning marker disagrees with their level.
inline std::vector<std::string> linesWithWrongLevel(const plumex::LogCapture& capture) {
    std::vector<std::string> wrong;
    for (const plumex::LogLine& line : capture.lines()) {
        const bool error = line.text.find("@@@ ERR. ") != std::string::npos;
        const bool warning = line.text.find("@@@ WARN. ") != std::string::npos;
        if ((error && line.level != kTraceError) || (warning && line.level != kTraceWarning) ||
            (!error && !warning && (line.level == kTraceError || line.level == kTraceWarning))) {
            wrong.push_back(line.text);
        }
    }
    return wrong;
}

}  // namespace eventtest
