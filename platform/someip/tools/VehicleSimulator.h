#pragma once

#include "platform/someip/wire/Header.h"
#include "platform/someip/wire/UdpSocket.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace someip::vehsim {

// The vehicle's three SOME/IP services as the simulator plays them on one UDP socket: it
// answers finds for the services it offers (or refuses them where access is denied), keeps the
// subscribers of each offered service and sends them its events as notifications. Every
// change of state is printed as one line on standard output.
class VehicleSimulator {
public:
    explicit VehicleSimulator(wire::UdpSocket socket) : mSocket(std::move(socket)) {}

    int fd() const { return mSocket.fd(); }
    std::uint16_t port() const { return mSocket.localPort(); }

    void offer(std::uint16_t serviceId);
    // Withdraws the service: its subscribers are dropped and finds no longer name it.
    void withdraw(std::uint16_t serviceId);
    void deny(std::uint16_t serviceId, bool denied);

    // Reads one datagram from the socket and answers it.
    void serveOne();
    // Sends the event to the service's subscribers; answers how many it went to.
    std::size_t publish(std::uint16_t serviceId, std::uint16_t eventId, const std::string& payload);
    bool hasSubscribers() const;

private:
    void answer(const wire::Message& request, const sockaddr_storage& from);
    void reply(const wire::Header& request, wire::MessageType type, wire::ReturnCode code, const std::string& payload,
               const sockaddr_storage& to);

    wire::UdpSocket mSocket;
    std::set<std::uint16_t> mOffered;
    std::set<std::uint16_t> mDenied;
    // Subscribers by "host:port", per service, with their address.
    std::map<std::uint16_t, std::map<std::string, sockaddr_storage>> mSubscribers;
    std::map<std::uint16_t, std::uint16_t> mSessions;
};

} // namespace someip::vehsim
