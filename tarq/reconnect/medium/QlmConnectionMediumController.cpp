// Base of the medium controllers.
#include "tarq/reconnect/medium/QlmConnectionMediumController.h"

#include <time.h>

#include <cstdlib>

#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/util/QlmUtil.h"

// Gives the medium controllers their shared base: two wait pairs for each object, one utility and
// one event poster for the whole process, and the mode tests behind their boot answers. The
// constructor readies the wait pairs before it fetches the known-device list, and ends the process
// if there is no list. A derived controller arms a pair, sends its check and then blocks on that
// pair.
DltContext QlmConnectionMediumController::QLM_CMC_P = {};
std::mutex QlmConnectionMediumController::mSetMutex;

std::string QlmConnectionMediumController::tag(const char* _method)
{
    return std::string("[CMCP][") + _method + "] ";
}

QlmUtil& QlmConnectionMediumController::util()
{
    // Built on the first call; the language makes that construction thread-safe, so controllers on
    // different threads get the same object.
    static QlmUtil instance;
    return instance;
}

QlmUtilEvent& QlmConnectionMediumController::utilEvent()
{
    static QlmUtilEvent instance;
    return instance;
}

QlmConnectionMediumController::QlmConnectionMediumController()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(QLM_CMC_P, "CMCP", "QlmConnectionMediumController");
    TARQ_LOG(QLM_CMC_P, DLT_LOG_DEBUG, "constructor");
    pthread_mutex_init(&mMutexForBT, nullptr);
    pthread_mutex_init(&mMutexForWLAN, nullptr);
    pthread_condattr_init(&mCondAttr);
    // The clock must be set before the condition variables are initialised, since they take it
    // from the attribute. Deadlines of timed waits on them therefore have to be CLOCK_MONOTONIC
    // times, which a change of the wall clock does not move.
    pthread_condattr_setclock(&mCondAttr, CLOCK_MONOTONIC);
    pthread_cond_init(&mCondForBT, &mCondAttr);
    pthread_cond_init(&mCondForWLAN, &mCondAttr);
    mKnownDeviceList = QlmKnownDeviceList::getInstance();
    if (mKnownDeviceList == nullptr) {
        // Without the known list no controller can answer; the daemon cannot go on.
        TARQ_LOG(QLM_CMC_P, DLT_LOG_ERROR, "@@@ ERR. ", "mKnownDeviceList is nullptr. exit(1) !");
        std::exit(1);
    }
}

QlmConnectionMediumController::~QlmConnectionMediumController()
{
    TARQ_LOG(QLM_CMC_P, DLT_LOG_DEBUG, "destructor");
    // No thread may still be waiting on either condition variable here; destroying one with
    // waiters is undefined.
    pthread_cond_destroy(&mCondForBT);
    pthread_cond_destroy(&mCondForWLAN);
    pthread_condattr_destroy(&mCondAttr);
    pthread_mutex_destroy(&mMutexForBT);
    pthread_mutex_destroy(&mMutexForWLAN);
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLM_CMC_P);
}

bool QlmConnectionMediumController::checkBootedOn(VOSK_FUNC_MODE_e _mode)
{
    TARQ_LOG(QLM_CMC_P, DLT_LOG_DEBUG, "_mode:", static_cast<unsigned>(_mode),
             getFuncModeName(_mode));
    if (isOn(_mode)) {
        TARQ_LOG(QLM_CMC_P, DLT_LOG_DEBUG, "Boot on done");
        return true;
    }
    return false;
}

void QlmConnectionMediumController::arm(pthread_mutex_t* _mutex, bool* _delivered)
{
    // A mark left true by an earlier wait would end the next one at once.
    pthread_mutex_lock(_mutex);
    *_delivered = false;
    pthread_mutex_unlock(_mutex);
}

bool QlmConnectionMediumController::isOn(VOSK_FUNC_MODE_e _mode)
{
    return _mode == FM_ON || _mode == FM_ON_USER;
}

bool QlmConnectionMediumController::answerBootedUp(DltContext* _context, const std::string& _tag,
                                                   VOSK_FUNC_MODE_e _recorded)
{
    TARQ_LOG_START(*_context, DLT_LOG_INFO, _tag);
    // Compares with FM_OFF instead of calling isOn, so FM_UNKNOWN gives true here but false from
    // checkBootedOn; the two are not interchangeable.
    if (_recorded != FM_OFF) {
        TARQ_LOG_START(*_context, DLT_LOG_INFO, _tag, "Yes. Booted already.");
        return true;
    }
    TARQ_LOG_START(*_context, DLT_LOG_INFO, _tag, "No! Not booted yet!");
    return false;
}
