#pragma once

// The main of the tools through which a shell plays a stand-in's peer over its control socket.

#include "common/ProgramOptions.h"

namespace zorv {

// What tells one control tool from another: its help and where it finds the socket's name.
struct ControlClientProgram {
    ProgramHelp help;
    const char* socketVariable;  // the environment variable that names the socket
    const char* defaultSocket;   // the name when neither the variable nor --socket gives one
};

// `<tool> [--socket NAME] COMMAND...`: sends the words as one command line to the control socket
// and prints the answer. Returns the exit status: 0 when the answer is "ok...", 1 when it is an
// error, 2 when no process answers or the arguments are wrong.
int runControlClient(int argc, char** argv, const ControlClientProgram& program);

} // namespace zorv
