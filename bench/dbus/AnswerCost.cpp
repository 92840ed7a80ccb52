// Preloaded into the daemon by the round-trip benchmark when a measurement adds a cost to our side
// (bench/InjectedCost.h): the daemon's answer to each `actionFromApp` costs that many microseconds
// more, spent on the thread that answers, before the answer goes to GDBus. The minimal server,
// started without it, has no such cost.
#include "bench/InjectedCost.h"

#include <dlfcn.h>
#include <gio/gio.h>

#include <cstring>

namespace {

using ReturnValue = void (*)(GDBusMethodInvocation*, GVariant*);

} // namespace

extern "C" __attribute__((visibility("default"))) void
g_dbus_method_invocation_return_value(GDBusMethodInvocation* invocation, GVariant* parameters)
{
    static const auto answer = reinterpret_cast<ReturnValue>(::dlsym(RTLD_NEXT, "g_dbus_method_invocation_return_value"));
    const gchar* method = g_dbus_method_invocation_get_method_name(invocation);
    if (method != nullptr && std::strcmp(method, "actionFromApp") == 0) {
        zorv::bench::burnOursCost();
    }
    answer(invocation, parameters);
}
