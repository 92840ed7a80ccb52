#pragma once
// What the D-Bus cases share: the daemon started as the car runs it, and a bare server in a
// process of its own (the benchmark program started again), each served until SIGTERM.

#include <gio/gio.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <pthread.h>

#include "testsupport/ChildProcess.h"

namespace zorv::bench {

// The daemon at the level of a head unit in the car, warnings and errors, as every case
// measures, unless PLUMEX_LOG_LEVEL is given; `environment`: settings of the case's own.
inline std::unique_ptr<zorv::test::ChildProcess> startDaemon(const char* program,
                                                             std::vector<std::string> environment = {})
{
    const char* level = std::getenv("PLUMEX_LOG_LEVEL");
    environment.push_back(std::string("PLUMEX_LOG_LEVEL=") + (level != nullptr ? level : "warning"));
    return std::make_unique<zorv::test::ChildProcess>(program, std::vector<std::string>{}, environment);
}

// This program started again as the bare server, given the bus's address after the option.
inline std::unique_ptr<zorv::test::ChildProcess> startBareServer(const std::string& option,
                                                                 const std::string& address,
                                                                 const std::vector<std::string>& environment = {})
{
    return std::make_unique<zorv::test::ChildProcess>("/proc/self/exe", std::vector<std::string>{option + address},
                                                      environment);
}

// Takes the name on the bus, replacing no one (the bus's flag 4: do not queue).
inline void requestName(GDBusConnection* connection, const char* name)
{
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", name, 4u), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                  -1, nullptr, nullptr);
    if (reply != nullptr) {
        g_variant_unref(reply);
    }
}

// A bare server's process: the server, made on the bus's address, serves until SIGTERM, as the
// daemon does. A server in the measuring process would share its GDBus worker thread, which is
// then often still awake when the answer comes, where a process of its own wakes threads of
// its own as the daemon's does.
template <typename Server>
int serveUntilTerminated(const std::string& address)
{
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &termination, nullptr);
    {
        Server server(address);
        int signal = 0;
        sigwait(&termination, &signal);
    }
    return 0;
}

} // namespace zorv::bench
