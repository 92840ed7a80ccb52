/*
 * Takes a bus name by opening a private connection and sending RequestName over it, and gives the
 * name up by closing that connection. The constructor either ends as primary owner or throws with
 * nothing left open.
 */
#include "testsupport/BusNameOwner.h"

#include <gio/gio.h>

#include <cstdlib>
#include <stdexcept>

namespace zorv::test {

namespace {

// Takes over the error: its text is copied before it is freed. Null is accepted and adds no
// suffix, as when the bus answers but refuses the name.
std::runtime_error failure(const char* what, GError* error)
{
    std::runtime_error made(std::string(what) + (error != nullptr ? std::string(": ") + error->message : ""));
    g_clear_error(&error);
    return made;
}

} // namespace

BusNameOwner::BusNameOwner(const std::string& name)
{
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (address == nullptr) {
        throw std::runtime_error("no DBUS_SYSTEM_BUS_ADDRESS");
    }
    GError* error = nullptr;
    mConnection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (mConnection == nullptr) {
        throw failure("no bus connection", error);
    }
    // DBUS_NAME_FLAG_DO_NOT_QUEUE: had at once or not at all.
    GVariant* reply = g_dbus_connection_call_sync(mConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", name.c_str(), 4u), G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    // Stays 0 when the call fails, so a failed call and a refusal (3 when another connection owns
    // the name) both take the throwing path.
    guint32 result = 0;
    if (reply != nullptr) {
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
    }
    // 1: the primary owner now.
    if (result != 1) {
        // A throwing constructor runs no destructor, so the connection is released here.
        g_dbus_connection_close_sync(mConnection, nullptr, nullptr);
        g_object_unref(mConnection);
        throw failure(("the name " + name + " was not had").c_str(), error);
    }
}

BusNameOwner::~BusNameOwner()
{
    g_dbus_connection_close_sync(mConnection, nullptr, nullptr);
    g_object_unref(mConnection);
}

} // namespace zorv::test
