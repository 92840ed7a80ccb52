#pragma once

// The identity under which the daemon addresses a client: its unique bus name.

#include <string>

// Identity under which a client is handed on between threads and addressed by
// the daemon: the client's unique bus name ("dummy" for a client that came in
// through the IPC frame adapter). Always held by std::shared_ptr.
struct ClientId {
    std::string mSenderId;
};
