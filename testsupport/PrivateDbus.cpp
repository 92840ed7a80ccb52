#include "testsupport/PrivateDbus.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace zorv::test {

namespace {

std::string readAddress(int fd)
{
    std::string address;
    char buffer[256];
    while (address.find('\n') == std::string::npos) {
        struct pollfd waitFd = {fd, POLLIN, 0};
        int ready = ::poll(&waitFd, 1, 20000);
        if (ready <= 0) {
            throw std::runtime_error("dbus-daemon did not print its address");
        }
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            throw std::runtime_error("dbus-daemon ended before printing its address");
        }
        address.append(buffer, static_cast<size_t>(got));
    }
    return address.substr(0, address.find('\n'));
}

} // namespace

PrivateDbus::PrivateDbus()
{
    const std::string config = mDir.file("bus.conf");
    {
        std::ofstream out(config);
        out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>system</type>\n"
               "  <listen>unix:path=" << mDir.file("bus_socket") << "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow user=\"*\"/>\n"
               "    <allow own=\"*\"/>\n"
               "    <allow send_destination=\"*\"/>\n"
               "    <allow receive_sender=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
    }

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    mPid = ::fork();
    if (mPid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (mPid == 0) {
        if (pipeFds[1] == 3) {
            ::fcntl(3, F_SETFD, 0);
        } else {
            ::dup2(pipeFds[1], 3);
        }
        const std::string configArg = "--config-file=" + config;
        ::execlp("dbus-daemon", "dbus-daemon", configArg.c_str(), "--nofork", "--nopidfile",
                 "--print-address=3", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    try {
        mAddress = readAddress(pipeFds[0]);
    } catch (...) {
        ::close(pipeFds[0]);
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
        throw;
    }
    ::close(pipeFds[0]);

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
    if (mPid > 0) {
        ::kill(mPid, SIGTERM);
        int status = 0;
        while (::waitpid(mPid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

} // namespace zorv::test
