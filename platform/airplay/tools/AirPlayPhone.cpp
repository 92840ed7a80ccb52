// airplay-phone [--socket NAME] COMMAND...
// Plays the phone of the AirPlay stand-in in a running process: sends one command line to the
// process's control socket and prints the answer (commands: platform/airplay/Control.md).
// Exit status 0 when the answer is "ok", 1 when it is an error, 2 when no process answers.

#include "common/ProgramOptions.h"
#include "common/ControlLineSocket.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
const zorv::ProgramHelp kProgramHelp{"airplay-phone",
    "Plays the CarPlay phone through the control socket of the AirPlay stand-in.",
    "[--socket NAME] COMMAND...", "", "  AIRPLAY_PHONE_SOCKET  the name of the control socket (default airplay-phone)\n"};
} // namespace

int main(int argc, char** argv)
{
    zorv::answerHelpAndVersion(argc, argv, kProgramHelp);
    const char* fromEnvironment = std::getenv("AIRPLAY_PHONE_SOCKET");
    std::string name = fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : "airplay-phone";
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--socket") == 0) {
        name = argv[2];
        first = 3;
    }
    if (first < argc && std::strncmp(argv[first], "--", 2) == 0) {
        zorv::refuseArguments(kProgramHelp, argv[first]);
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: airplay-phone [--socket NAME] COMMAND...\n");
        return 2;
    }
    std::string line;
    for (int i = first; i < argc; ++i) {
        line += (i == first ? "" : " ");
        line += argv[i];
    }
    const auto answer = zorv::sendControlLine(name, line);
    if (!answer) {
        std::fprintf(stderr, "airplay-phone: no process listens on \"%s\"\n", name.c_str());
        return 2;
    }
    const std::string& reply = *answer;
    std::fputs(reply.c_str(), stdout);
    return reply.compare(0, 2, "ok") == 0 ? 0 : 1;
}
