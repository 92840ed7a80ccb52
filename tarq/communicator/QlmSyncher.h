#pragma once
// Keeps a device-list notice behind the application clients' confirmation of the previous one.

#include <time.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tarq/communicator/QlmClientInfo.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/runtime/timer/QlmTimer.h"

// A round starts with a list notice, ends when every notified client has confirmed or has left
// the bus, or TARQ_SYNC_TIMEOUT_MS (kTimeoutMs) later; its end runs the release callback, and the
// communicator then sends the list notices it held meanwhile. A client that
// leaves three rounds unconfirmed is erased from the communicator's application clients, and
// the erased-client callback tells it so.
//
// Everything but the timer's expiry runs on the communicator thread; the expiry only hands the
// time-out to that thread (EventSyncTimeout), which then runs handleTimeout_l.
class QlmSyncher {
public:
    static QlmSyncher* getInstance();
    virtual ~QlmSyncher();

    QlmSyncher(const QlmSyncher&) = delete;
    QlmSyncher& operator=(const QlmSyncher&) = delete;

    // Starts a round over a copy of the clients; refused while a round runs.
    bool start(std::vector<QlmClientInfo>& _clients, bool _onlyNew);
    // A client confirmed; matched by its bus identity and its registered name.
    bool handleRcvConfirmed(const std::string& _senderId, const std::string& _clientName);
    void handleForcedRelease();
    void setReleaseStateCallback(std::function<void()> _callback);
    // What runs, on the communicator thread, for a client erased after its third unconfirmed
    // round: the erased record's copy.
    void setErasedClientCallback(std::function<void(const QlmClientInfo&)> _callback);
    // The running round no longer waits for a client that has left the bus.
    void dropClient_l(const std::string& _senderId);

    // The round's timer expired (timer signal); the time-out is handed to the communicator.
    static void timeOutCallback(int _signum);
    // The time-out, on the communicator thread: unconfirmed clients expire, the round ends.
    void handleTimeout_l();

    SYNC_DETECT_STATE_e getDetectState_l();

    static constexpr int kTimeoutMs = 3000;
    static constexpr int kTimerSignal = 37;
    static constexpr int32_t kMaxExpiredCount = 2;

    static DltContext QLM_SYNCHER;

private:
    QlmSyncher();
    static std::string tag(const char* _method);

    void setClients_l(std::vector<QlmClientInfo>& _clients, bool _onlyNew);
    void syncWithRegisteredClients_l(const QlmClientInfo& _expiredClient);
    void releaseState_l();
    // Ends the round once no notified client is left.
    bool endRoundIfAllAnswered_l();
    bool find_l(const std::string& _senderId, const std::string& _clientName,
                std::vector<QlmClientInfo>::iterator& _out);
    bool setDetectState_l(SYNC_DETECT_STATE_e _state);
    void setCallbackOnTimeout_l();
    static void eraseTimer_l();

    std::vector<QlmClientInfo>* pmClients = nullptr;
    std::vector<QlmClientInfo>* pmRegisteredClients = nullptr;
    std::vector<QlmClientInfo> mNewClients;
    std::vector<QlmClientInfo> mAllClients;
    SYNC_DETECT_STATE_e mDetectState = SYNC_DS_READY;
    std::function<void()> mReleaseStateCallback;
    std::function<void(const QlmClientInfo&)> mErasedClientCallback;
    // Guards mDetectState: taken by the communicator thread and by the round's timer expiry.
    std::mutex mStateMutex;

    // The timer registry of the round, its timer, and what its expiry runs. The timer variable
    // is written by the communicator thread and by the expiry: mTimerIdMutex guards it.
    static QlmTimer mTimer;
    static timer_t mTimerID;
    // Guards mTimerID: written by the communicator thread and by the round's timer expiry.
    static std::mutex mTimerIdMutex;
    static std::function<void()> mTimeoutCallback;
};
