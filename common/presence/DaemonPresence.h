#pragma once

// Tells when the connection-manager daemon has come (back) on the system bus.

#include <functional>
#include <memory>
#include <string>

namespace zorv {

// Watches the daemon's bus name (`TARQ_DBUS_NAME`, the daemon takes it once its IPC endpoint is
// open) on a thread of its own. Each time the name gets an owner after it had none (the daemon
// started after this process, or it was restarted), `cameBack` runs on that thread; each time
// an owner it saw loses the name (the daemon ended or died), `wentAway` does. An owner already
// there when the watch starts is no return: what a process tells the daemon at its own start
// reaches that one. `note` gets a line for the process's log at each change, once the change's
// callback has returned. Without a reachable bus nothing is ever reported.
class DaemonPresence {
public:
    DaemonPresence(std::function<void()> cameBack, std::function<void()> wentAway,
                   std::function<void(const std::string&)> note);
    ~DaemonPresence();
    DaemonPresence(const DaemonPresence&) = delete;
    DaemonPresence& operator=(const DaemonPresence&) = delete;

private:
    struct Loop;
    std::unique_ptr<Loop> mLoop;
};

} // namespace zorv
