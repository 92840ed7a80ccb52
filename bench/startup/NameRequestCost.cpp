// Preloaded into the daemon by the start-up benchmark when a measurement adds a cost to our side
// (bench/InjectedCost.h): the daemon's request for its bus name costs that many microseconds
// more, spent before the request is made, on the way to the name. The minimal owner, started
// without it, has no such cost.
#include "bench/InjectedCost.h"

#include <dlfcn.h>
#include <gio/gio.h>

namespace {

using OwnOnConnection = guint (*)(GDBusConnection*, const gchar*, GBusNameOwnerFlags, GBusNameAcquiredCallback,
                                  GBusNameLostCallback, gpointer, GDestroyNotify);
using Own = guint (*)(GBusType, const gchar*, GBusNameOwnerFlags, GBusAcquiredCallback, GBusNameAcquiredCallback,
                      GBusNameLostCallback, gpointer, GDestroyNotify);

} // namespace

extern "C" __attribute__((visibility("default"))) guint
g_bus_own_name_on_connection(GDBusConnection* connection, const gchar* name, GBusNameOwnerFlags flags,
                             GBusNameAcquiredCallback acquired, GBusNameLostCallback lost, gpointer data,
                             GDestroyNotify free)
{
    static const auto own = reinterpret_cast<OwnOnConnection>(::dlsym(RTLD_NEXT, "g_bus_own_name_on_connection"));
    zorv::bench::burnOursCost();
    return own(connection, name, flags, acquired, lost, data, free);
}

extern "C" __attribute__((visibility("default"))) guint
g_bus_own_name(GBusType type, const gchar* name, GBusNameOwnerFlags flags, GBusAcquiredCallback bus,
               GBusNameAcquiredCallback acquired, GBusNameLostCallback lost, gpointer data, GDestroyNotify free)
{
    static const auto own = reinterpret_cast<Own>(::dlsym(RTLD_NEXT, "g_bus_own_name"));
    zorv::bench::burnOursCost();
    return own(type, name, flags, bus, acquired, lost, data, free);
}
