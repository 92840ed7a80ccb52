#pragma once

// The command-line side of a stand-in's control socket: a tool that sends one command line.

#include <string>

namespace zorv {

// Sends argv[first] .. argv[argc - 1], joined by blanks, as one command line to the control
// socket `name` and prints the answer to standard output. The tool's exit status: 0 when the
// answer starts with "ok", 1 for any other answer, 2 when no process listens or nothing is given.
int sendArgumentsAsControlLine(const char* program, const std::string& name, int argc, char** argv, int first);

} // namespace zorv
