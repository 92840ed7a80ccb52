// Watches the daemon's three event-loop threads and its D-Bus name.
#include "tarq/runtime/monitor/QlmThreadMonitor.h"

#include <cstdlib>
#include <memory>
#include <thread>

#include "common/Settings.h"
#include "tarq/runtime/event/EventGeneral.h"
#include "tarq/runtime/monitor/ProcessEnd.h"

DltContext QlmThreadMonitor::QLMTHREADMONITOR;
std::mutex QlmThreadMonitor::mMutex;

namespace {

using vosk::kErr;
using vosk::kWarn;
constexpr long kDefaultProbePeriodMs = 10000;

// A positive whole number of milliseconds, or the fallback for an unset or malformed setting.
std::chrono::milliseconds readMilliseconds(const char* name, std::chrono::milliseconds fallback)
{
    const std::string text = zorv::setting(name, "");
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value <= 0) {
        return fallback;
    }
    return std::chrono::milliseconds(value);
}

} // namespace

std::chrono::milliseconds QlmThreadMonitor::readProbePeriod()
{
    return readMilliseconds("TARQ_ALIVE_PROBE_PERIOD_MS", std::chrono::milliseconds(kDefaultProbePeriodMs));
}

std::chrono::milliseconds QlmThreadMonitor::readStartUpAllowance(std::chrono::milliseconds probePeriod)
{
    return readMilliseconds("TARQ_ALIVE_START_UP_MS", probePeriod * (kMaxMissCount + 1));
}

QlmThreadMonitor* QlmThreadMonitor::getInstance()
{
    // Built once, safe against concurrent first calls, and never destroyed.
    static QlmThreadMonitor* const instance = new QlmThreadMonitor();
    TARQ_LOG(QLMTHREADMONITOR, DLT_LOG_DEBUG, "");
    return instance;
}

QlmThreadMonitor::QlmThreadMonitor()
    : mDBusServiceWaitCount(0), mDBusServiceRegisteredRetryCount(0), mProbePeriod(readProbePeriod()),
      mStartUpAllowance(readStartUpAllowance(mProbePeriod))
{
    vosk::VoskLogWrapper::instance(true)->registerContext(QLMTHREADMONITOR, "TH_M", "QlmThreadMonitor");
    TARQ_LOG(QLMTHREADMONITOR, DLT_LOG_DEBUG, "");
    for (int i = 0; i < THREAD_MAX; ++i) {
        mAliveMissCount[i] = 0;
        mThreadId[i] = 0;
        mIsWaiting[i] = false;
        mHasAnswered[i] = false;
    }
}

QlmThreadMonitor::~QlmThreadMonitor()
{
    TARQ_LOG(QLMTHREADMONITOR, DLT_LOG_INFO, "");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLMTHREADMONITOR);
}

std::string QlmThreadMonitor::tag(const char* _method)
{
    return std::string("[TH_M][") + _method + "] ";
}

bool QlmThreadMonitor::isThreadIndex(int _thread)
{
    return _thread >= THREAD_COMMUNICATOR && _thread < THREAD_MAX;
}

void QlmThreadMonitor::notifyThreadId(TARQ_THREAD_t _thread, int _threadId)
{
    TARQ_LOG(QLMTHREADMONITOR, DLT_LOG_DEBUG, "_thread:", static_cast<int>(_thread),
             getTarqThreadName(_thread), " _threadId:", _threadId);
    if (!isThreadIndex(_thread)) {
        TARQ_LOG(QLMTHREADMONITOR, DLT_LOG_ERROR, kErr, "Unexpected _thread!");
        return;
    }
    mThreadId[_thread] = _threadId;
}

void QlmThreadMonitor::sendAliveThread(TARQ_THREAD_t _thread)
{
    TARQ_LOG(QLMTHREADMONITOR, DLT_LOG_DEBUG, "_thread:", static_cast<int>(_thread),
             getTarqThreadName(_thread));
    if (!isThreadIndex(_thread)) {
        TARQ_LOG(QLMTHREADMONITOR, DLT_LOG_ERROR, kErr, "Unexpected _thread!");
        return;
    }
    mAliveMissCount[_thread] = 0;
    mHasAnswered[_thread] = true;
}

void QlmThreadMonitor::notifyWaitingThreadId(int _threadId, bool _isWaiting)
{
    TARQ_LOG(QLMTHREADMONITOR, DLT_LOG_DEBUG, "_threadId:", _threadId, " _isWaiting:",
             _isWaiting);
    std::lock_guard<std::mutex> lock(mMutex);
    for (int i = 0; i < THREAD_MAX; ++i) {
        if (mThreadId[i] != _threadId) {
            continue;
        }
        TARQ_LOG(QLMTHREADMONITOR, DLT_LOG_DEBUG, "thread:", i, getTarqThreadName(i), " is ",
                 _isWaiting ? "in intentional waiting" : "released.");
        mIsWaiting[i] = _isWaiting;
    }
}

void QlmThreadMonitor::run()
{
    TARQ_LOG(QLMTHREADMONITOR, DLT_LOG_DEBUG, "");
    for (;;) {
        broadcastCheckEvent_l();
        std::this_thread::sleep_for(mProbePeriod);
        checkAliveThread_l();
    }
}

void QlmThreadMonitor::broadcastCheckEvent_l()
{
    TARQ_LOG(QLMTHREADMONITOR, DLT_LOG_DEBUG, "");
    std::lock_guard<std::mutex> lock(mMutex);
    for (int i = 0; i < THREAD_MAX; ++i) {
        if (mIsWaiting[i]) {
            TARQ_LOG(QLMTHREADMONITOR, DLT_LOG_DEBUG, "thread:", i, getTarqThreadName(i),
                     " is in intentional waiting");
            mAliveMissCount[i] = 0;
            continue;
        }
        // A probe that could not be posted is deleted by the post but still counts as sent:
        // a thread without a target ends the process like a stuck one.
        ++mAliveMissCount[i];
        mUtilEvent.pushAndNotify(static_cast<TARQ_THREAD_t>(i), std::make_unique<EventAliveThread>(), false);
    }
}

bool QlmThreadMonitor::isStuck(int _thread, int _missed) const
{
    if (_missed <= kMaxMissCount) {
        return false;
    }
    // A thread that has never answered is still starting: its silence counts as stuck once it
    // has lasted the start-up allowance, which is seven periods unless set otherwise.
    return mHasAnswered[_thread] || mProbePeriod * _missed >= mStartUpAllowance;
}

void QlmThreadMonitor::checkAliveThread_l()
{
    TARQ_LOG(QLMTHREADMONITOR, DLT_LOG_DEBUG, "");
    for (int i = 0; i < THREAD_MAX; ++i) {
        const int missed = mAliveMissCount[i];
        if (isStuck(i, missed)) {
            TARQ_LOG(QLMTHREADMONITOR, DLT_LOG_ERROR, kErr, "Thread has stuck. Thread no:", i,
                     getTarqThreadName(i));
            tarq::endProcess(1);
        }
        if (missed > 0) {
            TARQ_LOG(QLMTHREADMONITOR, DLT_LOG_WARN, kWarn, "Thread is going to stuck. Thread no:",
                     i, getTarqThreadName(i), " Count : ", missed);
        }
    }

    if (mUtil.getDBusServiceRegistered()) {
        // Only unowned checks in a row lead to a re-registration.
        mDBusServiceWaitCount = 0;
        TARQ_LOG(QLMTHREADMONITOR, DLT_LOG_DEBUG,
                 "D-Bus service name is registered. mDBusServiceRegisteredRetryCount : ",
                 mDBusServiceRegisteredRetryCount);
        return;
    }

    ++mDBusServiceWaitCount;
    if (mDBusServiceWaitCount > kMaxMissCount) {
        TARQ_LOG(QLMTHREADMONITOR, DLT_LOG_ERROR, kErr,
                 "D-Bus service name has not been registered. TARQ should re-register D-Bus service name");
        mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR, std::make_unique<EventReRegisterDBusService>(), false);
        mDBusServiceWaitCount = 0;
        ++mDBusServiceRegisteredRetryCount;
        return;
    }
    TARQ_LOG(QLMTHREADMONITOR, DLT_LOG_WARN, kWarn,
             "D-Bus service name is not registered. Wait count : ", mDBusServiceWaitCount);
}
