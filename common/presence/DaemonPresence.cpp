// The watch of the daemon's bus name, on a GLib main loop of its own.

#include "common/presence/DaemonPresence.h"

#include "common/Settings.h"

#include <gio/gio.h>

#include <pthread.h>

#include <thread>

namespace zorv {

struct DaemonPresence::Loop {
    std::function<void()> cameBack;
    std::function<void()> wentAway;
    std::function<void(const std::string&)> note;
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    // Read and written only on the loop's thread.
    bool hadNoOwner = false;
    bool hadOwner = false;
    guint watch = 0;
    std::thread thread;

    static void appeared(GDBusConnection*, const char* name, const char* owner, void* self)
    {
        Loop& state = *static_cast<Loop*>(self);
        const bool back = state.hadNoOwner;
        state.hadOwner = true;
        state.hadNoOwner = false;
        // The line comes once the process has acted on the change: whoever goes by the line finds
        // the change handled.
        if (back) {
            state.cameBack();
        }
        state.note(std::string("daemon's bus name ") + name + " owned by " + owner +
                   (back ? ": the daemon is back" : ""));
    }

    static void vanished(GDBusConnection* connection, const char* name, void* self)
    {
        Loop& state = *static_cast<Loop*>(self);
        state.hadNoOwner = true;
        if (state.hadOwner) {
            state.hadOwner = false;
            state.wentAway();
        }
        state.note(std::string("daemon's bus name ") + name + " has no owner" +
                   (connection == nullptr ? " (no bus)" : ""));
    }

    void run()
    {
        g_main_context_push_thread_default(context);
        // The shared bus connection must not end this process when the bus goes away, as GIO's
        // shared connections do by default.
        if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(bus, FALSE);
            g_object_unref(bus);
        }
        const std::string name = zorv::setting("TARQ_DBUS_NAME", "com.zorv.qlm_communicator");
        watch = g_bus_watch_name(G_BUS_TYPE_SYSTEM, name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, &Loop::appeared,
                                 &Loop::vanished, this, nullptr);
        g_main_loop_run(loop);
        g_bus_unwatch_name(watch);
        // The unwatch's last callbacks run here, before the context goes.
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
    }
};

DaemonPresence::DaemonPresence(std::function<void()> cameBack, std::function<void()> wentAway,
                               std::function<void(const std::string&)> note)
    : mLoop(new Loop())
{
    mLoop->cameBack = std::move(cameBack);
    mLoop->wentAway = std::move(wentAway);
    mLoop->note = std::move(note);
    mLoop->thread = std::thread([loop = mLoop.get()] {
        pthread_setname_np(pthread_self(), "daemonWatch");
        loop->run();
    });
}

DaemonPresence::~DaemonPresence()
{
    // Quit from inside the loop: a quit before the loop runs would be lost.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](void* loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        mLoop->loop, nullptr);
    g_source_attach(quit, mLoop->context);
    g_source_unref(quit);
    mLoop->thread.join();
    g_main_loop_unref(mLoop->loop);
    g_main_context_unref(mLoop->context);
}

} // namespace zorv
