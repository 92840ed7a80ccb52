#pragma once

// The base of the bridges to the technology processes and their receive routes.

#include "vynd/jorn/IpcService.h"

#include <cstdint>
#include <vector>

namespace vyn {

// What a technology bridge does with one message id.
enum class RouteKind {
    Queue,            // queue type/subtype with `length` payload bytes
    RouteGuidance,    // as Queue, and the same bytes again for the navigation service (3/0)
    CoverPath,        // queue the zero-terminated path with its terminating zero
    LocationIcon,     // queue the 2-byte record {shown, technology code}
    Call,             // as Queue, after a line with the call state
    StopRequest,      // as Queue, after a line with the stop request's fields
    Ignored,          // accepted without a line
    LogOnly,          // only the note is logged
};

struct ReceiveRoute {
    int32_t id;
    RouteKind kind;
    int32_t type;
    int32_t subtype;
    int32_t length;
    // Logged at level 32 before the message is queued; null for none.
    const char* note = nullptr;
};

// Shape of a technology bridge's "not recognized" line, which differs between the bridges.
enum class UnknownIdLine {
    Quiet,  // "interfaceId NOT recognized:%d" at level 32
    Loud,   // "interfaceId Not recognized: %d" at level 160
};

// A bridge to one projection technology's process: its receive switch is a table from message id
// to the queue record the manager thread gets, stamped with the bridge's technology. A payload
// shorter than its record is queued zero-filled to the record's size.
class CTechnologyBridge : public CIpcService {
public:
    void receiveMessage(char* data, unsigned int length) override;

    eTechnology technology() const { return mTechnology; }
    const std::vector<ReceiveRoute>& routes() const { return mRoutes; }

protected:
    CTechnologyBridge(const char* name, uint16_t peerId, eTechnology technology, std::vector<ReceiveRoute> routes,
                      UnknownIdLine unknownIdLine, uint8_t locationIconCode = 0);

    // Sends to this bridge's peer with its fixed destination.
    using CIpcService::sendToPeer;

private:
    void route(const ReceiveRoute& route, const ReceivedPacket& packet) const;
    void queue(int32_t type, int32_t subtype, const void* payload, int32_t length) const;

    const eTechnology mTechnology;
    const std::vector<ReceiveRoute> mRoutes;
    const UnknownIdLine mUnknownIdLine;
    const uint8_t mLocationIconCode;
};

} // namespace vyn
