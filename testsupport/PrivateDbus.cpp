#include "testsupport/PrivateDbus.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace zorv::test {

namespace {

constexpr const char* kAddressStart = "unix:abstract=";

} // namespace

PrivateDbus::PrivateDbus()
{
    const std::string config = mDir.file("bus.conf");
    {
        std::ofstream out(config);
        // An abstract socket: a client of another user (a test of the bus policy) reaches it
        // without access to the test's private directory.
        out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>system</type>\n"
               "  <listen>" << kAddressStart << mDir.file("bus_socket") << "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow user=\"*\"/>\n"
               "    <allow own=\"*\"/>\n"
               "    <allow send_destination=\"*\"/>\n"
               "    <allow receive_sender=\"*\"/>\n"
               "  </policy>\n"
               // The system's own bus policies (tarq's among them) come after the open default
               // and narrow it, as on the head unit's system bus.
               "  <includedir>" ZORV_DBUS_POLICY_DIR "</includedir>\n"
               "</busconfig>\n";
    }

    // The daemon prints its address as one line on standard output once it listens.
    mDaemon = std::make_unique<ChildProcess>(
        "/usr/bin/dbus-daemon",
        std::vector<std::string>{"--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"});
    if (!mDaemon->waitForLine(kAddressStart)) {
        throw std::runtime_error("dbus-daemon did not print its address: " + mDaemon->output());
    }
    for (const std::string& line : mDaemon->lines()) {
        if (line.rfind(kAddressStart, 0) == 0) {
            mAddress = line;
            break;
        }
    }

    if (const char* previous = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
        mHadPreviousAddress = true;
        mPreviousAddress = previous;
    }
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", mAddress.c_str(), 1);
}

PrivateDbus::~PrivateDbus()
{
    if (mHadPreviousAddress) {
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", mPreviousAddress.c_str(), 1);
    } else {
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    stop();
}

void PrivateDbus::stop()
{
    if (mDaemon->running()) {
        mDaemon->sendSignal(SIGTERM);
        mDaemon->waitForExit(std::chrono::seconds(10));
    }
}

void PrivateDbus::stall()
{
    mDaemon->sendSignal(SIGSTOP);
}

void PrivateDbus::resume()
{
    mDaemon->sendSignal(SIGCONT);
}

} // namespace zorv::test
