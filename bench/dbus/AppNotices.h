#pragma once
// An application client's side of the daemon's notices, as the cases that time a notice to a
// registered application see it: the daemon's names, the notice told from other messages, the
// bus's match rule a client's subscription adds, its confirmation, and a name's owner.

#include <gio/gio.h>

#include <string>

namespace zorv::bench {

constexpr const char* kDaemonName = "com.zorv.qlm_communicator";
constexpr const char* kDaemonPath = "/com/zorv/qlm_communicator";
constexpr const char* kDaemonInterface = "com.zorv.qlm_communicator";
constexpr unsigned kApplicationClient = 100;

// Whether a message that came in is a `noticeToApp` signal, whoever sent it.
inline bool isAppNotice(GDBusMessage* message, gboolean incoming)
{
    return incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_SIGNAL &&
           g_strcmp0(g_dbus_message_get_member(message), "noticeToApp") == 0 &&
           g_strcmp0(g_dbus_message_get_interface(message), kDaemonInterface) == 0;
}

// The bus's match rule for the notice, which a client's subscription to it adds, so that the bus
// daemon matches each notice as it does for an application.
inline void addAppNoticeMatch(GDBusConnection* connection)
{
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch",
        g_variant_new("(s)", "type='signal',interface='com.zorv.qlm_communicator',member='noticeToApp',"
                             "path='/com/zorv/qlm_communicator'"),
        nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
    if (reply != nullptr) {
        g_variant_unref(reply);
    }
}

// The client's confirmation of the daemon's last notice, as the client library sends it, without
// waiting for the answer.
inline void confirmAppNotice(GDBusConnection* connection, const std::string& client)
{
    g_dbus_connection_call(connection, kDaemonName, kDaemonPath, kDaemonInterface, "informFromApp",
                           g_variant_new("(uss)", 0u, client.c_str(), ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           nullptr, nullptr, nullptr);
}

// The unique name that owns `name` on the bus; empty when none does.
inline std::string ownerOf(GDBusConnection* connection, const char* name)
{
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", name),
                                                  G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr,
                                                  nullptr);
    if (reply == nullptr) {
        return "";
    }
    const gchar* owner = nullptr;
    g_variant_get(reply, "(&s)", &owner);
    std::string result = owner;
    g_variant_unref(reply);
    return result;
}

} // namespace zorv::bench
