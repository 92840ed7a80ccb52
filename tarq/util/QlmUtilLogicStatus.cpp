// The logic status that keeps a device-list update behind the clients'
// confirmation of the previous list notice.
#include "tarq/util/QlmUtil.h"

#include <time.h>

LOGIC_STATUS_TYPE QlmUtil::mLogicStatus = LSTATUS_READY;
std::mutex QlmUtil::mLogicMutex;

void QlmUtil::setLogicStatus(LOGIC_STATUS_TYPE _status)
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "_status:", _status);
    if (_status == LSTATUS_READY) {
        resetLogicStatus_l();
        return;
    }
    const bool available = checkStateChangeAvailable_l();
    if (!available) {
        // The previous notice was never confirmed. The update that asks goes
        // on all the same and must still be marked as waiting for its own
        // confirmation, so the status asked for is set.
        TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ",
                 "checkStateChangeAvailable_l false. No confirmation of the previous list "
                 "update; setting the status asked for");
    }
    std::lock_guard<std::mutex> lock(mLogicMutex);
    if (available && mLogicStatus == _status) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ",
                 "Duplicated status. return ~");
        return;
    }
    mLogicStatus = _status;
    // The list-update handshake's own bookkeeping: it changes with every list notice.
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "Status changed to : ", mLogicStatus);
}

LOGIC_STATUS_TYPE QlmUtil::getLogicStatus_l()
{
    std::lock_guard<std::mutex> lock(mLogicMutex);
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "mLogicStatus:", mLogicStatus);
    return mLogicStatus;
}

void QlmUtil::resetLogicStatus_l()
{
    std::lock_guard<std::mutex> lock(mLogicMutex);
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "mLogicStatus(current):", mLogicStatus);
    mLogicStatus = LSTATUS_READY;
}

bool QlmUtil::checkStateChangeAvailable_l()
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "");
    clearDeviceStateSyncSignaled();
    if (getLogicStatus_l() != LSTATUS_READY) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG,
                 "[UTIL] call.. mUtil.wait() for ListUpdateDone");
        wait(&mDeviceStateSyncCond, &mDeviceStateSyncMutex, kListUpdateWaitSec,
             &mDeviceStateSyncSignaled, CLOCK_MONOTONIC);
    }
    return getLogicStatus_l() == LSTATUS_READY;
}

void QlmUtil::callbackOnListUpdateDone()
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "");
    resetLogicStatus_l();
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "call.. wakeup() for ListUpdateDone");
    // Sets the flag under the mutex, so a waiter that has not blocked yet
    // still sees the confirmation.
    wakeup(&mDeviceStateSyncCond, &mDeviceStateSyncMutex, &mDeviceStateSyncSignaled);
}

void QlmUtil::clearDeviceStateSyncSignaled()
{
    pthread_mutex_lock(&mDeviceStateSyncMutex);
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "mDeviceStateSyncSignaled:",
             mDeviceStateSyncSignaled);
    mDeviceStateSyncSignaled = false;
    pthread_mutex_unlock(&mDeviceStateSyncMutex);
}
