// Preloaded into the USB service by the arrival benchmark when a measurement adds a cost to our
// side (bench/InjectedCost.h): each uevent the service receives on its uevent socket (the
// setting VORSK_UEVENT_SOCKET) costs that many microseconds more, spent as the datagram is
// taken, before the service handles it. The bare forwarder, another process, has no such cost.
#include "bench/InjectedCost.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

// Whether the descriptor is bound to the uevent socket's path; looked up once per descriptor.
bool isUeventSocket(int fd)
{
    constexpr int kKnown = 1024;
    static signed char known[kKnown] = {};  // 0 not looked up, 1 yes, -1 no
    if (fd < 0 || fd >= kKnown) {
        return false;
    }
    if (known[fd] == 0) {
        const char* path = std::getenv("VORSK_UEVENT_SOCKET");
        sockaddr_un address{};
        socklen_t length = sizeof address;
        const bool match = path != nullptr &&
                           ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
                           address.sun_family == AF_UNIX && std::strcmp(address.sun_path, path) == 0;
        known[fd] = match ? 1 : -1;
    }
    return known[fd] == 1;
}

using ReceiveMessage = ssize_t (*)(int, msghdr*, int);

} // namespace

extern "C" __attribute__((visibility("default"))) ssize_t recvmsg(int fd, msghdr* message, int flags)
{
    static const auto receive = reinterpret_cast<ReceiveMessage>(::dlsym(RTLD_NEXT, "recvmsg"));
    const ssize_t got = receive(fd, message, flags);
    if (got > 0 && isUeventSocket(fd)) {
        zorv::bench::burnOursCost();
    }
    return got;
}
