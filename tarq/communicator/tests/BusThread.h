#pragma once

#include <gio/gio.h>

#include <string>
#include <thread>

namespace tarq::test {

// A connection of the test's own to a bus (closing it does not end the test program).
GDBusConnection* connectToBus(const std::string& address);

// A GLib main context of its own, run on a thread of its own until the object goes: what is
// subscribed or registered while it is the thread default (inside `attach`) is served there.
class ContextThread {
public:
    ContextThread();
    ~ContextThread();
    ContextThread(const ContextThread&) = delete;
    ContextThread& operator=(const ContextThread&) = delete;

    template <typename Setup>
    void attach(Setup setup)
    {
        g_main_context_push_thread_default(mContext);
        setup();
        g_main_context_pop_thread_default(mContext);
    }

private:
    GMainContext* mContext;
    GMainLoop* mLoop;
    std::thread mThread;
};

} // namespace tarq::test
