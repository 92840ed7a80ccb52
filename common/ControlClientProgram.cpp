// The shared main of the stand-ins' control tools: arguments, the socket's name, one command line
// sent and its answer printed as the exit status tells it.
#include "common/ControlClientProgram.h"

#include "common/ControlLineSocket.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zorv {

int runControlClient(int argc, char** argv, const ControlClientProgram& program)
{
    answerHelpAndVersion(argc, argv, program.help);
    const char* fromEnvironment = std::getenv(program.socketVariable);
    std::string name = fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : program.defaultSocket;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--socket") == 0) {
        name = argv[2];
        first = 3;
    }
    if (first < argc && std::strncmp(argv[first], "--", 2) == 0) {
        refuseArguments(program.help, argv[first]);
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s %s\n", program.help.name, program.help.usage);
        return 2;
    }
    std::string line;
    for (int at = first; at < argc; ++at) {
        line += (at == first ? "" : " ") + std::string(argv[at]);
    }
    auto answer = sendControlLine(name, line);
    if (!answer) {
        std::fprintf(stderr, "%s: no process listens on \"%s\"\n", program.help.name, name.c_str());
        return 2;
    }
    if (!answer->empty() && answer->back() == '\n') {
        answer->pop_back();
    }
    std::printf("%s\n", answer->c_str());
    return answer->compare(0, 2, "ok") == 0 ? 0 : 1;
}

} // namespace zorv
