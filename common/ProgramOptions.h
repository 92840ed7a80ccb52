#pragma once

// The options every program of the system answers the same way: --help (its usage, options and
// the settings it reads) and --version, both without starting anything; an option it does not
// know is refused with its usage line and exit status 2.

namespace zorv {

struct ProgramHelp {
    const char* name;      // the program's name, as installed
    const char* summary;   // one line: what the program is
    const char* usage;     // what follows the name on the usage line, e.g. "[--help] [--version]"
    const char* options;   // one line per option of its own ("" when it has none)
    const char* settings;  // one line per environment variable it reads ("" when it reads none)
};

// The version the programs print: the project's version and the source revision built.
const char* programVersion();

// For a program that takes no arguments: answers --help and --version (and exits 0), refuses any
// other argument (exits 2); returns when the program is to start.
void answerProgramOptions(int argc, char** argv, const ProgramHelp& help);

// For a program with arguments of its own: answers a first argument --help or --version (and
// exits 0); returns otherwise, leaving the other arguments to the program.
void answerHelpAndVersion(int argc, char** argv, const ProgramHelp& help);

// Prints the usage line to standard error and exits with status 2: a program's own parser calls
// it for an argument it does not know.
[[noreturn]] void refuseArguments(const ProgramHelp& help, const char* what);

} // namespace zorv
