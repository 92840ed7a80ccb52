#pragma once
// Packets of the IPC peers that the daemon's road tests play: a 32-bit id, then the payload.

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/jorn/testing/JornPeer.h"

namespace tarq::test {

inline std::string peerPacket(int32_t id, const void* payload, std::size_t length)
{
    std::string bytes(reinterpret_cast<const char*>(&id), sizeof(id));
    bytes.append(static_cast<const char*>(payload), length);
    return bytes;
}

template <typename T>
std::string peerPacket(int32_t id, const T& payload)
{
    return peerPacket(id, &payload, sizeof(T));
}

inline int32_t packetId(const std::string& bytes)
{
    int32_t id = 0;
    if (bytes.size() >= sizeof(id)) {
        std::memcpy(&id, bytes.data(), sizeof(id));
    }
    return id;
}

// The first packet with this id that the daemon's endpoint (IPC id 12) sends the peer within
// the limit; other packets are passed over.
inline std::optional<std::string> nextFromDaemon(jorn::test::Peer& peer, int32_t id,
                                                 std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto received = peer.next(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
        if (received && received->source == 12 && packetId(received->bytes) == id) {
            return received->bytes;
        }
    }
    return std::nullopt;
}

} // namespace tarq::test
