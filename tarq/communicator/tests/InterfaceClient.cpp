// Tests of InterfaceClient.
#include "tarq/communicator/tests/InterfaceClient.h"
#include "testsupport/WaitFor.h"

#include <chrono>

#include "testsupport/GlibHandOver.h"

namespace tarq::test {

namespace {

// The daemon uses one string as both bus name and interface name, so call() passes kName twice.
constexpr const char* kName = "com.zorv.qlm_communicator";
constexpr const char* kPath = "/com/zorv/qlm_communicator";
constexpr int kCallTimeoutMs = 10000;
constexpr auto kSignalWait = zorv::test::kEventLimit;

} // namespace

InterfaceClient::InterfaceClient(const std::string& address) : mConnection(connectToBus(address))
{
    // GLib runs a subscription's callbacks in the thread-default main context of the thread that
    // subscribed, so the subscribing is done inside attach. The null sender and null member match
    // every signal of the interface on this path, whoever emits it.
    mSignalThread.attach([this] {
        mSubscription = g_dbus_connection_signal_subscribe(mConnection, nullptr, kName, nullptr, kPath, nullptr,
                                                           G_DBUS_SIGNAL_FLAGS_NONE, onSignal, this, onUnsubscribed);
    });
}

InterfaceClient::~InterfaceClient()
{
    // Unsubscribing only schedules onUnsubscribed, so the object must stay whole until that has
    // run.
    g_dbus_connection_signal_unsubscribe(mConnection, mSubscription);
    {
        // GLib lets go of the subscription once no signal callback can run any more; until
        // then a callback may still be delivering on another thread.
        std::unique_lock<std::mutex> lock(mMutex);
        // The predicate also covers an onUnsubscribed that ran before the wait began, whose
        // notification would otherwise be missed.
        mArrived.wait_for(lock, kSignalWait, [this] { return mUnsubscribed; });
    }
    disconnect();
    g_object_unref(mConnection);
}

// The subscription's destroy notify. It sets the flag and notifies under the lock, so the waiting
// destructor cannot go on to destroy the mutex and condition variable while they are in use here.
void InterfaceClient::onUnsubscribed(gpointer self)
{
    zorv::test::takeOverFromGlib();
    auto* client = static_cast<InterfaceClient*>(self);
    std::lock_guard<std::mutex> lock(client->mMutex);
    client->mUnsubscribed = true;
    client->mArrived.notify_all();
}

// A test may call this before the destructor does; the closed check makes the second call do
// nothing.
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

// Blocks until the reply, an error or the timeout. A method without results still prints as "()",
// so an empty return always means failure.
std::string InterfaceClient::call(const char* method, GVariant* parameters, std::string* errorName)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(mConnection, kName, kPath, kName, method, parameters, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (reply == nullptr) {
        gchar* remote = error != nullptr ? g_dbus_error_get_remote_error(error) : nullptr;
        // An error sent over the bus yields its D-Bus name; a local one, such as a closed
        // connection, has no such name and yields its message text.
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
    // GVariant prints a one-element tuple with a trailing comma. A failed call gives "" and so
    // counts as false.
    return call("registerMe", g_variant_new("(us)", type, name.c_str())) == "(true,)";
}

bool InterfaceClient::actionFromApp(unsigned action, const std::string& deviceId, unsigned technology)
{
    return call("actionFromApp", g_variant_new("(usus)", action, deviceId.c_str(), technology, "")) == "(true,)";
}

std::size_t InterfaceClient::appRequestsDone(unsigned action, int result, const std::string& deviceId,
                                             unsigned technology) const
{
    // Must match the type-annotated print in onSignal exactly: action 3, result 0, device "AA" and
    // technology 1 give "(uint32 3, uint32 0, 'AA', uint32 1)".
    const std::string body = "(uint32 " + std::to_string(action) + ", uint32 " + std::to_string(result) + ", '" +
                             deviceId + "', uint32 " + std::to_string(technology) + ")";
    std::lock_guard<std::mutex> lock(mMutex);
    std::size_t count = 0;
    for (const ReceivedSignal& received : mSignals) {
        count += received.name == "appRequestDone" && received.body == body ? 1 : 0;
    }
    return count;
}

void InterfaceClient::onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                               GVariant* parameters, gpointer self)
{
    zorv::test::takeOverFromGlib();
    auto* client = static_cast<InterfaceClient*>(self);
    gchar* printed = g_variant_print(parameters, TRUE);
    {
        // Notified under the lock: the destructor may take it as soon as this call lets go.
        std::lock_guard<std::mutex> lock(client->mMutex);
        // Both strings are copied here, so the printed text can be freed afterwards.
        client->mSignals.push_back({signal, printed});
        client->mArrived.notify_all();
    }
    g_free(printed);
}

bool InterfaceClient::waitForSignal(const std::string& name)
{
    return waitForSignals(name, 1);
}

bool InterfaceClient::waitForSignals(const std::string& name, std::size_t count)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // Counts from the start of mSignals, which is never cleared: signals that came before the call
    // count too. To wait for one more after two, pass 3.
    return mArrived.wait_for(lock, kSignalWait, [&] {
        std::size_t arrived = 0;
        for (const ReceivedSignal& received : mSignals) {
            if (received.name == name) {
                ++arrived;
            }
        }
        return arrived >= count;
    });
}

std::vector<ReceivedSignal> InterfaceClient::signals() const
{
    // The copy is made under the lock, so a caller can walk it while onSignal appends.
    std::lock_guard<std::mutex> lock(mMutex);
    return mSignals;
}

} // namespace tarq::test
