// Keeps a device-list notice behind the application clients' confirmation of the previous one.
#include "tarq/communicator/QlmSyncher.h"

#include <algorithm>

#include "common/Settings.h"

#include "tarq/runtime/event/EventApp.h"
#include "tarq/runtime/event/QlmUtilEvent.h"

// Runs one confirmation round at a time over copies of the client records. A start marks each copy
// as notified and arms a timer; a confirmation, a departure or the time-out then moves copies out
// of that state. When none is left, the release callback runs and the state returns to
// SYNC_DS_READY, which lets the next start through. The timer's expiry touches only the timer and
// posts an event, so the copies need no lock of their own. Expiries are carried back to the
// registered list by sender and name, because the round itself never works on that list.
DltContext QlmSyncher::QLM_SYNCHER;
QlmTimer QlmSyncher::mTimer;
timer_t QlmSyncher::mTimerID = nullptr;
std::mutex QlmSyncher::mTimerIdMutex;
std::function<void()> QlmSyncher::mTimeoutCallback;

namespace {

using vosk::kErr;
using vosk::kWarn;

bool isNotified(const QlmClientInfo& _client)
{
    // Confirmed and expired copies both count as settled: this state alone keeps a round open.
    return _client.mSyncState == SYNC_CS_NOTIFIED;
}

} // namespace

std::string QlmSyncher::tag(const char* _method)
{
    // tag("find_l") gives "[SYNC][find_l] ", the prefix that shows which method wrote a log line.
    return std::string("[SYNC][") + _method + "] ";
}

QlmSyncher* QlmSyncher::getInstance()
{
    // Built once, safe against concurrent first calls, and never destroyed: the process may
    // end while other threads still use it.
    static QlmSyncher* const instance = new QlmSyncher();
    return instance;
}

QlmSyncher::QlmSyncher()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(QLM_SYNCHER, "SYNC", "QlmSyncher");
    TARQ_LOG(QLM_SYNCHER, DLT_LOG_DEBUG, "constructor");
    // Set before any start can go through the instance, so an armed timer finds a time-out
    // callback to run.
    setCallbackOnTimeout_l();
}

QlmSyncher::~QlmSyncher()
{
    TARQ_LOG(QLM_SYNCHER, DLT_LOG_DEBUG, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLM_SYNCHER);
}

void QlmSyncher::setCallbackOnTimeout_l()
{
    // The expiry runs on the signal dispatcher's thread, while the round's data belongs to the
    // communicator thread: the time-out is handed over as an event.
    mTimeoutCallback = [] {
        QlmUtilEvent().pushAndNotify(THREAD_COMMUNICATOR, std::make_unique<EventSyncTimeout>(), false);
    };
}

// Replaces the callback set before. With an empty one a round still ends, but releaseState_l only
// logs a warning.
void QlmSyncher::setReleaseStateCallback(std::function<void()> _callback)
{
    TARQ_LOG(QLM_SYNCHER, DLT_LOG_DEBUG, "");
    mReleaseStateCallback = std::move(_callback);
}

void QlmSyncher::setErasedClientCallback(std::function<void(const QlmClientInfo&)> _callback)
{
    mErasedClientCallback = std::move(_callback);
}

// Refuses without changing anything when the list is empty or a round is still waiting. With
// _onlyNew false the address of _clients is kept for later expiries, so that vector has to outlive
// the rounds and must not be a temporary copy.
bool QlmSyncher::start(std::vector<QlmClientInfo>& _clients, bool _onlyNew)
{
    TARQ_LOG(QLM_SYNCHER, DLT_LOG_DEBUG, "");
    if (_clients.empty()) {
        TARQ_LOG(QLM_SYNCHER, DLT_LOG_WARN, kWarn, "_clients.empty() is true! Return!");
        return false;
    }
    if (getDetectState_l() != SYNC_DS_READY) {
        TARQ_LOG(QLM_SYNCHER, DLT_LOG_ERROR, kErr,
                 "(getDetectState_l() != SYNC_DS_READY) is true! Return!");
        return false;
    }
    setClients_l(_clients, _onlyNew);
    setDetectState_l(SYNC_DS_WAITING);
    // The copies bring state and expired count along from the caller's records. A client that
    // expired in the last round arrives as SYNC_CS_EXPIRED with a count of 1; it is awaited again,
    // and the count stays, since neither this loop nor a confirmation resets it.
    for (QlmClientInfo& client : *pmClients) {
        if (client.mSyncState == SYNC_CS_EXPIRED) {
            TARQ_LOG(QLM_SYNCHER, DLT_LOG_WARN, kWarn, "Change expired -> notified : ", client.mName);
        }
        client.mSyncState = SYNC_CS_NOTIFIED;
    }
    // Taken before the timer is armed: an expiry that comes at once has to wait in eraseTimer_l
    // until mTimer.start has returned.
    std::lock_guard<std::mutex> lock(mTimerIdMutex);
    mTimer.start(timeOutCallback, zorv::positiveSetting("TARQ_SYNC_TIMEOUT_MS", kTimeoutMs), &mTimerID, kTimerSignal,
                 "QlmSyncher::start");
    return true;
}

// A full round copies into mAllClients and remembers the caller's vector as the registered list. A
// new-only round copies into mNewClients and leaves pmRegisteredClients as the last full round set
// it, which is null if there was none. The assignment invalidates iterators from find_l, so it
// must run between rounds, as start ensures.
void QlmSyncher::setClients_l(std::vector<QlmClientInfo>& _clients, bool _onlyNew)
{
    TARQ_LOG(QLM_SYNCHER, DLT_LOG_DEBUG, "_onlyNew:", _onlyNew ? 1 : 0);
    if (_clients.empty()) {
        TARQ_LOG(QLM_SYNCHER, DLT_LOG_WARN, kWarn, "_clients.empty() is true! Return!");
        return;
    }
    std::vector<QlmClientInfo>* target = &mNewClients;
    if (!_onlyNew) {
        pmRegisteredClients = &_clients;
        target = &mAllClients;
    }
    *target = _clients;
    pmClients = target;
}

// True means that the client belongs to the latest round, even if its answer was no longer
// awaited. False means an empty name, an unknown pair of sender and name, or that no round has
// started yet.
bool QlmSyncher::handleRcvConfirmed(const std::string& _senderId, const std::string& _clientName)
{
    TARQ_LOG(QLM_SYNCHER, DLT_LOG_DEBUG, "_clientName:", _clientName);
    if (_clientName.empty()) {
        TARQ_LOG(QLM_SYNCHER, DLT_LOG_ERROR, kErr, "_clientName.empty() is true! Return!");
        return false;
    }
    std::vector<QlmClientInfo>::iterator client;
    if (!find_l(_senderId, _clientName, client)) {
        TARQ_LOG(QLM_SYNCHER, DLT_LOG_DEBUG, "find_l() failed!");
        return false;
    }
    if (!isNotified(*client)) {
        // Confirmed already, or the round is over: nothing is ended twice.
        TARQ_LOG(QLM_SYNCHER, DLT_LOG_INFO, "No confirmation awaited from ", _clientName);
        return true;
    }
    client->mSyncState = SYNC_CS_CONFIRMED;
    endRoundIfAllAnswered_l();
    return true;
}

// Expects pmClients to be set; both callers have checked that before they get here.
bool QlmSyncher::endRoundIfAllAnswered_l()
{
    if (std::any_of(pmClients->begin(), pmClients->end(), isNotified)) {
        TARQ_LOG_AS(QLM_SYNCHER, DLT_LOG_DEBUG, "handleRcvConfirmed",
                    "Not-all clients did send response. Wait others..");
        return false;
    }
    TARQ_LOG_AS(QLM_SYNCHER, DLT_LOG_DEBUG, "handleRcvConfirmed",
                "All clients did send response. Erase mTimerID & Release state.");
    eraseTimer_l();
    // The callback runs while the state is still SYNC_DS_WAITING, so a start called from inside it
    // would be refused.
    releaseState_l();
    setDetectState_l(SYNC_DS_READY);
    return true;
}

// Matches by sender alone, because a departed process takes all its names with it. If one sender
// is in the round as "a" and "b", both copies are settled in one pass, and the end of the round is
// checked once afterwards.
void QlmSyncher::dropClient_l(const std::string& _senderId)
{
    if (pmClients == nullptr || getDetectState_l() != SYNC_DS_WAITING) {
        return;
    }
    bool dropped = false;
    for (QlmClientInfo& client : *pmClients) {
        if (client.mSenderId == _senderId && isNotified(client)) {
            TARQ_LOG(QLM_SYNCHER, DLT_LOG_DEBUG, "No longer waiting for ", client.mName);
            client.mSyncState = SYNC_CS_CONFIRMED;
            dropped = true;
        }
    }
    if (dropped) {
        endRoundIfAllAnswered_l();
    }
}

// Runs the release callback only. The state, the timer and the copies stay as they are, so a
// running round goes on.
void QlmSyncher::handleForcedRelease()
{
    TARQ_LOG(QLM_SYNCHER, DLT_LOG_INFO, "");
    releaseState_l();
}

// _out can be used only after a true result. It points into *pmClients and lasts until
// setClients_l fills that vector again.
bool QlmSyncher::find_l(const std::string& _senderId, const std::string& _clientName,
                        std::vector<QlmClientInfo>::iterator& _out)
{
    if (pmClients == nullptr) {
        TARQ_LOG(QLM_SYNCHER, DLT_LOG_WARN, kWarn, "pmClients is null! Return!");
        return false;
    }
    if (pmClients->empty()) {
        TARQ_LOG(QLM_SYNCHER, DLT_LOG_WARN, kWarn, "pmClients.empty() is true! Return!");
        return false;
    }
    _out = std::find_if(pmClients->begin(), pmClients->end(), [&](const QlmClientInfo& _client) {
        return _client.mName == _clientName && _client.mSenderId == _senderId;
    });
    if (_out == pmClients->end()) {
        TARQ_LOG(QLM_SYNCHER, DLT_LOG_DEBUG, "Not Found! (", _clientName, ")");
        return false;
    }
    TARQ_LOG(QLM_SYNCHER, DLT_LOG_DEBUG, "Found! (", _clientName, ")");
    return true;
}

// Leaves the round's copies alone because it does not run on their thread. It is static, so the
// callback may still be empty if no instance has been built; hence the check.
void QlmSyncher::timeOutCallback(int _signum)
{
    TARQ_LOG(QLM_SYNCHER, DLT_LOG_ERROR, kErr, "signum:", _signum);
    eraseTimer_l();
    if (mTimeoutCallback) {
        mTimeoutCallback();
    }
}

void QlmSyncher::handleTimeout_l()
{
    TARQ_LOG(QLM_SYNCHER, DLT_LOG_INFO, "");
    // A confirmation that ended the round may have come while the time-out was on its way.
    if (getDetectState_l() != SYNC_DS_WAITING) {
        TARQ_LOG(QLM_SYNCHER, DLT_LOG_INFO, "No round runs. Nothing expires.");
        return;
    }
    if (pmClients != nullptr) {
        for (QlmClientInfo& client : *pmClients) {
            if (!isNotified(client)) {
                continue;
            }
            ++client.mExpiredCount;
            TARQ_LOG(QLM_SYNCHER, DLT_LOG_INFO, "change state to SYNC_CS_EXPIRED : ", client.mName,
                     " (Increased expired count:", client.mExpiredCount, ")");
            // State and count are both set before the next call, which copies the two into the
            // registered record.
            client.mSyncState = SYNC_CS_EXPIRED;
            syncWithRegisteredClients_l(client);
        }
    }
    // The timer needs no erasing here: timeOutCallback did that before it posted the event.
    releaseState_l();
    setDetectState_l(SYNC_DS_READY);
}

void QlmSyncher::syncWithRegisteredClients_l(const QlmClientInfo& _expiredClient)
{
    TARQ_LOG(QLM_SYNCHER, DLT_LOG_INFO, "_expiredClient.mSenderId:", _expiredClient.mSenderId);
    if (pmRegisteredClients == nullptr) {
        TARQ_LOG(QLM_SYNCHER, DLT_LOG_WARN, kWarn, "(pmRegisteredClients == nullptr) is true! Return!");
        return;
    }
    // The same (sender, name) as the expired copy: one process may register under two names.
    const auto registered =
        std::find_if(pmRegisteredClients->begin(), pmRegisteredClients->end(), [&](const QlmClientInfo& _client) {
            return _client.mSenderId == _expiredClient.mSenderId && _client.mName == _expiredClient.mName;
        });
    // The client may have been unregistered while the round ran; then there is nothing to update.
    if (registered == pmRegisteredClients->end()) {
        return;
    }
    TARQ_LOG(QLM_SYNCHER, DLT_LOG_INFO, "Found. Update mExpiredCount:", _expiredClient.mExpiredCount);
    registered->mSyncState = _expiredClient.mSyncState;
    registered->mExpiredCount = _expiredClient.mExpiredCount;
    // With a limit of 2, the counts 1 and 2 keep the client registered, and the third expiry, 3 >
    // 2, erases it.
    if (registered->mExpiredCount > kMaxExpiredCount) {
        TARQ_LOG(QLM_SYNCHER, DLT_LOG_WARN, kWarn, "Reached to max expire count! Earse this!");
        // Copied first, since erase invalidates the iterator. The callback runs after the erase,
        // so it finds the list without this client.
        const QlmClientInfo erased = *registered;
        pmRegisteredClients->erase(registered);
        // A client that is still there (a stalled bus, a client stopped for a while) would
        // otherwise wait for answers that never come, believing it is registered.
        if (mErasedClientCallback) {
            mErasedClientCallback(erased);
        }
    }
}

void QlmSyncher::releaseState_l()
{
    if (!mReleaseStateCallback) {
        TARQ_LOG(QLM_SYNCHER, DLT_LOG_WARN, kWarn, "mReleaseStateCallback is NULL!");
        return;
    }
    mReleaseStateCallback();
}

void QlmSyncher::eraseTimer_l()
{
    std::lock_guard<std::mutex> lock(mTimerIdMutex);
    if (mTimerID != nullptr) {
        mTimer.erase(mTimerID, true);
    }
}

// Returns false and keeps the state when it is set already.
bool QlmSyncher::setDetectState_l(SYNC_DETECT_STATE_e _state)
{
    TARQ_LOG(QLM_SYNCHER, DLT_LOG_DEBUG, "_state:", static_cast<unsigned>(_state));
    std::lock_guard<std::mutex> lock(mStateMutex);
    if (mDetectState == _state) {
        TARQ_LOG(QLM_SYNCHER, DLT_LOG_WARN, kWarn, "Duplicated state setting. Return!");
        return false;
    }
    mDetectState = _state;
    return true;
}

SYNC_DETECT_STATE_e QlmSyncher::getDetectState_l()
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    TARQ_LOG(QLM_SYNCHER, DLT_LOG_DEBUG, "mDetectState:", static_cast<unsigned>(mDetectState));
    return mDetectState;
}
