#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <random>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::test {

namespace freeport {

// Whether a server on [::1]:`port` would find it taken now. Our servers listen on 127.0.0.1 or on
// ::1, and a process outside the tests (a soak or a run beside them) may hold a port on ::1 alone.
// A machine without IPv6 loopback holds nothing there.
inline bool heldOnIpv6Loopback(uint16_t port)
{
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    const int only = 1;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_loopback;
    const bool held = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == EADDRINUSE;
    ::close(fd);
    return held;
}

// Whether a TCP socket can be bound to 127.0.0.1:`port` now (0: any port) while nothing holds
// the port on ::1 either, and the port bound.
inline uint16_t bindable(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    return ok && !heldOnIpv6Loopback(ntohs(address.sin_port)) ? ntohs(address.sin_port) : 0;
}

// The first port of the kernel's ephemeral range, the ports it hands to connect() and bind(0).
inline uint32_t ephemeralStart()
{
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    uint32_t first = 0;
    return range >> first ? first : 0;
}

// Whether no other running test process holds `port`; this process holds it from now on, until
// it ends. Test programs run in parallel draw from one range: without a claim that all of them
// see, two could draw the same port and the second server to start would fail to listen. The
// claim is a lock on a file named after the port (flock: the kernel lets it go with the process,
// however the process ends). Where no claim can be made, the bind check alone stands.
inline bool claimedAcrossProcesses(uint16_t port)
{
    static const std::string folder = [] {
        const std::string path = "/tmp/zorv-test-ports";
        ::mkdir(path.c_str(), 0777);
        ::chmod(path.c_str(), 01777);
        return path;
    }();
    const std::string path = folder + "/" + std::to_string(port);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    return true;  // the descriptor stays open: the claim lasts as long as the process
}

// Whether `port` was not handed out before, in this process or in another test process running
// now; it is from now on.
inline bool firstHandOut(uint16_t port)
{
    static std::mutex mutex;
    static std::set<uint16_t> handedOut;
    std::lock_guard<std::mutex> lock(mutex);
    if (handedOut.count(port) != 0 || !claimedAcrossProcesses(port)) {
        return false;
    }
    handedOut.insert(port);
    return true;
}

} // namespace freeport

// A loopback TCP port that nothing listens on now, for a server that a test starts, so that tests
// running in parallel never meet on a fixed port. It is drawn at random below the kernel's
// ephemeral range: between the draw and the test's server taking it, no client's connect() and no
// bind(0) anywhere on the machine is given it, as one from that range could be. A process is
// never given the same port twice, so ports drawn one after the other for servers that start
// later are distinct.
inline uint16_t freeLoopbackPort()
{
    constexpr uint32_t kLowest = 16384;
    const uint32_t ephemeral = freeport::ephemeralStart();
    if (ephemeral > kLowest + 1024) {
        static thread_local std::mt19937 random{std::random_device{}()};
        std::uniform_int_distribution<uint32_t> draw(kLowest, ephemeral - 1);
        for (int attempt = 0; attempt < 64; ++attempt) {
            const uint16_t port = freeport::bindable(static_cast<uint16_t>(draw(random)));
            if (port != 0 && freeport::firstHandOut(port)) {
                return port;
            }
        }
    }
    for (int attempt = 0; attempt < 64; ++attempt) {
        const uint16_t port = freeport::bindable(0);
        if (port != 0 && freeport::firstHandOut(port)) {
            return port;
        }
    }
    return 0;
}

} // namespace zorv::test
