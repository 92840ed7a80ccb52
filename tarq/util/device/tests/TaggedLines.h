#pragma once
// The captured lines whose text begins with a given start.

#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"

// The captured lines whose text begins with the given start (a class tag, or tag and method),
// in order.
inline std::vector<plumex::LogLine> linesStartingWith(const plumex::LogCapture& capture, const std::string& start)
{
    std::vector<plumex::LogLine> result;
    for (const plumex::LogLine& line : capture.lines()) {
        if (line.text.rfind(start, 0) == 0) {
            result.push_back(line);
        }
    }
    return result;
}
