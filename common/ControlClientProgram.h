#pragma once

// The command-line side of the stand-ins' control sockets: the tools that send one command line.

#include "common/ProgramOptions.h"

#include <string>

namespace zorv {

// What tells one control tool from another: its help and where it finds the socket's name.
struct ControlClientProgram {
    ProgramHelp help;
    const char* socketVariable;  // the environment variable that names the socket
    const char* defaultSocket;   // the name when neither the variable nor --socket gives one
};

// `<tool> [--socket NAME] COMMAND...`: the socket's name and where the command's words begin.
struct ControlArguments {
    std::string socket;
    int first = 1;
};

// Answers --help and --version (and exits), takes --socket NAME, refuses any other option (exits 2).
ControlArguments readControlArguments(int argc, char** argv, const ControlClientProgram& program);

// Sends the command's words as one command line to the socket and prints the answer. Returns the
// exit status: 0 when the answer is "ok...", 1 when it is an error, 2 when no process answers or
// no command is given.
int sendControlArguments(const ControlClientProgram& program, const ControlArguments& arguments, int argc,
                         char** argv);

// The whole main of a tool that only sends.
int runControlClient(int argc, char** argv, const ControlClientProgram& program);

} // namespace zorv
