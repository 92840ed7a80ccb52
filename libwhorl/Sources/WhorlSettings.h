#pragma once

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

    static WhorlSettings fromEnvironment();

    // Bytes a client's outbox may hold before the client is disconnected: room for the rest of
    // one largest message and one more behind it.
    std::size_t outboxLimit() const { return 2 * maxMessageBytes; }
};

} // namespace whorl
