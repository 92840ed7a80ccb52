#pragma once
// Watches the daemon's three event-loop threads and its D-Bus name.

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/event/TarqThread.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/util/QlmUtil.h"

// Each cycle posts an alive probe to every thread that has not declared itself waiting and,
// one probe period later, counts the probes still unanswered: a thread that misses seven in a
// row ends the process with status 1. The same check counts the checks that find the bus name
// unowned and asks the communicator to register it again after seven of them.
//
// The one instance is created on first use and never destroyed: the process may end while
// other threads still report to it.
class QlmThreadMonitor {
public:
    static QlmThreadMonitor* getInstance();
    virtual ~QlmThreadMonitor();

    QlmThreadMonitor(const QlmThreadMonitor&) = delete;
    QlmThreadMonitor& operator=(const QlmThreadMonitor&) = delete;

    // Called once by each event-loop thread's owner, on that thread.
    void notifyThreadId(TARQ_THREAD_t _thread, int _threadId);
    // A thread's answer to a probe.
    void sendAliveThread(TARQ_THREAD_t _thread);
    // Declares the thread with this kernel id waiting (not probed) or no longer waiting.
    void notifyWaitingThreadId(int _threadId, bool _isWaiting);

    // The monitor's loop on the "ThreadMonitor" thread; does not return.
    [[noreturn]] void run();
    // The two halves of one cycle.
    void broadcastCheckEvent_l();
    void checkAliveThread_l();

    // Probe period, read once by the constructor from TARQ_ALIVE_PROBE_PERIOD_MS (milliseconds;
    // default, and for a malformed or non-positive value, 10 s).
    static std::chrono::milliseconds readProbePeriod();
    // How long a thread that has not answered any probe yet may stay silent before it counts as
    // stuck, read once by the constructor from TARQ_ALIVE_START_UP_MS (milliseconds; default,
    // and for a malformed or non-positive value, seven probe periods: the same verdict as for a
    // thread that answered before). Tests with short probe periods set it to seventy seconds,
    // so that a slow start-up is judged as with the default period.
    static std::chrono::milliseconds readStartUpAllowance(std::chrono::milliseconds probePeriod);

    // Missed probes after which a thread counts as stuck, and unowned checks after which the
    // bus name is registered again: both "more than six".
    static constexpr int kMaxMissCount = 6;

    static DltContext QLMTHREADMONITOR;

private:
    QlmThreadMonitor();

    static bool isThreadIndex(int _thread);
    static std::string tag(const char* _method);
    // The verdict of a check on a thread that missed this many probes in a row.
    bool isStuck(int _thread, int _missed) const;

    std::array<std::atomic<int>, THREAD_MAX> mAliveMissCount;
    std::array<std::atomic<int>, THREAD_MAX> mThreadId;
    std::array<bool, THREAD_MAX> mIsWaiting;
    // Set by the thread's first answer, on the thread itself; read by the checks.
    std::array<std::atomic<bool>, THREAD_MAX> mHasAnswered;
    int mDBusServiceWaitCount;
    int mDBusServiceRegisteredRetryCount;
    QlmUtil mUtil;
    QlmUtilEvent mUtilEvent;
    const std::chrono::milliseconds mProbePeriod;
    const std::chrono::milliseconds mStartUpAllowance;

    // Guards the per-thread ids, waiting flags and miss counts: taken by the monitor's own thread
    // on every probe round and by the event loops' threads as they register and report intentional
    // waits.
    static std::mutex mMutex;
};
