#pragma once

#include <string>

struct _GDBusConnection;

namespace zorv::test {

// A name owned on the system bus (DBUS_SYSTEM_BUS_ADDRESS, a PrivateDbus's) by a connection of
// its own while the object lives: a process that comes on the bus and goes, as a daemon that is
// restarted does to those that watch its name. Throws when the name cannot be had.
class BusNameOwner {
public:
    explicit BusNameOwner(const std::string& name);
    ~BusNameOwner();
    BusNameOwner(const BusNameOwner&) = delete;
    BusNameOwner& operator=(const BusNameOwner&) = delete;

private:
    _GDBusConnection* mConnection = nullptr;
};

} // namespace zorv::test
