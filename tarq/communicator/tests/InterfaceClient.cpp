#include "tarq/communicator/tests/InterfaceClient.h"

#include <chrono>
#include <stdexcept>

namespace tarq::test {

namespace {

constexpr const char* kName = "com.zorv.qlm_communicator";
constexpr const char* kPath = "/com/zorv/qlm_communicator";
constexpr int kCallTimeoutMs = 10000;
constexpr auto kSignalWait = std::chrono::seconds(10);

} // namespace

InterfaceClient::InterfaceClient(const std::string& address)
{
    GError* error = nullptr;
    mConnection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (mConnection == nullptr) {
        const std::string message = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("cannot connect to the bus: " + message);
    }
    g_dbus_connection_set_exit_on_close(mConnection, FALSE);
    // Signals are dispatched in a context of this client's own, on its own thread.
    mContext = g_main_context_new();
    mLoop = g_main_loop_new(mContext, FALSE);
    g_main_context_push_thread_default(mContext);
    mSubscription = g_dbus_connection_signal_subscribe(mConnection, nullptr, kName, nullptr, kPath, nullptr,
                                                       G_DBUS_SIGNAL_FLAGS_NONE, onSignal, this, nullptr);
    g_main_context_pop_thread_default(mContext);
    mThread = std::thread([this] {
        g_main_context_push_thread_default(mContext);
        g_main_loop_run(mLoop);
        g_main_context_pop_thread_default(mContext);
    });
}

InterfaceClient::~InterfaceClient()
{
    g_dbus_connection_signal_unsubscribe(mConnection, mSubscription);
    disconnect();
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        mLoop, nullptr);
    g_source_attach(quit, mContext);
    g_source_unref(quit);
    mThread.join();
    g_main_loop_unref(mLoop);
    g_main_context_unref(mContext);
    g_object_unref(mConnection);
}

void InterfaceClient::disconnect()
{
    if (!g_dbus_connection_is_closed(mConnection)) {
        g_dbus_connection_close_sync(mConnection, nullptr, nullptr);
    }
}

std::string InterfaceClient::uniqueName() const
{
    const gchar* name = g_dbus_connection_get_unique_name(mConnection);
    return name != nullptr ? name : "";
}

std::string InterfaceClient::call(const char* method, GVariant* parameters, std::string* errorName)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(mConnection, kName, kPath, kName, method, parameters, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (reply == nullptr) {
        gchar* remote = error != nullptr ? g_dbus_error_get_remote_error(error) : nullptr;
        if (errorName != nullptr) {
            *errorName = remote != nullptr ? remote : (error != nullptr ? error->message : "");
        }
        g_free(remote);
        g_clear_error(&error);
        return "";
    }
    gchar* printed = g_variant_print(reply, TRUE);
    std::string text = printed;
    g_free(printed);
    g_variant_unref(reply);
    return text;
}

bool InterfaceClient::registerMe(unsigned type, const std::string& name)
{
    return call("registerMe", g_variant_new("(us)", type, name.c_str())) == "(true,)";
}

void InterfaceClient::onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                               GVariant* parameters, gpointer self)
{
    auto* client = static_cast<InterfaceClient*>(self);
    gchar* printed = g_variant_print(parameters, TRUE);
    {
        std::lock_guard<std::mutex> lock(client->mMutex);
        client->mSignals.push_back({signal, printed});
    }
    g_free(printed);
    client->mArrived.notify_all();
}

bool InterfaceClient::waitForSignal(const std::string& name)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mArrived.wait_for(lock, kSignalWait, [&] {
        for (const ReceivedSignal& received : mSignals) {
            if (received.name == name) {
                return true;
            }
        }
        return false;
    });
}

std::vector<ReceivedSignal> InterfaceClient::signals() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSignals;
}

} // namespace tarq::test
