/*
 * Finds the offered instances of a SOME/IP service by asking the vehicle services over UDP. Init
 * stores the server's address under a mutex; a find copies it, sends one request from a socket of
 * its own and waits for the answer with the same session number. Init has to come first, or the
 * find throws. A find that comes to nothing gives an empty container; a missing address, a missing
 * socket or a denied service gives an exception.
 */
#include "platform/someip/ara/com/Runtime.h"

#include "platform/someip/CallRecord.h"
#include "platform/someip/SomeIpLog.h"
#include "platform/someip/SomeIpSettings.h"
#include "platform/someip/wire/Header.h"
#include "platform/someip/wire/Payload.h"
#include "platform/someip/wire/UdpSocket.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace ara::com::internal {
namespace {

std::mutex gMutex;
// Empty before the first Init, and again after an Init whose configured address did not parse; a
// find throws in both cases.
std::optional<sockaddr_storage> gServer;
// Atomic, so that finds running at once draw different numbers without taking gMutex.
std::atomic<std::uint16_t> gSession{0};

// The instance number of "SOME/IP:<number>"; empty for any other identifier.
std::optional<std::uint16_t> instanceNumber(const std::string& text)
{
    // "SOME/IP:1" gives 1, while "CAN:1" fails the prefix test. A bare "SOME/IP:" needs the size
    // test, because strtoul would read the empty rest as 0.
    const std::string prefix = "SOME/IP:";
    if (text.compare(0, prefix.size(), prefix) != 0 || text.size() == prefix.size()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const unsigned long number = std::strtoul(text.c_str() + prefix.size(), &end, 10);
    // "SOME/IP:1x" leaves end at the x. "SOME/IP:70000" is over 65535, and without the range test
    // the cast would turn it into 4464.
    if (*end != '\0' || number > 0xffff) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(number);
}

std::string hex(std::uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

} // namespace

void Runtime::Init()
{
    someip::recordCall("Runtime::Init()");
    const auto server = someip::wire::socketAddress(someip::serverHost(), someip::serverPort());
    if (!server) {
        SOMEIP_LOG(plumex::kTraceError, "vehicle services' address \"%s\" is not a numeric address\n",
                   someip::serverHost().c_str());
    }
    std::lock_guard<std::mutex> lock(gMutex);
    // Stored even when empty, so a setting that does not parse replaces an earlier address and
    // finds stop using that one.
    gServer = server;
}

ServiceHandleContainer<HandleType> Runtime::DoFindServicesById(std::uint16_t serviceId,
                                                               const InstanceIdentifier& instance)
{
    someip::recordCall("Runtime::DoFindServicesById(" + hex(serviceId) + "," + instance.ToString() + ")");
    std::optional<sockaddr_storage> server;
    {
        // Held for the copy alone: a find may wait for the whole timeout, and other finds and Init
        // must not wait with it.
        std::lock_guard<std::mutex> lock(gMutex);
        server = gServer;
    }
    if (!server) {
        throw Exception("the SOME/IP runtime has no address of the vehicle services");
    }
    const auto number = instanceNumber(instance.ToString());
    if (!number) {
        SOMEIP_LOG(plumex::kTraceWarning, "instance \"%s\" is no SOME/IP instance\n", instance.ToString().c_str());
        return {};
    }
    auto socket = someip::wire::UdpSocket::connectedTo(*server);
    if (!socket) {
        throw Exception("no socket for a find of service " + hex(serviceId));
    }
    someip::wire::Header request;
    request.serviceId = serviceId;
    request.methodId = someip::wire::kMethodFind;
    request.sessionId = ++gSession;
    request.type = someip::wire::MessageType::Request;
    someip::wire::PayloadWriter query;
    query.u16(*number);
    if (!socket->send(someip::wire::encode(request, query.bytes()))) {
        SOMEIP_LOG(plumex::kTraceDebug, "find of service %s not sent\n", hex(serviceId).c_str());
        return {};
    }
    // One deadline covers the whole find. A fresh timeout for each receive would let a stream of
    // unrelated datagrams keep the loop going.
    const auto deadline = std::chrono::steady_clock::now() + someip::findTimeout();
    std::string datagram;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            SOMEIP_LOG(plumex::kTraceDebug, "no answer to the find of service %s\n", hex(serviceId).c_str());
            return {};
        }
        const auto received = socket->receive(left, datagram);
        if (received != someip::wire::UdpSocket::Received::Datagram) {
            // Nobody serves the address (refused), or the wait ran out: the service is not found.
            return {};
        }
        const auto answer = someip::wire::decode(datagram.data(), datagram.size());
        if (!answer || answer->header.serviceId != serviceId || answer->header.methodId != someip::wire::kMethodFind ||
            answer->header.sessionId != request.sessionId) {
            continue;  // not the answer to this find
        }
        if (answer->header.type == someip::wire::MessageType::Error) {
            if (answer->header.returnCode == someip::wire::ReturnCode::AccessDenied) {
                throw Exception("access denied to service " + hex(serviceId) + " instance " + instance.ToString());
            }
            return {};
        }
        if (answer->header.type != someip::wire::MessageType::Response) {
            continue;
        }
        someip::wire::PayloadReader reader(answer->payload);
        const std::uint16_t count = reader.u16();
        ServiceHandleContainer<HandleType> handles;
        // The count comes from the network, so the payload's end limits the loop too: a count of 3
        // followed by two ids gives two handles, because ok() is tested again before a handle is
        // kept.
        for (std::uint16_t i = 0; i < count && reader.ok(); ++i) {
            HandleType handle;
            handle.serviceId = serviceId;
            handle.instanceId = reader.u16();
            handle.endpoint = *server;
            if (reader.ok()) {
                handles.push_back(handle);
            }
        }
        return handles;
    }
}

} // namespace ara::com::internal
