// hicarsdk-phone [--socket NAME] COMMAND...
// Plays the phone of the HiCar SDK stand-in in a running process: sends one command line to its
// control socket and prints the answer (commands: platform/hicarsdk/README.md).
// Exit status 0 when the answer is "ok", 1 when it is an error, 2 when no process answers.

#include "common/ControlClientProgram.h"

namespace {
const zorv::ControlClientProgram kProgram{
    {"hicarsdk-phone", "Plays the HiCar phone through the control socket of the HiCar SDK stand-in.",
     "[--socket NAME] COMMAND...", "", "  HICARSDK_PHONE_SOCKET  the name of the control socket\n"},
    "HICARSDK_PHONE_SOCKET", "hicarsdk"};
} // namespace

int main(int argc, char** argv)
{
    return zorv::runControlClient(argc, argv, kProgram);
}
