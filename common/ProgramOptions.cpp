// The --help and --version answers that every program of the system gives.
#include "common/ProgramOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef ZORV_SOURCE_REVISION
// Has to be a string literal, as programVersion() joins it to its neighbours at compile time.
#define ZORV_SOURCE_REVISION "unknown"
#endif

namespace zorv {

namespace {

// The caller's texts are passed as arguments to %s, so a percent sign in them prints as it is;
// options and settings bring their own line ends.
void printHelp(const ProgramHelp& help)
{
    std::printf("Usage: %s %s\n%s\n", help.name, help.usage, help.summary);
    std::printf("\nOptions:\n  --help     prints this text\n  --version  prints the version\n");
    if (help.options != nullptr && *help.options != '\0') {
        std::printf("%s", help.options);
    }
    if (help.settings != nullptr && *help.settings != '\0') {
        std::printf("\nSettings (environment variables; unset or empty gives the head unit's value):\n%s",
                    help.settings);
    }
}

bool isHelp(const char* argument)
{
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

bool isVersion(const char* argument)
{
    return std::strcmp(argument, "--version") == 0;
}

} // namespace

const char* programVersion()
{
    return "1.0.0 (revision " ZORV_SOURCE_REVISION ")";
}

// Looks at argv[1] alone: `prog run --help` returns to the program's own parser. std::exit flushes
// stdout, so the text is out before the process ends.
void answerHelpAndVersion(int argc, char** argv, const ProgramHelp& help)
{
    if (argc < 2) {
        return;
    }
    if (isHelp(argv[1])) {
        printHelp(help);
        std::exit(EXIT_SUCCESS);
    }
    if (isVersion(argv[1])) {
        std::printf("%s %s\n", help.name, programVersion());
        std::exit(EXIT_SUCCESS);
    }
}

void answerProgramOptions(int argc, char** argv, const ProgramHelp& help)
{
    answerHelpAndVersion(argc, argv, help);
    if (argc >= 2) {
        // Reached only when argv[1] is neither help nor version, since those exit above; an empty
        // argument is refused too.
        refuseArguments(help, argv[1]);
    }
}

void refuseArguments(const ProgramHelp& help, const char* what)
{
    std::fprintf(stderr, "%s: unknown argument '%s'\nUsage: %s %s\n", help.name, what, help.name, help.usage);
    std::exit(2);
}

} // namespace zorv
