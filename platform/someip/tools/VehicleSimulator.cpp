/*
 * Plays the server side of the services over one UDP socket. Requests come in through serveOne,
 * which decodes a datagram and passes it to answer; that decides by method id, changes the
 * subscriber table and sends the result back through reply. Events go out through publish, which
 * reads the same table. There is no locking, so requests, commands and events have to be handled
 * on one thread.
 */
#include "platform/someip/tools/VehicleSimulator.h"

#include "platform/someip/vehicle/VehicleEvents.h"
#include "platform/someip/wire/Payload.h"

#include <chrono>
#include <cstdio>

namespace someip::vehsim {
namespace {

// Subscribers beyond this many per service are refused: the table grows only from what
// arrives on the socket.
constexpr std::size_t kMostSubscribers = 64;
constexpr std::uint16_t kOfferedInstance = 1;

// Flushed line by line, because standard output is buffered in blocks when it goes to a pipe or
// file and a waiting reader would see nothing.
void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

void VehicleSimulator::offer(std::uint16_t serviceId)
{
    mOffered.insert(serviceId);
    say(std::string("offer ") + vehicle::serviceName(serviceId));
}

// A later offer starts with no subscribers, so clients have to subscribe again. The session
// counter and a denial of the service are kept.
void VehicleSimulator::withdraw(std::uint16_t serviceId)
{
    mOffered.erase(serviceId);
    mSubscribers.erase(serviceId);
    say(std::string("withdraw ") + vehicle::serviceName(serviceId));
}

void VehicleSimulator::deny(std::uint16_t serviceId, bool denied)
{
    denied ? static_cast<void>(mDenied.insert(serviceId)) : static_cast<void>(mDenied.erase(serviceId));
    say(std::string("deny ") + vehicle::serviceName(serviceId) + (denied ? " on" : " off"));
}

// The inner maps have to be looked at: a refused subscribe or the last unsubscribe can leave a
// service with an empty one, so mSubscribers itself being non-empty proves nothing.
bool VehicleSimulator::hasSubscribers() const
{
    for (const auto& [service, subscribers] : mSubscribers) {
        if (!subscribers.empty()) {
            return true;
        }
    }
    return false;
}

void VehicleSimulator::serveOne()
{
    std::string datagram;
    sockaddr_storage from{};
    if (mSocket.receive(std::chrono::milliseconds(0), datagram, &from) != wire::UdpSocket::Received::Datagram) {
        return;
    }
    const auto message = wire::decode(datagram.data(), datagram.size());
    if (!message) {
        say("drop a datagram of " + std::to_string(datagram.size()) + " bytes from " + wire::describe(from) +
            ": not a SOME/IP message");
        return;
    }
    answer(*message, from);
}

void VehicleSimulator::reply(const wire::Header& request, wire::MessageType type, wire::ReturnCode code,
                             const std::string& payload, const sockaddr_storage& to)
{
    // Starting from the request's header sends its client and session ids back, by which the
    // client matches the reply to its request.
    wire::Header header = request;
    header.type = type;
    header.returnCode = code;
    mSocket.sendTo(wire::encode(header, payload), to);
}

void VehicleSimulator::answer(const wire::Message& request, const sockaddr_storage& from)
{
    const wire::Header& header = request.header;
    const std::string name = vehicle::serviceName(header.serviceId);
    const std::string peer = wire::describe(from);
    // Responses, errors and notifications get no reply; answering an error with an error could
    // keep two endpoints talking forever.
    if (header.type != wire::MessageType::Request && header.type != wire::MessageType::RequestNoReturn) {
        return;
    }
    wire::PayloadReader in(request.payload);
    const std::uint16_t instance = in.u16();
    const bool wantsAnswer = header.type == wire::MessageType::Request;
    if (!in.ok() || !in.atEnd()) {
        if (wantsAnswer) {
            reply(header, wire::MessageType::Error, wire::ReturnCode::MalformedMessage, {}, from);
        }
        return;
    }
    // The instance counts too: instance 2 of an offered service is treated as not offered.
    const bool offered = mOffered.count(header.serviceId) != 0 && instance == kOfferedInstance;
    switch (header.methodId) {
    case wire::kMethodFind: {
        // Checked before the offer, so a denied service answers the same whether it is offered or
        // not.
        if (mDenied.count(header.serviceId) != 0) {
            say("find " + name + " denied");
            reply(header, wire::MessageType::Error, wire::ReturnCode::AccessDenied, {}, from);
            return;
        }
        wire::PayloadWriter out;
        // A count, then that many instance ids: 1 and 1 when found, a lone 0 when not. Not found
        // is still an Ok response, not an error.
        out.u16(offered ? 1 : 0);
        if (offered) {
            out.u16(kOfferedInstance);
        }
        say("find " + name + (offered ? " found" : " not offered"));
        reply(header, wire::MessageType::Response, wire::ReturnCode::Ok, out.bytes(), from);
        return;
    }
    case wire::kMethodSubscribe: {
        auto& subscribers = mSubscribers[header.serviceId];
        // The limit holds for new peers only: with 64 held, a known peer can subscribe again but a
        // 65th is refused.
        if (!offered || (subscribers.count(peer) == 0 && subscribers.size() >= kMostSubscribers)) {
            say("subscribe " + name + " " + peer + " refused");
            reply(header, wire::MessageType::Error, wire::ReturnCode::UnknownService, {}, from);
            return;
        }
        subscribers[peer] = from;
        say("subscribe " + name + " " + peer);
        reply(header, wire::MessageType::Response, wire::ReturnCode::Ok, {}, from);
        return;
    }
    case wire::kMethodUnsubscribe:
        // The count comes first because operator[] would create an entry for a service nobody
        // subscribed to.
        if (mSubscribers.count(header.serviceId) != 0 && mSubscribers[header.serviceId].erase(peer) != 0) {
            say("unsubscribe " + name + " " + peer);
        }
        return;
    default:
        if (wantsAnswer) {
            reply(header, wire::MessageType::Error, wire::ReturnCode::UnknownMethod, {}, from);
        }
        return;
    }
}

std::size_t VehicleSimulator::publish(std::uint16_t serviceId, std::uint16_t eventId, const std::string& payload)
{
    const auto found = mSubscribers.find(serviceId);
    // Left before the session counter moves, so events that go to nobody leave no gap in the
    // numbers subscribers see.
    if (found == mSubscribers.end() || found->second.empty()) {
        return 0;
    }
    wire::Header header;
    header.serviceId = serviceId;
    header.methodId = eventId;
    header.sessionId = ++mSessions[serviceId];
    header.type = wire::MessageType::Notification;
    const std::string message = wire::encode(header, payload);
    std::size_t sent = 0;
    for (const auto& [peer, address] : found->second) {
        // Counts the sends the socket accepted, which over UDP does not mean they arrived. A
        // failed one does not keep the event from the remaining subscribers.
        sent += mSocket.sendTo(message, address) ? 1 : 0;
    }
    return sent;
}

} // namespace someip::vehsim
