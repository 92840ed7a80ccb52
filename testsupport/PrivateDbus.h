#pragma once

#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"

#include <memory>
#include <string>

namespace zorv::test {

// A dbus-daemon of the test's own, configured like a system bus that lets every local user
// own names and send except where the system's bus policies (tarq's) say otherwise, reachable
// through DBUS_SYSTEM_BUS_ADDRESS while the object lives.
class PrivateDbus {
public:
    PrivateDbus();
    ~PrivateDbus();
    PrivateDbus(const PrivateDbus&) = delete;
    PrivateDbus& operator=(const PrivateDbus&) = delete;

    const std::string& address() const { return mAddress; }
    // The bus daemon's process.
    pid_t pid() const { return mDaemon->pid(); }
    // What the bus daemon has printed, its complaints about the policies it read among it.
    std::string output() const { return mDaemon->output(); }
    // Ends the bus daemon, as a bus that goes away under its clients.
    void stop();
    // Stops the bus daemon (SIGSTOP) and lets it go on (SIGCONT): a stalled bus, whose clients
    // stay connected while nothing is delivered.
    void stall();
    void resume();

private:
    TempDir mDir;
    std::unique_ptr<ChildProcess> mDaemon;
    std::string mAddress;
    std::string mPreviousAddress;
    bool mHadPreviousAddress = false;
};

} // namespace zorv::test
