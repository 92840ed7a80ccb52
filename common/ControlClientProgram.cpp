// The command-line side of the stand-ins' control sockets: arguments, the socket's name, one
// command line sent and its answer printed as the exit status tells it.
#include "common/ControlClientProgram.h"

#include "common/ControlLineSocket.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zorv {

ControlArguments readControlArguments(int argc, char** argv, const ControlClientProgram& program)
{
    answerHelpAndVersion(argc, argv, program.help);
    ControlArguments arguments;
    const char* fromEnvironment = std::getenv(program.socketVariable);
    arguments.socket =
        fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : program.defaultSocket;
    if (argc > 2 && std::strcmp(argv[1], "--socket") == 0) {
        arguments.socket = argv[2];
        arguments.first = 3;
    }
    if (arguments.first < argc && std::strncmp(argv[arguments.first], "--", 2) == 0) {
        refuseArguments(program.help, argv[arguments.first]);
    }
    return arguments;
}

int sendControlArguments(const ControlClientProgram& program, const ControlArguments& arguments, int argc,
                         char** argv)
{
    if (arguments.first >= argc) {
        std::fprintf(stderr, "usage: %s %s\n", program.help.name, program.help.usage);
        return 2;
    }
    std::string line;
    for (int at = arguments.first; at < argc; ++at) {
        line += (at == arguments.first ? "" : " ") + std::string(argv[at]);
    }
    auto answer = sendControlLine(arguments.socket, line);
    if (!answer) {
        std::fprintf(stderr, "%s: no process listens on \"%s\"\n", program.help.name, arguments.socket.c_str());
        return 2;
    }
    if (!answer->empty() && answer->back() == '\n') {
        answer->pop_back();
    }
    std::printf("%s\n", answer->c_str());
    return answer->compare(0, 2, "ok") == 0 ? 0 : 1;
}

int runControlClient(int argc, char** argv, const ControlClientProgram& program)
{
    return sendControlArguments(program, readControlArguments(argc, argv, program), argc, argv);
}

} // namespace zorv
