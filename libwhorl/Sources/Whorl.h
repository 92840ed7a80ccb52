#pragma once
// The iAP2 IPC switch a host process starts and stops.

#include "libwhorl/Sources/WhorlSettings.h"

#include <memory>

namespace whorl {

class ClientManager;
class Forwarder;
class Receiver;

// The iAP2 IPC switch a host process runs: a Unix stream socket on which the daemon's device
// endpoints and the applications exchange messages, routed by message id.
class Whorl {
public:
    // Settings from the environment (WhorlSettings::fromEnvironment).
    Whorl();
    explicit Whorl(const WhorlSettings& settings);
    ~Whorl();
    Whorl(const Whorl&) = delete;
    Whorl& operator=(const Whorl&) = delete;

    // Returns once the server thread runs; the thread then opens the socket.
    void start();
    void stop();

private:
    std::unique_ptr<ClientManager> mClientManager;
    std::unique_ptr<Forwarder> mForwarder;
    std::unique_ptr<Receiver> mReceiver;
};

} // namespace whorl
