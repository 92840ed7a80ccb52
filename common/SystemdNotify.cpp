// The readiness notice to systemd, through libsystemd opened on first use.
#include "common/SystemdNotify.h"

#include <systemd/sd-daemon.h>

#include <cerrno>

#include "common/SharedLibraryFunction.h"

namespace zorv {

// libsystemd is opened on the first notification, not with the program: with the libraries it
// needs, it is seven more objects for the loader to map and relocate before a daemon's main,
// while a daemon first notifies once it is ready.
int notifySystemd(const char* state)
{
    using Notify = decltype(&sd_notify);
    static const Notify notify = sharedLibraryFunction<Notify>(ZORV_LIBSYSTEMD_SONAME, "sd_notify");
    return notify == nullptr ? -ELIBACC : notify(0, state);
}

} // namespace zorv
