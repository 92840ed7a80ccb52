/*
 * Returns the text of each captured line whose marker and level disagree in either direction, so a
 * test can compare the result with an empty vector and have a failure print the lines at fault.
 */
#pragma once
// Captured lines whose error or warning marker disagrees with their level.

#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"

namespace eventtest {

inline std::vector<std::string> linesWithWrongLevel(const plumex::LogCapture& capture) {
    std::vector<std::string> wrong;
    for (const plumex::LogLine& line : capture.lines()) {
        const bool error = line.text.find("@@@ ERR. ") != std::string::npos;
        const bool warning = line.text.find("@@@ WARN. ") != std::string::npos;
        // A line with neither marker is also wrong if its level is error or warning.
        if ((error && line.level != plumex::kTraceError) || (warning && line.level != plumex::kTraceWarning) ||
            (!error && !warning && (line.level == plumex::kTraceError || line.level == plumex::kTraceWarning))) {
            wrong.push_back(line.text);
        }
    }
    return wrong;
}

}  // namespace eventtest
