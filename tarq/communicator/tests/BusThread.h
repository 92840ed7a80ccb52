#pragma once
// A connection of the test's own to a bus (closing it does not end the test program).

#include <gio/gio.h>

#include <functional>
#include <string>
#include <thread>

namespace tarq::test {

GDBusConnection* connectToBus(const std::string& address);

// Runs the work on the thread that runs the context's loop and waits until it is done; the
// work sees everything the caller wrote before.
void runInContext(GMainContext* context, const std::function<void()>& work);

// A GLib main context of its own, run on a thread of its own until the object goes: what is
// subscribed or registered inside `attach` (which runs on that thread) is served there.
class ContextThread {
public:
    ContextThread();
    ~ContextThread();
    ContextThread(const ContextThread&) = delete;
    ContextThread& operator=(const ContextThread&) = delete;

    void attach(const std::function<void()>& setup) { runInContext(mContext, setup); }

private:
    GMainContext* mContext;
    GMainLoop* mLoop;
    std::thread mThread;
};

} // namespace tarq::test
