// airplay-phone [--socket NAME] COMMAND...
// Plays the phone of the AirPlay stand-in in a running process: sends one command line to the
// process's control socket and prints the answer (commands: platform/airplay/Control.md).
// Exit status 0 when the answer is "ok", 1 when it is an error, 2 when no process answers.

#include "common/ControlClientProgram.h"

namespace {
const zorv::ControlClientProgram kProgram{
    {"airplay-phone", "Plays the CarPlay phone through the control socket of the AirPlay stand-in.",
     "[--socket NAME] COMMAND...", "",
     "  AIRPLAY_PHONE_SOCKET  the name of the control socket (default airplay-phone)\n"},
    "AIRPLAY_PHONE_SOCKET", "airplay-phone"};
} // namespace

int main(int argc, char** argv)
{
    return zorv::runControlClient(argc, argv, kProgram);
}
