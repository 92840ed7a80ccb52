/*
 * Wraps the system's UDP calls in an object that owns its descriptor. Addresses come from
 * socketAddress and go into bound or connectedTo, which hand back a socket only when every step
 * succeeded. After that, send fits a connected socket and sendTo names its target, while receive
 * waits with poll before it reads. Failures are reported through return values, and an mFd of -1
 * marks a socket that has been moved from.
 */
#include "platform/someip/wire/UdpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace someip::wire {
namespace {

// The UDP length field has 16 bits, so a datagram cannot exceed this buffer and be cut.
constexpr std::size_t kLargestDatagram = 65535;

// The system calls want the size of the actual address type, not of the larger storage around it.
socklen_t lengthOf(const sockaddr_storage& address)
{
    return address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

int openSocket(int family)
{
    // Close-on-exec keeps the descriptor from leaking into programs this process starts.
    return ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

} // namespace

std::optional<sockaddr_storage> socketAddress(const std::string& host, std::uint16_t port)
{
    sockaddr_storage address{};
    // Both pointers view the same zeroed storage. The family is set only after a successful parse,
    // and it tells later code which view holds.
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    std::string bare = host;
    // Brackets are stripped so that the form describe prints for IPv6 can be read back. A bare
    // "[]" is left alone and fails both parses.
    if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') {
        bare = bare.substr(1, bare.size() - 2);
    }
    if (::inet_pton(AF_INET, bare.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        return address;
    }
    if (::inet_pton(AF_INET6, bare.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        return address;
    }
    return std::nullopt;
}

std::string describe(const sockaddr_storage& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    // Families other than AF_INET6 are read as IPv4, as in lengthOf.
    if (address.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6->sin6_port));
    }
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(v4->sin_port));
}

std::optional<UdpSocket> UdpSocket::bound(const sockaddr_storage& address)
{
    const int fd = openSocket(address.ss_family);
    if (fd < 0) {
        return std::nullopt;
    }
    // The object takes the descriptor before bind is tried, so the early return below closes it.
    UdpSocket socket(fd);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), lengthOf(address)) != 0) {
        return std::nullopt;
    }
    return socket;
}

std::optional<UdpSocket> UdpSocket::connectedTo(const sockaddr_storage& peer)
{
    const int fd = openSocket(peer.ss_family);
    if (fd < 0) {
        return std::nullopt;
    }
    UdpSocket socket(fd);
    // Connecting a UDP socket sends nothing; it fixes the peer, so success does not show that
    // anyone listens there.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), lengthOf(peer)) != 0) {
        return std::nullopt;
    }
    return socket;
}

// The source is left with -1, so its destructor does not close the descriptor a second time.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept : mFd(std::exchange(other.mFd, -1)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept
{
    // Without this test, moving a socket onto itself would close its own descriptor.
    if (this != &other) {
        if (mFd >= 0) {
            ::close(mFd);
        }
        mFd = std::exchange(other.mFd, -1);
    }
    return *this;
}

UdpSocket::~UdpSocket()
{
    if (mFd >= 0) {
        ::close(mFd);
    }
}

// Tells which port the kernel chose after binding to port 0. An answer of 0 means that the query
// failed.
std::uint16_t UdpSocket::localPort() const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(mFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

// Needs a connected socket, as no target is given. True means the kernel took the whole datagram,
// not that it arrived.
bool UdpSocket::send(const std::string& datagram)
{
    return ::send(mFd, datagram.data(), datagram.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(datagram.size());
}

bool UdpSocket::sendTo(const std::string& datagram, const sockaddr_storage& to)
{
    return ::sendto(mFd, datagram.data(), datagram.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                    lengthOf(to)) == static_cast<ssize_t>(datagram.size());
}

UdpSocket::Received UdpSocket::receive(std::chrono::milliseconds limit, std::string& datagram, sockaddr_storage* from)
{
    pollfd entry{mFd, POLLIN, 0};
    int ready = 0;
    // A signal can interrupt poll without anything being wrong, so the wait is repeated and not
    // reported as a failure.
    do {
        ready = ::poll(&entry, 1, limit.count() < 0 ? -1 : static_cast<int>(limit.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        return Received::Timeout;
    }
    if (ready < 0) {
        return Received::Failed;
    }
    // The string is grown to full size for the read and cut to the received size afterwards.
    // Passing the same string again reuses its storage.
    datagram.resize(kLargestDatagram);
    sockaddr_storage source{};
    socklen_t length = sizeof source;
    const ssize_t size = ::recvfrom(mFd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&source), &length);
    // A pending socket error also wakes poll and shows up here: ECONNREFUSED means that the peer's
    // host reported a closed port.
    if (size < 0) {
        datagram.clear();
        return errno == ECONNREFUSED ? Received::Refused : Received::Failed;
    }
    // A datagram of 0 bytes is valid in UDP and gives Datagram with an empty string.
    datagram.resize(static_cast<std::size_t>(size));
    if (from != nullptr) {
        *from = source;
    }
    return Received::Datagram;
}

} // namespace someip::wire
