// usbphone serve | usbphone [--socket NAME] COMMAND...
// The USB phone stand-in. `serve` plays the phone for a running USB device service and listens
// on its control socket until SIGTERM or SIGINT; any other use sends one command line to that
// socket and prints the answer (commands: platform/usbphone/README.md).

#include "common/ControlClientProgram.h"
#include "common/ControlLineSocket.h"
#include "common/Settings.h"
#include "platform/usbphone/Phone.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
// Shared by both modes: main reads the arguments with it before it knows which mode is asked for,
// then uses it to send a command or to refuse extra words after serve.
const zorv::ControlClientProgram kProgram{{"usbphone",
    "Plays a phone on the head unit's USB port for the USB device service: its sysfs tree, its uevents, its "
    "answers to the service's control transfers.",
    "serve | [--socket NAME] COMMAND...", "",
    "  USBPHONE_SOCKET      the name of the control socket (default usbphone)\n"
    "  VORSK_SYS_ROOT       the sysfs root the service reads, written by serve (required)\n"
    "  VORSK_UEVENT_SOCKET  the service's uevent socket, serve sends to it (required)\n"},
    "USBPHONE_SOCKET", "usbphone"};
} // namespace

int main(int argc, char** argv)
{
    const zorv::ControlArguments arguments = zorv::readControlArguments(argc, argv, kProgram);
    const int first = arguments.first;
    // The bound is tested first because argv[argc] is null, which strcmp must not read; a call
    // without a command therefore takes the client path too.
    if (first >= argc || std::strcmp(argv[first], "serve") != 0) {
        return zorv::sendControlArguments(kProgram, arguments, argc, argv);
    }
    // serve stands alone: with first 1 and argc 3, argv[2] is refused.
    if (first + 1 != argc) {
        zorv::refuseArguments(kProgram.help, argv[first + 1]);
    }
    const std::string& name = arguments.socket;
    usbphone::Settings settings;
    settings.sysRoot = zorv::setting("VORSK_SYS_ROOT", "");
    settings.ueventSocket = zorv::setting("VORSK_UEVENT_SOCKET", "");
    if (settings.sysRoot.empty() || settings.ueventSocket.empty()) {
        std::fprintf(stderr, "usbphone: serve needs VORSK_SYS_ROOT and VORSK_UEVENT_SOCKET\n");
        return 2;
    }
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    // Blocked before the phone and the socket exist, because new threads inherit the mask. A
    // signal then stays pending for sigwait; in a thread that left it unblocked, its default
    // action would end the process without the cleanup below.
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    usbphone::Phone phone(settings);
    // Written before the socket listens, so no command can attach a phone ahead of the hub's
    // attributes.
    if (!phone.writeHub()) {
        std::fprintf(stderr, "usbphone: cannot write the hub below %s\n", settings.sysRoot.c_str());
        return 1;
    }
    zorv::ControlLineSocket socket;
    if (!socket.start(name, [&phone](const std::string& line) { return phone.command(line); })) {
        std::fprintf(stderr, "usbphone: cannot listen on \"%s\"\n", name.c_str());
        return 1;
    }
    std::printf("usbphone ready: socket %s\n", name.c_str());
    // Piped stdout is block-buffered; unflushed, the ready line would not reach a waiting reader
    // while sigwait blocks.
    std::fflush(stdout);
    int received = 0;
    sigwait(&endSignals, &received);
    // The handler holds a reference to phone, so the socket is stopped while phone still lives.
    socket.stop();
    return 0;
}
