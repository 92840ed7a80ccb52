#pragma once

// First: its enumerations must come before the C library's NAME_MAX macro.
#include "common/Device.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/VoskResult.h"
#include "tarq/handlers/reconnect/QlmHandlerReconnect.h"
#include "tarq/reconnect/QlmReconnectManager.h"
#include "tarq/reconnect/QlmReconnector.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/util/QlmReconnectInfo.h"

namespace reconnecttest {

// The state of a technology the phone supports and last connected with.
constexpr uint8_t kLastConnectedSupported = SESSION_STATE_LAST_CONNECTED | SESSION_STATE_SUPPORTED;

// One connect request (704) as the policy side received it.
struct ConnectRequest {
    int request = 0;
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    uint32_t sequence = 0;
};

// A stand-in for "PolicyMgr": its own thread and event handler, registered as the policy
// thread's target. It answers each connect request with the next scripted answer (failure when
// the script is empty) while holding the known-list mutex, as the policy manager does for
// every event, and records the end reports.
class PolicyStandIn {
public:
    // Whether the reconnect actions, end reports and suspends of "PolicyMgr" go through the
    // real reconnect handler, or only the end reports are recorded.
    enum class Mode { RecordReports, ReconnectHandler };

    // An answer: the result, and what else the policy side does before it answers.
    struct Answer {
        VOSK_RESULT_e result = VOSKRES_FAIL;
        std::function<void(const ConnectRequest&)> effect;
        bool answered = true;  // false: the request is never answered
        bool staleFirst = false; // an answer with an earlier sequence number comes first
        // When set, the answer comes from another thread once this holds, so that the policy
        // thread can go on with other events meanwhile.
        std::function<bool()> answerWhen;
    };

    explicit PolicyStandIn(Mode _mode = Mode::RecordReports);
    ~PolicyStandIn();

    // Posts an event to "PolicyMgr".
    void post(std::unique_ptr<QlmEvent> _event);

    void script(Answer _answer);
    // Posts the record as the next reconnect action and answers the end report it brings.
    QlmReconnectInfo runPass(const QlmReconnectInfo& _record);
    // Waits until n end reports have arrived; the reports in their order.
    std::vector<QlmReconnectInfo> waitForReports(size_t _count);
    std::vector<ConnectRequest> requests();

private:
    EVT_DONE_TYPE_e onEvent(QlmEvent* _event);

    QlmEventHandler* mHandler;
    std::unique_ptr<QlmHandlerReconnect> mReconnectHandler;
    std::thread mThread;
    std::vector<std::thread> mLateAnswers;
    std::atomic<bool> mRunning{true};
    std::mutex mMutex;
    std::condition_variable mCond;
    std::deque<Answer> mScript;
    std::vector<ConnectRequest> mRequests;
    std::vector<QlmReconnectInfo> mReports;
};

// The reconnect manager on a thread of its own, as the policy manager starts it.
class ReconnectThread {
public:
    ReconnectThread();
    ~ReconnectThread();

private:
    std::unique_ptr<QlmReconnectManager> mManager;
    std::atomic<bool> mConstructed{false};
    std::thread mThread;
};

// A reconnector whose attempts are one connect request each: the projection form connects
// the asked technology, the Bluetooth forms connect the asked one of HFP and A2DP/AVRCP
// (A2DP/AVRCP for any other).
class ScriptedReconnector : public QlmReconnector {
public:
    explicit ScriptedReconnector(QLM_MSG_REC_e _msg) : QlmReconnector(_msg) {}

    bool execute(std::string _deviceId, TECHNOLOGY_e _technology, const ProjectionAttempt& _attempt) override;
    bool execute(std::string _deviceId, TECHNOLOGY_e _technology, const BluetoothAttempt& _attempt) override;
    bool executeLinkLoss(std::string _deviceId) override;

    // The result of each connect, in order, for the test to read.
    static std::vector<VOSK_RESULT_e> results();

private:
    VOSK_RESULT_e record(VOSK_RESULT_e _result);
    static std::mutex smMutex;
    static std::vector<VOSK_RESULT_e> smResults;
};

// Registers ScriptedReconnector for every kind.
void useScriptedReconnectors();

// A known device: its id, a Bluetooth address when given, and session-state bytes.
DEVICE knownDevice(const std::string& _id, std::initializer_list<std::pair<TECHNOLOGY_e, uint8_t>> _states,
                   const std::string& _macBT = "");
// Replaces the known list's records, under the known-list mutex.
void setKnownDevices(const std::vector<DEVICE>& _devices);
// Changes one session-state byte; the caller holds the known-list mutex (a scripted answer
// runs under it, as every policy event does).
void setSessionState_l(const std::string& _id, TECHNOLOGY_e _technology, uint8_t _state);
uint8_t disconnectReason(const std::string& _id, TECHNOLOGY_e _technology);

// Registers the clients of every projection technology and the end of the USB scan.
void reportAllClientsReady();

// Posts a reconnect action to "ReconnectMgr" with the message its action travels as.
void postAction(const QlmReconnectInfo& _info);
QlmReconnectInfo action(RECONNECT_ACTION_e _action, RECONNECT_TYPE_e _type, const std::string& _deviceId = "",
                        TECHNOLOGY_e _technology = TECH_MAX);

} // namespace reconnecttest
