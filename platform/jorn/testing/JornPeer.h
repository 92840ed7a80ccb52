#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace jorn::test {

// A packet as a peer received it.
struct Packet {
    unsigned short source;
    std::string bytes;
};

// Any process of the IPC network, played in-process by a test: it opens an IPC id, records
// every packet sent to it and sends packets from that id.
class Peer {
public:
    explicit Peer(unsigned short id);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // False when the id could not be opened (it is open elsewhere).
    bool isOpen() const;
    unsigned short id() const { return mId; }

    bool send(unsigned short to, const std::string& bytes);
    // Waits until every packet sent so far has gone out to its receiver's socket (none waits in
    // this peer for a receiver that was full), or until none went out for `linger`; true when
    // nothing waits any more. Packets of one peer reach a receiver in their sending order, but
    // a packet sent later by another peer may reach it before those still waiting here.
    bool flush(std::chrono::milliseconds linger = std::chrono::seconds(10));

    // The oldest packet not yet taken; waits for one up to the limit.
    std::optional<Packet> next(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Number of packets received and not yet taken.
    std::size_t waiting() const;

private:
    class Endpoint;

    const unsigned short mId;
    std::unique_ptr<Endpoint> mEndpoint;
};

} // namespace jorn::test
