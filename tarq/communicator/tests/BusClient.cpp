// Tests of BusClient: a plain connection of the test's own to a bus.
#include "tarq/communicator/tests/BusClient.h"

#include "tarq/communicator/tests/BusThread.h"

#include <stdexcept>

namespace tarq::test {

namespace {

// Wraps one private GDBus connection and asks the bus daemon itself about names, owners and
// process ids. The queries go through callBus, which blocks until the reply and turns a failed
// call into an exception, so the methods can unpack a reply of known type without checking it.
// Each method copies out what it needs before it drops its reference to the reply.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;

} // namespace

// connectToBus throws on failure, so a constructed object has a connection.
BusClient::BusClient(const std::string& address) : mConnection(connectToBus(address)) {}

// Closing first makes the bus release the names this connection owns, even if someone else still
// holds a reference to it.
BusClient::~BusClient()
{
    g_dbus_connection_close_sync(mConnection, nullptr, nullptr);
    g_object_unref(mConnection);
}

// Consumes the floating parameters and returns a reference that the caller must drop. A reply of
// another type than replyType counts as an error, as does no answer within 5000 ms.
GVariant* BusClient::callBus(const char* method, GVariant* parameters, const GVariantType* replyType)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(mConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, parameters, replyType,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (reply == nullptr) {
        // Copied before g_clear_error frees the text.
        const std::string message = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error(std::string(method) + " failed: " + message);
    }
    return reply;
}

bool BusClient::nameHasOwner(const std::string& name)
{
    GVariant* reply = callBus("NameHasOwner", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"));
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

// Only the reply 1 counts as success. A name held by another connection gives false, and so does a
// second request by this one, because the bus then answers "already owner" with a different
// number.
bool BusClient::requestName(const std::string& name)
{
    GVariant* reply =
        callBus("RequestName", g_variant_new("(su)", name.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"));
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    return result == kPrimaryOwner;
}

void BusClient::releaseName(const std::string& name)
{
    g_variant_unref(callBus("ReleaseName", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)")));
}

size_t BusClient::queuedOwnerCount(const std::string& name)
{
    GVariant* reply = callBus("ListQueuedOwners", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(as)"));
    GVariant* owners = g_variant_get_child_value(reply, 0);
    const size_t count = g_variant_n_children(owners);
    g_variant_unref(owners);
    g_variant_unref(reply);
    return count;
}

std::vector<std::string> BusClient::connectionsOfProcess(pid_t pid)
{
    GVariant* reply = callBus("ListNames", nullptr, G_VARIANT_TYPE("(as)"));
    GVariant* names = g_variant_get_child_value(reply, 0);
    std::vector<std::string> connections;
    for (gsize index = 0; index < g_variant_n_children(names); ++index) {
        const gchar* name = nullptr;
        // "&s" borrows the text from names, which therefore stays referenced until the loop is
        // over.
        g_variant_get_child(names, index, "&s", &name);
        // Unique names begin with a colon. Skipping the well-known names lists a connection once,
        // however many names it owns.
        if (name[0] != ':') {
            continue;
        }
        guint32 owner = 0;
        try {
            GVariant* pidReply =
                callBus("GetConnectionUnixProcessID", g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"));
            g_variant_get(pidReply, "(u)", &owner);
            g_variant_unref(pidReply);
        } catch (const std::runtime_error&) {
            continue; // the connection left the bus meanwhile
        }
        if (owner == static_cast<guint32>(pid)) {
            connections.emplace_back(name);
        }
    }
    g_variant_unref(names);
    g_variant_unref(reply);
    return connections;
}

// Throws for a name without an owner, as the bus answers that with an error; nameHasOwner asks
// without throwing.
std::string BusClient::nameOwner(const std::string& name)
{
    GVariant* reply = callBus("GetNameOwner", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(s)"));
    const gchar* owner = nullptr;
    g_variant_get(reply, "(&s)", &owner);
    const std::string result = owner;
    g_variant_unref(reply);
    return result;
}

} // namespace tarq::test
