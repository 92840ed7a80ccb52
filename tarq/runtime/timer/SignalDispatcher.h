#pragma once
// The daemon's one receiver of process-directed signals.

#include <signal.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "tarq/runtime/log/DltTypes.h"

// SIGTERM and the real-time signals are blocked in every thread and taken here,
// one at a time, with sigwaitinfo on the dispatcher's own thread ("QlmSignal");
// each is handed to the handler registered for its number, in ordinary thread
// context. So no code of the daemon ever runs in an asynchronous signal
// handler, and handlers may lock, log and post events.
//
// The real-time signals are blocked in the loading thread when the program
// is loaded, so every thread inherits that. SIGTERM is blocked by start():
// the program calls it in main() before it starts any other thread.
//
// The dispatcher lives until the process ends (it is never destroyed), so
// a signal that arrives while the process exits never meets a dead object.
class SignalDispatcher {
public:
    using Handler = std::function<void(const siginfo_t& info)>;

    static SignalDispatcher& getInstance();

    // Blocks SIGTERM and the real-time signals in the calling thread (on
    // every call) and starts the receiving thread once. False when the
    // signals cannot be blocked or the thread cannot be started.
    bool start();

    // Installs the handler of a signal number, replacing the earlier one. A
    // signal without a handler is logged and dropped; SIGTERM without a
    // handler ends the process as its default action would. False for a number
    // that the dispatcher does not receive.
    bool setHandler(int signo, Handler handler);

    // SIGTERM and SIGRTMIN..SIGRTMAX.
    static bool isManaged(int signo);

    SignalDispatcher(const SignalDispatcher&) = delete;
    SignalDispatcher& operator=(const SignalDispatcher&) = delete;

private:
    // "[QSIG][<method>] ", the start of every line of the class.
    static std::string tag(const char* _method);
    SignalDispatcher();
    ~SignalDispatcher() = delete;

    static sigset_t managedSet();
    void receive();
    void dispatch(const siginfo_t& info);
    static void endByDefaultTermination();

    // Guards mRunning and mHandlers: taken by the threads that start the dispatcher and register
    // handlers and by the dispatcher's receiving thread as it looks up a handler; the handler runs
    // outside it.
    std::mutex mMutex;
    bool mRunning = false;
    std::map<int, Handler> mHandlers;

    static DltContext QLM_SIGNAL;
};
