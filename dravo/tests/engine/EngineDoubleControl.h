#pragma once

#include <string>

namespace dravo::test {

// The engine double's control socket (commands: README.md beside it): started by a process
// that links the double when DRAVO_ENGINE_DOUBLE_SOCKET names one, so that a test or a shell
// reads the engine calls of a running dravo and fires the engine's notices into it. Notices run
// on the double's two notice threads, as the engine's completion and event threads.
bool startEngineDoubleControl(const std::string& name);

// One command line as the socket takes it, and its answer.
std::string engineDoubleCommand(const std::string& line);

} // namespace dravo::test
