// A connection of the test's own to a bus.
#include "tarq/communicator/tests/BusThread.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "testsupport/GlibHandOver.h"

namespace tarq::test {

// Opens bus connections and runs test work on a thread that serves a GLib main context. A failed
// connection throws, and a connection that closes later does not exit the process. ContextThread
// keeps a loop running on its own context, and runInContext queues work there and blocks the
// caller until a condition variable reports it done. The record of such a call lives on the
// caller's stack, so the caller must not return earlier.
GDBusConnection* connectToBus(const std::string& address)
{
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (connection == nullptr) {
        const std::string message = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("cannot connect to the bus: " + message);
    }
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

// Called on the context's own thread, GLib runs the function at once, and the wait below finds
// finished already true.
void runInContext(GMainContext* context, const std::function<void()>& work)
{
    struct Call {
        const std::function<void()>* work;
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    } call{&work, {}, {}, false};
    zorv::test::handOverToGlib();
    g_main_context_invoke(
        context,
        [](gpointer data) -> gboolean {
            zorv::test::takeOverFromGlib();
            auto* c = static_cast<Call*>(data);
            (*c->work)();
            std::lock_guard<std::mutex> lock(c->mutex);
            c->finished = true;
            // Notified under the lock: the waiter cannot return, and so destroy the mutex and the
            // condition variable on its stack, until this function has let go of them.
            c->done.notify_all();
            return G_SOURCE_REMOVE;
        },
        &call);
    std::unique_lock<std::mutex> lock(call.mutex);
    call.done.wait(lock, [&] { return call.finished; });
}

ContextThread::ContextThread() : mContext(g_main_context_new()), mLoop(g_main_loop_new(mContext, FALSE))
{
    mThread = std::thread([this] {
        // As the thread's default, this context receives the signals that are subscribed to from
        // work running here.
        g_main_context_push_thread_default(mContext);
        g_main_loop_run(mLoop);
        g_main_context_pop_thread_default(mContext);
    });
}

ContextThread::~ContextThread()
{
    // Quit from inside the loop: a quit before the thread entered its loop would be lost.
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
    // The thread uses the loop and the context until it ends, so both are dropped only after the
    // join.
    mThread.join();
    g_main_loop_unref(mLoop);
    g_main_context_unref(mContext);
}

} // namespace tarq::test
