#pragma once
// A monitor on a bus (org.freedesktop.DBus.Monitoring): sees every method call of the daemon's
// interface, whoever sends it, in the order the bus passes them on.

#include <gio/gio.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "testsupport/WaitFor.h"

namespace qlml::test {

// One method call as the bus carried it: its member and its arguments as GVariant prints them
// without type annotations, e.g. "informFromCore (7, 13, 900, '0042', 30, 'S1', true, '')".
using SeenCall = std::string;

class BusMonitor {
public:
    explicit BusMonitor(const std::string& address);
    ~BusMonitor();
    BusMonitor(const BusMonitor&) = delete;
    BusMonitor& operator=(const BusMonitor&) = delete;

    // Waits until this very call has been seen.
    bool waitForCall(const SeenCall& call, std::chrono::milliseconds limit = zorv::test::kEventLimit) const;
    std::vector<SeenCall> calls() const;

private:
    static GDBusMessage* onMessage(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer self);

    GDBusConnection* mConnection = nullptr;
    mutable std::mutex mMutex;
    std::vector<SeenCall> mCalls;
};

} // namespace qlml::test
