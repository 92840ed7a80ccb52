// Tests of BusMonitor: a monitor on a bus (org.freedesktop.DBus.Monitoring).
#include "libqlm/tests/BusMonitor.h"

#include <algorithm>

#include "tarq/communicator/tests/BusThread.h"
#include "testsupport/GlibHandOver.h"
#include "testsupport/WaitFor.h"

namespace qlml::test {

BusMonitor::BusMonitor(const std::string& address) : mConnection(tarq::test::connectToBus(address))
{
    GError* error = nullptr;
    zorv::test::handOverToGlib();
    g_dbus_connection_add_filter(mConnection, &BusMonitor::onMessage, this, nullptr);
    const gchar* rules[] = {"type='method_call',interface='com.zorv.qlm_communicator'", nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        mConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
        "BecomeMonitor", g_variant_new("(^asu)", rules, 0U), nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (reply == nullptr) {
        g_printerr("BusMonitor: %s\n", error != nullptr ? error->message : "BecomeMonitor failed");
        g_clear_error(&error);
        return;
    }
    g_variant_unref(reply);
}

BusMonitor::~BusMonitor()
{
    if (mConnection != nullptr) {
        // Once the connection is closed, GDBus's thread runs the filter no more.
        g_dbus_connection_close_sync(mConnection, nullptr, nullptr);
        g_object_unref(mConnection);
    }
    // The filter's last access to the calls was made under this lock: taking it here orders
    // that access before the calls go, also for the thread sanitizer.
    std::lock_guard<std::mutex> lock(mMutex);
}

GDBusMessage* BusMonitor::onMessage(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer self)
{
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        return message;
    }
    // Monitored calls are consumed here: GDBus would answer a call that no object of this
    // connection serves, and a monitor that sends anything is disconnected.
    if (g_strcmp0(g_dbus_message_get_interface(message), "com.zorv.qlm_communicator") == 0) {
        zorv::test::takeOverFromGlib();
        auto* monitor = static_cast<BusMonitor*>(self);
        std::string seen = g_dbus_message_get_member(message);
        GVariant* body = g_dbus_message_get_body(message);
        if (body != nullptr) {
            gchar* text = g_variant_print(body, FALSE);
            seen += std::string(" ") + text;
            g_free(text);
        }
        std::lock_guard<std::mutex> lock(monitor->mMutex);
        monitor->mCalls.push_back(seen);
    }
    g_object_unref(message);
    return nullptr;
}

bool BusMonitor::waitForCall(const SeenCall& call, std::chrono::milliseconds limit) const
{
    return zorv::test::waitFor(
        [&] {
            const std::vector<SeenCall> seen = calls();
            return std::find(seen.begin(), seen.end(), call) != seen.end();
        },
        limit);
}

std::vector<SeenCall> BusMonitor::calls() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
}

} // namespace qlml::test
