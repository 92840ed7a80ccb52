// Readiness waits of the reconnect manager: the core and application clients of a
// technology and the USB scan.
#include <time.h>

#include "tarq/reconnect/QlmReconnectManager.h"
#include "tarq/reconnect/ReconnectWaitTime.h"

namespace {

using vosk::kErr;
using vosk::kWarn;

// The two clients that checkReliabilityOnClient_l needs for one technology, the core first and the
// application second. Both must have registered.
struct ClientPair {
    CLIENT_TYPE_e core;
    CLIENT_TYPE_e app;
};

// The clients that carry a projection technology; false for any other technology.
bool clientPairOf(TECHNOLOGY_e _technology, ClientPair& _pair)
{
    // Wired and wireless forms share their clients. A projection technology not listed here is
    // refused by checkReliabilityOnClient_l, and its attempt ends as not ready. In that case _pair
    // is left untouched.
    switch (_technology) {
    case TECH_CARPLAY_WIRELESS:
    case TECH_CARPLAY_WIRED:
        _pair = {CLIENT_CORE_CARPLAY, CLIENT_APP_CARPLAY};
        return true;
    case TECH_ANDROIDAUTO_WIRELESS:
    case TECH_ANDROIDAUTO_WIRED:
        _pair = {CLIENT_CORE_ANDROIDAUTO, CLIENT_APP_ANDROIDAUTO};
        return true;
    case TECH_MIRRORLINK_WIRELESS:
    case TECH_MIRRORLINK_WIRED:
        _pair = {CLIENT_CORE_MIRRORLINK, CLIENT_APP_MIRRORLINK};
        return true;
    case TECH_BCL_ANDROID_WIRELESS:
    case TECH_BCL_ANDROID_WIRED:
    case TECH_BCL_IOS_WIRELESS:
    case TECH_BCL_IOS_WIRED:
    case TECH_BCL_UNKNOWN_WIRELESS:
        _pair = {CLIENT_CORE_CARLIFE, CLIENT_APP_CARLIFE};
        return true;
    case TECH_HICAR_WIRELESS:
    case TECH_HICAR_WIRED:
        _pair = {CLIENT_CORE_HICAR, CLIENT_APP_HICAR};
        return true;
    default:
        return false;
    }
}

// QlmUtil's own record of a registration, which it keeps also for a client that registers
// after its pre-condition latch has closed and so is no longer passed on to this manager.
bool registeredWithUtil(QlmUtil& _util, CLIENT_TYPE_e _client)
{
    // A client type without a case gives false, so for it the manager's own flag alone decides.
    switch (_client) {
    case CLIENT_CORE_CARPLAY:
        return _util.isCarplayClientReady(CLIENT_CATEGORY_CORE);
    case CLIENT_CORE_ANDROIDAUTO:
        return _util.isAndroidAutoClientReady(CLIENT_CATEGORY_CORE);
    case CLIENT_CORE_MIRRORLINK:
        return _util.isMirrorLinkClientReady(CLIENT_CATEGORY_CORE);
    case CLIENT_CORE_CARLIFE:
        return _util.isCarLifeClientReady(CLIENT_CATEGORY_CORE);
    case CLIENT_CORE_HICAR:
        return _util.isHiCarClientReady(CLIENT_CATEGORY_CORE);
    case CLIENT_APP_CARPLAY:
        return _util.isCarplayClientReady(CLIENT_CATEGORY_APP);
    case CLIENT_APP_ANDROIDAUTO:
        return _util.isAndroidAutoClientReady(CLIENT_CATEGORY_APP);
    case CLIENT_APP_MIRRORLINK:
        return _util.isMirrorLinkClientReady(CLIENT_CATEGORY_APP);
    case CLIENT_APP_CARLIFE:
        return _util.isCarLifeClientReady(CLIENT_CATEGORY_APP);
    case CLIENT_APP_HICAR:
        return _util.isHiCarClientReady(CLIENT_CATEGORY_APP);
    default:
        return false;
    }
}

} // namespace

// Finds the delivered mark of a condition by its place in waitConditions(), so the marks and the
// conditions must keep the same order. The reference leads to shared state that armWait_l changes
// under mMutexForWait.
bool& QlmReconnectManager::markOf(const pthread_cond_t* _cond)
{
    const std::array<pthread_cond_t*, 12> conditions = waitConditions();
    for (size_t i = 0; i < conditions.size(); ++i) {
        if (conditions[i] == _cond) {
            return mDeliveredMarks[i];
        }
    }
    return mDeliveredMarks.back(); // not reached: every caller passes one of the conditions
}

// Must come before the readiness is read. A condition variable does not remember a signal sent
// while nobody waits; the mark does. Clearing it after the read could erase a wakeup that arrived
// in between, and not clearing it would let a mark from an earlier wait end the next one at once.
void QlmReconnectManager::armWait_l(pthread_cond_t* _cond)
{
    pthread_mutex_lock(&mMutexForWait);
    markOf(_cond) = false;
    pthread_mutex_unlock(&mMutexForWait);
}

bool QlmReconnectManager::waitOn_l(pthread_cond_t* _cond, int _seconds)
{
    // The monotonic clock keeps the timeout right when the wall clock is set during the wait.
    return mUtil.wait(_cond, &mMutexForWait, ReconnectWaitTime::seconds(_seconds), &markOf(_cond), CLOCK_MONOTONIC);
}

// Does not wait. Either source is enough: the manager's flag or the record kept by QlmUtil. A
// client without a flag is unknown and reads as not ready.
bool QlmReconnectManager::readReadiness(CLIENT_TYPE_e _client)
{
    const ClientReadiness readiness = getClientReadiness(_client);
    if (readiness.flag == nullptr) {
        return false;
    }
    bool ready = false;
    {
        // The inner scope gives the mutex back before QlmUtil is asked, so it is not held across
        // that call.
        std::lock_guard<std::mutex> lock(mMutexForReliableInfo);
        ready = *readiness.flag;
    }
    return ready || registeredWithUtil(mUtil, _client);
}

bool QlmReconnectManager::getReliabilityOnClient(CLIENT_TYPE_e _type)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "_type:", static_cast<int>(_type));
    return readReadiness(_type);
}

bool QlmReconnectManager::getReliabilityOnUSB()
{
    bool ready = false;
    {
        std::lock_guard<std::mutex> lock(mMutexForReliableInfo);
        ready = mReliableInfoOnUSB;
    }
    return ready || mUtil.getReliabilityOnUSB();
}

// Arms, reads, and waits just if the scan has not finished yet. A wakeup is taken as the finished
// scan without reading the flag again, whereas the client check does read it again.
bool QlmReconnectManager::checkReliabilityOnUSB_l()
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG);
    armWait_l(&mCondOnScanFinished);
    if (getReliabilityOnUSB()) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "mReliableInfoOnUSB is true already.");
        return true;
    }
    if (!waitForScanFinishedFromDetector_l()) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr,
                 "waitForScanFinishedFromDetector_l() is false!");
        return false;
    }
    return true;
}

bool QlmReconnectManager::waitForScanFinishedFromDetector_l()
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG);
    return waitOn_l(&mCondOnScanFinished, kScanWaitSec);
}

// The core is settled before the application is looked at, so if both are missing this can block
// for two client waits in a row. An application that registers during the core's wait is found by
// the read that follows.
bool QlmReconnectManager::checkReliabilityOnClient_l(TECHNOLOGY_e _technology)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "_technology:", static_cast<int>(_technology),
             getTechnologyName(_technology));
    ClientPair pair{};
    if (!clientPairOf(_technology, pair)) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "Invalid technology: ",
                 static_cast<int>(_technology));
        return false;
    }
    armWait_l(getClientReadiness(pair.core).cond);
    if (readReadiness(pair.core)) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "Reliability on core was set already.");
    } else {
        // mayWaitForClient_l stands first, so an attempt that may not wait fails here without
        // blocking.
        if (!mayWaitForClient_l(pair.core) || !waitForRegisterFinishedFromClient_l(pair.core)) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr,
                     "waitForRegisterFinishedFromClient_l(coreType) is false!");
            return false;
        }
        // Being woken does not prove a registration, since wakeupWaitForClient_l can end the wait
        // as well. The state decides, so a wait that was cut short ends as not ready.
        if (!readReadiness(pair.core)) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "Failed in getReliabilityOnClient()!",
                     " coreType:", static_cast<int>(pair.core));
            return false;
        }
    }
    armWait_l(getClientReadiness(pair.app).cond);
    if (readReadiness(pair.app)) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "Reliability on app was set already.");
        return true;
    }
    if (!mayWaitForClient_l(pair.app) || !waitForRegisterFinishedFromClient_l(pair.app)) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr,
                 "waitForRegisterFinishedFromClient_l(appType) is false!");
        return false;
    }
    const bool ready = readReadiness(pair.app);
    if (!ready) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "Failed in getReliabilityOnClient()!",
                 " appType:", static_cast<int>(pair.app));
    }
    return ready;
}

// The client wait is there for the boot and the phones' own reconnections, which may begin
// before a technology's service has come up. The user's one-device attempt is a request that
// is answered only when the attempt ends, while every later request of any phone is held
// behind it; waiting there the client's 180 s would have those requests given up. So the user
// is answered at once that the technology's service is not there.
bool QlmReconnectManager::mayWaitForClient_l(CLIENT_TYPE_e _type)
{
    // The walk stores RECACT_START in prepare_l, so its attempts may wait. Callers ask this after
    // reading the readiness, so a client that has already registered serves the user's request
    // too.
    if (getReconnectInfo(RECINFO_ACTION) != RECACT_START_ONE_FROM_APP) {
        return true;
    }
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_WARN, kWarn,
             "The client has not registered: the user's request is answered now, without the client wait. _type:",
             static_cast<int>(_type));
    return false;
}

bool QlmReconnectManager::waitForRegisterFinishedFromClient_l(CLIENT_TYPE_e _type)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "_type:", static_cast<int>(_type));
    pthread_cond_t* cond = getClientReadiness(_type).cond;
    if (cond == nullptr) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "Unknown Client Type");
        return false;
    }
    // Publishes the condition for the length of the wait, so that wakeupWaitForClient_l can find
    // it. There is one slot, hence one client wait at a time. It is emptied after a timeout too,
    // so a later wakeup finds nothing to signal.
    setCondOnWaitForClient_l(cond);
    const bool woken = waitOn_l(cond, kClientWaitSec);
    setCondOnWaitForClient_l(nullptr);
    return woken;
}

void QlmReconnectManager::setCondOnWaitForClient_l(pthread_cond_t* _cond)
{
    pthread_mutex_lock(&mMutexForWait);
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "mpCondOnWaitForClient:",
             reinterpret_cast<uintptr_t>(mpCondOnWaitForClient), " _cond:", reinterpret_cast<uintptr_t>(_cond));
    if (mpCondOnWaitForClient == _cond) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_WARN, kWarn, "Duplicated!");
    } else {
        mpCondOnWaitForClient = _cond;
    }
    pthread_mutex_unlock(&mMutexForWait);
}

// Ends a client wait early, whichever client it is for. Without a wait in progress it does
// nothing.
void QlmReconnectManager::wakeupWaitForClient_l()
{
    pthread_mutex_lock(&mMutexForWait);
    // Copied under the mutex, which is then released because wakeup() is handed the same one. The
    // wait may end in between; a mark set that late is cleared by the next armWait_l on this
    // condition.
    pthread_cond_t* cond = mpCondOnWaitForClient;
    pthread_mutex_unlock(&mMutexForWait);
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "mpCondOnWaitForClient:",
             reinterpret_cast<uintptr_t>(cond));
    if (cond == nullptr) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "mpCondOnWaitForClient is nullptr! Return!");
        return;
    }
    mUtil.wakeup(cond, &mMutexForWait, &markOf(cond));
}
