// The daemon's one receiver of process-directed signals.
#include "tarq/runtime/timer/SignalDispatcher.h"

#include <pthread.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#include "common/NamedThread.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

std::string SignalDispatcher::tag(const char* _method) {
    return std::string("[QSIG][") + _method + "] ";
}

DltContext SignalDispatcher::QLM_SIGNAL;

namespace {

// A timer signal that reached a thread which does not block it would end the
// process. Blocking them while the program loads, before any thread exists,
// makes every thread inherit the mask.
sigset_t realTimeSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) {
        sigaddset(&set, signo);
    }
    return set;
}

const bool gRealTimeSignalsBlocked = [] {
    const sigset_t set = realTimeSignals();
    return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}();

}  // namespace

SignalDispatcher& SignalDispatcher::getInstance() {
    static SignalDispatcher* const instance = new SignalDispatcher();
    return *instance;
}

SignalDispatcher::SignalDispatcher() {
    vosk::VoskLogWrapper::instance(true)->registerContext(QLM_SIGNAL, "QSIG", "SignalDispatcher");
}

bool SignalDispatcher::isManaged(int signo) { return signo == SIGTERM || (signo >= SIGRTMIN && signo <= SIGRTMAX); }

sigset_t SignalDispatcher::managedSet() {
    sigset_t set = realTimeSignals();
    sigaddset(&set, SIGTERM);
    return set;
}

// Every call blocks the managed signals in its own thread, also when the
// receiver runs already: a timer may have started it from another thread
// before the program's main thread installed its SIGTERM handling.
bool SignalDispatcher::start() {
    std::lock_guard<std::mutex> lock(mMutex);
    const sigset_t set = managedSet();
    const int blocked = pthread_sigmask(SIG_BLOCK, &set, nullptr);
    if (blocked != 0) {
        TARQ_LOG(QLM_SIGNAL, DLT_LOG_ERROR, "@@@ ERR. ", "pthread_sigmask() failed! ret:", blocked,
                 ", gRealTimeSignalsBlocked:", gRealTimeSignalsBlocked);
        return false;
    }
    if (mRunning) {
        return true;
    }
    try {
        zorv::startNamedThread("QlmSignal", [this] { receive(); }).detach();
    } catch (const std::system_error& ex) {
        TARQ_LOG(QLM_SIGNAL, DLT_LOG_ERROR, "@@@ ERR. ", "std::system_error execption occur! ", ex.what());
        return false;
    }
    mRunning = true;
    TARQ_LOG(QLM_SIGNAL, DLT_LOG_INFO, "receiving SIGTERM and the real-time signals");
    return true;
}

bool SignalDispatcher::setHandler(int signo, Handler handler) {
    if (!isManaged(signo)) {
        TARQ_LOG(QLM_SIGNAL, DLT_LOG_ERROR, "@@@ ERR. ", "Unmanaged signal! signo:", signo);
        return false;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mHandlers[signo] = std::move(handler);
    return true;
}

void SignalDispatcher::receive() {
    // The thread was started with the managed signals blocked (they are
    // blocked in its creator), which sigwaitinfo requires.
    const sigset_t set = managedSet();
    for (;;) {
        siginfo_t info;
        std::memset(&info, 0, sizeof(info));
        if (sigwaitinfo(&set, &info) < 0) {
            if (errno != EINTR) {
                TARQ_LOG(QLM_SIGNAL, DLT_LOG_ERROR, "@@@ ERR. ", "sigwaitinfo() failed! errno:", errno);
            }
            continue;
        }
        dispatch(info);
    }
}

// Blocking SIGTERM must not make the process deaf to it: until a handler is
// installed (a timer may start the dispatcher first), SIGTERM keeps its
// default action and ends the process.
void SignalDispatcher::endByDefaultTermination() {
    TARQ_LOG(QLM_SIGNAL, DLT_LOG_ERROR, "@@@ ERR. ", "No handler for SIGTERM! Terminate by default action.");
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGTERM);
    signal(SIGTERM, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &termination, nullptr);
    raise(SIGTERM);
}

void SignalDispatcher::dispatch(const siginfo_t& info) {
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto found = mHandlers.find(info.si_signo);
        if (found != mHandlers.end()) {
            handler = found->second;
        }
    }
    if (!handler) {
        if (info.si_signo == SIGTERM) {
            endByDefaultTermination();
        }
        TARQ_LOG(QLM_SIGNAL, DLT_LOG_WARN, "@@@ WARN. ", "No handler! signo:", info.si_signo);
        return;
    }
    // Whatever a handler throws must not end the one thread that receives
    // the daemon's signals.
    try {
        handler(info);
    } catch (const std::exception& ex) {
        TARQ_LOG(QLM_SIGNAL, DLT_LOG_ERROR, "@@@ ERR. ", "Exception occurred! ex.what():", ex.what(),
                 ", signo:", info.si_signo);
    } catch (...) {
        TARQ_LOG(QLM_SIGNAL, DLT_LOG_ERROR, "@@@ ERR. ", "Unknown exception occurred!", " signo:", info.si_signo);
    }
}
