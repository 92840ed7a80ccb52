// Tests of FakeDaemon: a stand-in for the daemon on the private bus.
#include "libqlm/tests/FakeDaemon.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "tarq/communicator/tests/BusThread.h"
#include "testsupport/WaitFor.h"

namespace qlmtest {

namespace {

// Plays the daemon's side of the bus: it serves the interface at kPath, answers three methods with
// fixed replies and keeps each call as one line of text. onMethodCall runs on the object's own
// thread and appends through record, while a test reads the lines from its thread with
// waitForCall, count and calls. mMutex guards what both sides touch: the lines, the client's bus
// name and the refusals left. Signals go the other way through emit, to the sender of the last
// accepted registerMe, so a registration has to come first.
constexpr const char* kBusName = "com.zorv.qlm_communicator";
constexpr const char* kPath = "/com/zorv/qlm_communicator";

// The interface as the daemon describes it (QLM_INTERFACE_XML), read once: the stand-in serves
// what the real daemon serves without reaching into the library's generated code.
GDBusInterfaceInfo* interfaceInfo()
{
    // A static initialised by a lambda runs once, even with several threads; if it throws, the
    // static stays unset and the next call tries again.
    static GDBusInterfaceInfo* const info = [] {
        gchar* xml = nullptr;
        GError* error = nullptr;
        if (!g_file_get_contents(QLM_INTERFACE_XML, &xml, nullptr, &error)) {
            throw std::runtime_error(error->message);
        }
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, &error);
        g_free(xml);
        if (node == nullptr) {
            throw std::runtime_error(error->message);
        }
        GDBusInterfaceInfo* found = g_dbus_node_info_lookup_interface(node, kBusName);
        if (found == nullptr) {
            throw std::runtime_error("the description has no interface " + std::string(kBusName));
        }
        // The lookup returns a pointer that belongs to the node, so a reference of its own is
        // taken before the node is released. In the other order the description would be freed
        // here.
        g_dbus_interface_info_ref(found);
        g_dbus_node_info_unref(node);
        return found;
    }();
    return info;
}

} // namespace

// The order matters: the object is registered before the name is requested, so a client that sees
// the name appear finds the methods served. Calls that arrive before the thread starts wait in
// mContext until the loop runs.
FakeDaemon::FakeDaemon(const std::string& busAddress, int failedRegistrations)
    : mFailedRegistrations(failedRegistrations)
{
    mConnection = tarq::test::connectToBus(busAddress);
    GError* error = nullptr;
    mContext = g_main_context_new();
    mLoop = g_main_loop_new(mContext, FALSE);
    // Method calls are dispatched on the context that is the thread default when the object
    // is registered: the fake daemon's own.
    g_main_context_push_thread_default(mContext);
    static const GDBusInterfaceVTable vtable = {&FakeDaemon::onMethodCall, nullptr, nullptr, {nullptr}};
    mObjectId = g_dbus_connection_register_object(mConnection, kPath, interfaceInfo(),
                                                  &vtable, this, nullptr, &error);
    g_main_context_pop_thread_default(mContext);
    GVariant* reply =
        g_dbus_connection_call_sync(mConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", kBusName, 4u),
                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (reply == nullptr) {
        throw std::runtime_error(error != nullptr ? error->message : "RequestName failed");
    }
    g_variant_unref(reply);
    mThread = std::thread([this] {
        g_main_context_push_thread_default(mContext);
        g_main_loop_run(mLoop);
        g_main_context_pop_thread_default(mContext);
    });
}

FakeDaemon::~FakeDaemon()
{
    // The quit goes through the context that the loop runs: called directly, it could come before
    // g_main_loop_run, which would then mark the loop as running and never return.
    tarq::test::runInContext(mContext, [this] { g_main_loop_quit(mLoop); });
    // Once the thread has ended, no onMethodCall can still be using this object, so the connection
    // and the members can be taken down.
    mThread.join();
    g_dbus_connection_unregister_object(mConnection, mObjectId);
    g_dbus_connection_close_sync(mConnection, nullptr, nullptr);
    g_object_unref(mConnection);
    // Replies and closures still queued on the private context go with it.
    while (g_main_context_iteration(mContext, FALSE)) {
    }
    g_main_loop_unref(mLoop);
    g_main_context_unref(mContext);
}

// Runs on the fake daemon's thread. Each branch records the call before it replies, so a client
// that has its answer can count on the line being there, and finishes the invocation exactly once,
// as the caller would otherwise wait for its timeout.
void FakeDaemon::onMethodCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                              const gchar* methodName, GVariant* parameters, GDBusMethodInvocation* invocation,
                              gpointer userData)
{
    auto* self = static_cast<FakeDaemon*>(userData);
    const std::string method = methodName;
    if (method == "registerMe") {
        guint32 type = 0;
        const gchar* name = nullptr;
        // "&s" borrows the text from parameters instead of copying it, so there is nothing to
        // free, but name is valid only as long as parameters is.
        g_variant_get(parameters, "(u&s)", &type, &name);
        bool fail = false;
        {
            std::lock_guard<std::mutex> lock(self->mMutex);
            // With two refusals set, the counter goes 2, 1, 0 over two refused calls and the third
            // is accepted. A refused call leaves mClient as it was.
            fail = self->mFailedRegistrations > 0;
            if (fail) {
                --self->mFailedRegistrations;
            } else {
                self->mClient = sender;
            }
        }
        // A refusal reads "refused registerMe 100 x", so it is not counted as "registerMe 100 x":
        // lines are compared whole.
        self->record(std::string(fail ? "refused " : "") + "registerMe " + std::to_string(type) + " " + name);
        if (fail) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "not now");
        } else {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", TRUE));
        }
        return;
    }
    if (method == "actionFromApp") {
        guint32 action = 0;
        const gchar* deviceId = nullptr;
        guint32 technology = 0;
        const gchar* replace = nullptr;
        g_variant_get(parameters, "(u&su&s)", &action, &deviceId, &technology, &replace);
        // An empty replace leaves a trailing space, as in "actionFromApp 3 dev 30 ", which
        // expected lines must include.
        self->record("actionFromApp " + std::to_string(action) + " " + deviceId + " " + std::to_string(technology) +
                     " " + replace);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", TRUE));
        return;
    }
    if (method == "informFromApp") {
        guint32 info = 0;
        const gchar* param1 = nullptr;
        const gchar* param2 = nullptr;
        g_variant_get(parameters, "(u&s&s)", &info, &param1, &param2);
        self->record("informFromApp " + std::to_string(info) + " " + param1 + " " + param2);
        // A null value replies with an empty tuple, for a method without results.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return;
    }
    // Any other method is noted by its bare name, without arguments, and answered with an error.
    self->record(method);
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.NotSupported", method.c_str());
}

// Copies the client's name under the lock and sends without it, so that a slow bus does not hold
// up onMethodCall. A floating parameters is consumed by the call.
void FakeDaemon::emit(const char* signal, GVariant* parameters)
{
    std::string client;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        client = mClient;
    }
    GError* error = nullptr;
    if (!g_dbus_connection_emit_signal(mConnection, client.c_str(), kPath, kBusName, signal, parameters, &error)) {
        throw std::runtime_error(error != nullptr ? error->message : "emit failed");
    }
    // Emitting only queues the message; the flush waits until it is written out.
    g_dbus_connection_flush_sync(mConnection, nullptr, nullptr);
}

// Counts all equal lines since construction, not just new ones, so a call made before the wait
// satisfies it at once. Returns false when kEventLimit passes first.
bool FakeDaemon::waitForCall(const std::string& call, std::size_t count)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, zorv::test::kEventLimit, [&] {
        return static_cast<std::size_t>(std::count(mCalls.begin(), mCalls.end(), call)) >= count;
    });
}

std::size_t FakeDaemon::count(const std::string& call) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<std::size_t>(std::count(mCalls.begin(), mCalls.end(), call));
}

// Returns a copy, which later calls do not change.
std::vector<std::string> FakeDaemon::calls() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
}

void FakeDaemon::record(std::string call)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back(std::move(call));
    }
    // Notified after the lock is released, so a woken waiter can take it at once; all are woken,
    // as each may wait for a different line.
    mChanged.notify_all();
}

} // namespace qlmtest
