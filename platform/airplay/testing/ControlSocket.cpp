#include "platform/airplay/ReceiverObjects.h"
#include "platform/airplay/testing/Phone.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace airplay::testing {
namespace {

// Longest command line taken; the commands are short.
constexpr size_t kMaxLine = 4096;

struct ControlSocket {
    std::mutex mutex;
    int fd = -1;
    std::thread thread;
};

ControlSocket& control()
{
    static auto* socket = new ControlSocket();
    return *socket;
}

void writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        done += static_cast<size_t>(written);
    }
}

void serve(int client)
{
    std::string line;
    char buffer[256];
    while (line.find('\n') == std::string::npos && line.size() < kMaxLine) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        line.append(buffer, static_cast<size_t>(got));
    }
    line = line.substr(0, line.find('\n'));
    writeAll(client, Phone::execute(line) + "\n");
    ::close(client);
}

void acceptLoop(int fd)
{
    for (;;) {
        const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return; // the socket was shut down
        }
        serve(client);
    }
}

} // namespace

bool startControlSocket(const std::string& name)
{
    ControlSocket& socket = control();
    std::lock_guard<std::mutex> lock(socket.mutex);
    if (socket.fd >= 0 || name.empty() || name.size() >= sizeof(sockaddr_un::sun_path) - 1) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    socket.fd = fd;
    socket.thread = std::thread(acceptLoop, fd);
    return true;
}

void stopControlSocket()
{
    ControlSocket& socket = control();
    std::lock_guard<std::mutex> lock(socket.mutex);
    if (socket.fd < 0) {
        return;
    }
    ::shutdown(socket.fd, SHUT_RDWR);
    socket.thread.join();
    ::close(socket.fd);
    socket.fd = -1;
}

} // namespace airplay::testing

namespace airplay {

void startControlSocketFromEnvironment()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const char* name = std::getenv("AIRPLAY_PHONE_SOCKET");
        if (name != nullptr && *name != '\0') {
            testing::startControlSocket(name);
        }
    });
}

} // namespace airplay
