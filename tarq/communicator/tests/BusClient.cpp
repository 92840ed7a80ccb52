#include "tarq/communicator/tests/BusClient.h"

#include "tarq/communicator/tests/BusThread.h"

#include <stdexcept>

namespace tarq::test {

namespace {

constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;

} // namespace

BusClient::BusClient(const std::string& address) : mConnection(connectToBus(address)) {}

BusClient::~BusClient()
{
    g_dbus_connection_close_sync(mConnection, nullptr, nullptr);
    g_object_unref(mConnection);
}

GVariant* BusClient::callBus(const char* method, GVariant* parameters, const GVariantType* replyType)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(mConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, parameters, replyType,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (reply == nullptr) {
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

} // namespace tarq::test
