// airplay-phone [--socket NAME] COMMAND...
// Plays the phone of the AirPlay stand-in in a running process: sends one command line to the
// process's control socket and prints the answer (commands: platform/airplay/Control.md).
// Exit status 0 when the answer is "ok", 1 when it is an error, 2 when no process answers.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* fromEnvironment = std::getenv("AIRPLAY_PHONE_SOCKET");
    std::string name = fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : "airplay-phone";
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--socket") == 0) {
        name = argv[2];
        first = 3;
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
    line += '\n';

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || name.size() >= sizeof address.sun_path - 1) {
        std::fprintf(stderr, "airplay-phone: bad socket name\n");
        return 2;
    }
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        std::fprintf(stderr, "airplay-phone: no process listens on \"%s\": %s\n", name.c_str(), std::strerror(errno));
        return 2;
    }
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
        std::fprintf(stderr, "airplay-phone: send failed\n");
        return 2;
    }
    std::string reply;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        reply.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    std::fputs(reply.c_str(), stdout);
    return reply.compare(0, 2, "ok") == 0 ? 0 : 1;
}
