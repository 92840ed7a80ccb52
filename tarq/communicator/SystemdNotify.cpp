#include "tarq/communicator/SystemdNotify.h"

#include <systemd/sd-daemon.h>

#include <cerrno>

#include "common/SharedLibraryFunction.h"

namespace tarq {

// libsystemd is opened on the first notification, not with the program: with the libraries it
// needs, it is seven more objects for the loader to map and relocate before the daemon's main,
// while the daemon first notifies once its bus name is owned.
int notifySystemd(const char* state)
{
    using Notify = decltype(&sd_notify);
    static const Notify notify = zorv::sharedLibraryFunction<Notify>(TARQ_LIBSYSTEMD_SONAME, "sd_notify");
    return notify == nullptr ? -ELIBACC : notify(0, state);
}

} // namespace tarq
