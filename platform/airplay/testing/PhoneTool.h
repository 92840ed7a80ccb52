#pragma once

#include "testsupport/ChildProcess.h"

#include <string>
#include <vector>

namespace airplay::testing {

// Runs the control tool `tool` against the control socket `socket` with the command words and
// answers "<exit code> <output lines joined by |>" ("?" for a tool that did not exit).
inline std::string runPhoneTool(const std::string& tool, const std::string& socket,
                                const std::vector<std::string>& words)
{
    std::vector<std::string> args{"--socket", socket};
    args.insert(args.end(), words.begin(), words.end());
    zorv::test::ChildProcess child(tool, args);
    const auto status = child.waitForExit();
    std::string out;
    for (const std::string& line : child.lines()) {
        out += (out.empty() ? "" : "|") + line;
    }
    return (status && status->exited ? std::to_string(status->code) : std::string("?")) + " " + out;
}

} // namespace airplay::testing
