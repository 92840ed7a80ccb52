// A host of the installed iAP2 switch, built with what pkg-config gives for libwhorl: starts the
// switch on the socket its argument names, connects to it as a client would, and stops it.
#include "libwhorl/Sources/Whorl.h"
#include "libwhorl/Sources/iAp2IpcHeader.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: whorl-client SOCKET\n");
        return 2;
    }
    whorl::WhorlSettings settings;
    settings.socketPath = argv[1];
    whorl::Whorl server(settings);
    server.start();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof(address.sun_path) - 1);
    bool connected = false;
    // The server thread opens the socket once it runs.
    for (int attempt = 0; attempt < 500 && !connected; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        if (!connected) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    server.stop();
    if (!connected) {
        std::fprintf(stderr, "whorl client: the switch did not listen on %s\n", argv[1]);
        return 1;
    }
    std::printf("whorl client: the switch served on %s, messages start with %zu header bytes\n", argv[1],
                sizeof(whorl::iAp2IpcHeader));
    return 0;
}
