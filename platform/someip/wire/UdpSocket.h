#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/socket.h>

namespace someip::wire {

// A numeric IPv4 or IPv6 address with its port; empty when the host is not a numeric address.
std::optional<sockaddr_storage> socketAddress(const std::string& host, std::uint16_t port);
// "host:port" ("[host]:port" for IPv6), for log lines.
std::string describe(const sockaddr_storage& address);

// One UDP socket. A connected socket talks to one peer only: the kernel drops datagrams from
// any other sender, and a peer that does not listen shows as a refusal instead of a silence.
class UdpSocket {
public:
    enum class Received { Datagram, Timeout, Refused, Failed };

    // Bound to the address (port 0: one the kernel chooses); empty on failure.
    static std::optional<UdpSocket> bound(const sockaddr_storage& address);
    // Bound to an ephemeral port of the peer's family and connected to the peer.
    static std::optional<UdpSocket> connectedTo(const sockaddr_storage& peer);

    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    ~UdpSocket();

    int fd() const { return mFd; }
    std::uint16_t localPort() const;
    bool send(const std::string& datagram);
    bool sendTo(const std::string& datagram, const sockaddr_storage& to);
    // Waits at most `limit` for one datagram (a negative limit: without end).
    Received receive(std::chrono::milliseconds limit, std::string& datagram, sockaddr_storage* from = nullptr);

private:
    explicit UdpSocket(int fd) : mFd(fd) {}
    int mFd = -1;
};

} // namespace someip::wire
