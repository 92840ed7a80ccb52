// mediasdk-control [--socket NAME] COMMAND...
// Plays the phone and the engine of the media-SDK stand-in in a running process: sends one
// command line to its control socket and prints the answer (commands: platform/mediasdk/README.md).
// Exit status 0 when the answer is "ok", 1 when it is an error, 2 when no process answers.

#include "common/ControlClientProgram.h"

namespace {
const zorv::ControlClientProgram kProgram{
    {"mediasdk-control", "Sends commands to the control socket of a process running the media-SDK stand-in.",
     "[--socket NAME] COMMAND...", "", "  MEDIASDK_CONTROL_SOCKET  the name of the control socket\n"},
    "MEDIASDK_CONTROL_SOCKET", "mediasdk"};
} // namespace

int main(int argc, char** argv)
{
    return zorv::runControlClient(argc, argv, kProgram);
}
