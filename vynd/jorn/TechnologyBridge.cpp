// A technology bridge's receive: each message id by its route to the queue or a handler.

#include "vynd/jorn/TechnologyBridge.h"

#include "vynd/common/Queue.h"
#include "vynd/common/VynLog.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace vyn {

// Carries a packet from a technology's process to the queue by looking its id up in a table.
// receiveMessage unpacks the packet and finds the first matching entry, and route then acts on the
// entry's kind, usually by calling queue, which adds the bridge's technology to the message. The
// table, the technology and the other settings are fixed at construction, so bridges differ in
// their data and not in this code.
CTechnologyBridge::CTechnologyBridge(const char* name, uint16_t peerId, eTechnology technology,
                                     std::vector<ReceiveRoute> routes, UnknownIdLine unknownIdLine,
                                     uint8_t locationIconCode)
    : CIpcService(name, peerId),
      mTechnology(technology),
      mRoutes(std::move(routes)),
      mUnknownIdLine(unknownIdLine),
      mLocationIconCode(locationIconCode)
{
}

void CTechnologyBridge::queue(int32_t type, int32_t subtype, const void* payload, int32_t length) const
{
    QUEUE()->QueueAdd(0, type, subtype, payload, length, mTechnology);
}

void CTechnologyBridge::receiveMessage(char* data, unsigned int length)
{
    ReceivedPacket packet;
    if (!unpack(data, length, packet)) {
        return;
    }
    if (mTechnology == mirrorlink) {
        VYN_LOG(kLogVerbose, "[VYN][Jorn][%s] id:%d", mName.c_str(), packet.id);
    }
    // The first match wins, so a second entry with the same id would never be reached.
    for (const ReceiveRoute& entry : mRoutes) {
        if (entry.id == packet.id) {
            route(entry, packet);
            return;
        }
    }
    if (mUnknownIdLine == UnknownIdLine::Quiet) {
        VYN_LOG(kLogVerbose, "[VYN][Jorn][%s] interfaceId NOT recognized:%d", mName.c_str(), packet.id);
    } else {
        VYN_LOG(kLogError, "[VYN][Jorn][%s] interfaceId Not recognized: %d", mName.c_str(), packet.id);
    }
}

void CTechnologyBridge::route(const ReceiveRoute& entry, const ReceivedPacket& packet) const
{
    // This runs before the switch, so the note is logged for any kind of entry, and for LogOnly it
    // is the entire effect.
    if (entry.note != nullptr) {
        VYN_LOG(kLogVerbose, "%s", entry.note);
    }
    switch (entry.kind) {
    case RouteKind::Queue:
        queue(entry.type, entry.subtype, packet.payload, entry.length);
        break;
    case RouteKind::RouteGuidance:
        queue(entry.type, entry.subtype, packet.payload, entry.length);
        // The second message goes out under type kQueueNavigation and subtype 0 instead of the
        // entry's own pair.
        queue(kQueueNavigation, 0, packet.payload, entry.length);
        break;
    case RouteKind::CoverPath: {
        // Read only what the packet brought; the buffer beyond it is zero, so the path always
        // ends within the buffer.
        const std::size_t pathLength = strnlen(packet.payload, packet.payloadLength);
        // For the path "/a.png" pathLength is 6, so 7 bytes are queued: 6 copied and a zero from
        // the cleared buffer. An empty path queues the single zero. A path filling the whole
        // payload loses its last character to make room for the zero.
        const std::size_t queued = std::min(pathLength + 1, sizeof(packet.payload));
        char path[sizeof(packet.payload)] = {};
        std::memcpy(path, packet.payload, queued - 1);
        queue(entry.type, entry.subtype, path, static_cast<int32_t>(queued));
        break;
    }
    case RouteKind::LocationIcon: {
        // Any nonzero first byte becomes 1. A payload byte of 5 on a bridge with icon code 3 gives
        // {1, 3}.
        const uint8_t record[2] = {static_cast<uint8_t>(packet.payload[0] != 0 ? 1 : 0), mLocationIconCode};
        queue(entry.type, entry.subtype, record, sizeof(record));
        break;
    }
    case RouteKind::Call: {
        const auto callState = packet.record<uint32_t>();
        VYN_LOG(kLogInfo, "[VYN][Jorn][%s] callState: %d", mName.c_str(), static_cast<int>(callState));
        queue(entry.type, entry.subtype, packet.payload, entry.length);
        break;
    }
    case RouteKind::StopRequest: {
        const auto event = packet.record<stAsrGrantEvent>();
        VYN_LOG(kLogInfo, "[VYN][Jorn][%s] isActive: %d, type: %d, permission: %d", mName.c_str(),
                event.isActive.byte(), event.type, event.permission);
        queue(entry.type, entry.subtype, packet.payload, entry.length);
        break;
    }
    case RouteKind::Ignored:
    case RouteKind::LogOnly:
        break;
    }
}

} // namespace vyn
