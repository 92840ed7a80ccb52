#pragma once
// Where and how the switch listens, and the bounds of what it holds.

#include "libwhorl/Sources/WhorlClock.h"

#include <cstddef>
#include <string>

namespace whorl {

// Where and how the switch listens. Read from the environment by fromEnvironment(); every value
// has the head unit's default.
struct WhorlSettings {
    // WHORL_SOCKET_PATH
    std::string socketPath = "/tmp/iAp2Socket";
    // WHORL_SOCKET_GROUP: a group name or number given to the socket file (mode 0660); empty
    // keeps the process's own group.
    std::string socketGroup;
    // WHORL_MAX_MESSAGE_BYTES: the largest totalLength accepted; a client announcing more is
    // disconnected.
    std::size_t maxMessageBytes = 1024 * 1024;
    // WHORL_MAX_CLIENTS: connections served at once. The head unit has ten device endpoints and a
    // handful of applications; at the limit a newcomer takes the place of the client that has
    // not identified itself and has been silent longest, or is closed when every client has.
    std::size_t maxClients = 256;
    // WHORL_IDENTIFY_MS: how long a connection may stay without registering as a device
    // endpoint or an application before it is closed.
    Millis identifyLimit{5000};
    // WHORL_MESSAGE_STALL_MS: how long an unfinished message may go without a byte arriving
    // before its sender is disconnected.
    Millis messageStallLimit{5000};
    // WHORL_OUTBOX_STALL_MS: how long a client whose outbox holds more than outboxLimit() may
    // go without its socket taking a byte before it is disconnected: a reader that reads falls
    // behind in a burst and catches up, a stalled one takes nothing.
    Millis outboxStallLimit{5000};
    // WHORL_MAX_PENDING_BYTES: bytes held, over all clients together, for messages not yet
    // whole; the client whose bytes would pass it is disconnected. A message longer than this is
    // never taken, whatever maxMessageBytes says.
    std::size_t maxPendingBytes = 64 * 1024 * 1024;
    // WHORL_MAX_OUTBOX_BYTES: bytes the outboxes of all clients hold together (what their
    // sockets have not taken yet); beyond, the client whose outbox holds the most is
    // disconnected, until they fit again.
    std::size_t maxOutboxBytes = 64 * 1024 * 1024;

    // Not read from the environment: the clock of the three bounds above.
    WhorlClock clock = steadyMillis;

    static WhorlSettings fromEnvironment();

    // The longest message taken: no longer than all unfinished messages may hold together.
    std::size_t messageLimit() const { return maxMessageBytes < maxPendingBytes ? maxMessageBytes : maxPendingBytes; }
    // Bytes a client's outbox may hold while the client does not read: room for the rest of one
    // longest message and one more behind it.
    std::size_t outboxLimit() const { return 2 * messageLimit(); }
};

} // namespace whorl
