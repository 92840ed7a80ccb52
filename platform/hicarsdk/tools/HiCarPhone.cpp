// hicarsdk-phone [--socket NAME] COMMAND...
// Plays the phone of the HiCar SDK stand-in in a running process: sends one command line to its
// control socket and prints the answer (commands: platform/hicarsdk/README.md).
// Exit status 0 when the answer is "ok", 1 when it is an error, 2 when no process answers.

#include "common/ProgramOptions.h"
#include "common/ControlLineSocket.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
const zorv::ProgramHelp kProgramHelp{"hicarsdk-phone",
    "Plays the HiCar phone through the control socket of the HiCar SDK stand-in.",
    "[--socket NAME] COMMAND...", "", "  HICARSDK_PHONE_SOCKET  the name of the control socket\n"};
} // namespace

int main(int argc, char** argv)
{
    zorv::answerHelpAndVersion(argc, argv, kProgramHelp);
    const char* fromEnvironment = std::getenv("HICARSDK_PHONE_SOCKET");
    std::string name = fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : "hicarsdk";
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--socket") == 0) {
        name = argv[2];
        first = 3;
    }
    if (first < argc && std::strncmp(argv[first], "--", 2) == 0) {
        zorv::refuseArguments(kProgramHelp, argv[first]);
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: hicarsdk-phone [--socket NAME] COMMAND...\n");
        return 2;
    }
    std::string line;
    for (int at = first; at < argc; ++at) {
        line += (at == first ? "" : " ") + std::string(argv[at]);
    }
    auto answer = zorv::sendControlLine(name, line);
    if (!answer) {
        std::fprintf(stderr, "hicarsdk-phone: no process listens on \"%s\"\n", name.c_str());
        return 2;
    }
    if (!answer->empty() && answer->back() == '\n') {
        answer->pop_back();
    }
    std::printf("%s\n", answer->c_str());
    return answer->compare(0, 2, "ok") == 0 ? 0 : 1;
}
