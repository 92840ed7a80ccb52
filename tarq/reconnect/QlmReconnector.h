#pragma once
// Base of the per-technology reconnectors.

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/Technology.h"
#include "common/VoskResult.h"
#include "tarq/reconnect/ReconnectAttempt.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/log/DltTypes.h"
#include "tarq/util/QlmUtil.h"
#include "tarq/util/device/QlmUtilDevice.h"

class QlmKnownDeviceList;
class QlmDiscoverdDeviceList;
class QlmCMC_BT;
class QlmCMC_WLAN;

// Serial-port information of a device, handed over by the Bluetooth handler during a wireless
// reconnect and emptied by its consumer.
struct SppInfo {
    std::string deviceId;
    std::string interfaceName;
    std::string macAddress;
    TECHNOLOGY_e technology = TECH_MAX;
    bool responseRequired = false;
};

// The reconnect manager makes one for each attempt, prepares it (from then on the handlers'
// wake-ups reach it), runs one execute and replaces it by the next one. The subclasses decide
// what to connect; this base gives them one connect request to "PolicyMgr" with a bounded wait
// for its answer, the further bounded waits and their wake-ups, the per-technology connect
// time-out, the parameter and wired checks, the medium controllers of Bluetooth and WLAN, and
// the connect of a projection technology with HFP beside it.
//
// Every wait has a delivered mark, set by its wake-up under mMutexForWait and cleared when the
// wait is armed, immediately before the request or the state test whose outcome it awaits; a
// mark set before the wait begins counts, a spurious return of the condition wait never does.
class QlmReconnector {
public:
    explicit QlmReconnector(QLM_MSG_REC_e _msg);
    virtual ~QlmReconnector();

    QlmReconnector(const QlmReconnector&) = delete;
    QlmReconnector& operator=(const QlmReconnector&) = delete;

    virtual bool execute(std::string _deviceId, TECHNOLOGY_e _technology, const ProjectionAttempt& _attempt);
    virtual bool execute(std::string _deviceId, TECHNOLOGY_e _technology, const BluetoothAttempt& _attempt);
    virtual bool checkWirelessCondition(std::string _deviceId);
    // Bluetooth reconnection of one known device after a link loss; the Bluetooth reconnector
    // overrides it. True when the device's HFP is connected afterwards.
    virtual bool executeLinkLoss(std::string _deviceId);

    // Creates the medium controllers and registers this object's wake-ups with the handlers.
    void prepare();
    // Creates the controllers that are still missing.
    void createMediumController();
    void setCheckReliabilityOnClientCallback(std::function<bool(TECHNOLOGY_e)> _callback);
    static void setSendCheckWirelessCapaToCoreCallback(
        std::function<bool(std::string, std::string, std::string, TECHNOLOGY_e, bool)> _callback);

    // Wake-ups, called on "PolicyMgr" through the handlers' slots.
    void wakeUpOnResponse(VOSK_RESULT_e _result, uint32_t _sequence);
    void wakeUpIdleTime();
    void wakeUpWaitHFP();
    void wakeUpWaitCheckCapa();
    void wakeupWaitSpp();
    // Ends every wait in progress; a request in hand counts as failed.
    void stopWaits();
    void setSppInfo(std::string _deviceId, std::string _interfaceName, std::string _macAddress,
                    TECHNOLOGY_e _technology, bool _responseRequired);

    // Result codes that a connect tells apart besides success and failure.
    static constexpr VOSK_RESULT_e kResultWaitingForUser = static_cast<VOSK_RESULT_e>(2);
    static constexpr VOSK_RESULT_e kResultPassedThrough = static_cast<VOSK_RESULT_e>(303);
    static constexpr VOSK_RESULT_e kResultConnectFailed = static_cast<VOSK_RESULT_e>(107);
    // Bounds of the waits other than a connect, in seconds.
    static constexpr int kIdleTimeWaitSec = 8;
    static constexpr int kHfpWaitSec = 10;
    static constexpr int kSppWaitSec = 20;
    static constexpr int kCheckCapaWaitSec = 32;
    static constexpr const char* kErr = "@@@ ERR. ";
    static constexpr const char* kWarn = "@@@ WARN. ";

    static DltContext QLM_RECONNECTOR;

protected:
    // One bounded wait with its delivered mark; all of them use mMutexForWait.
    struct Wait {
        pthread_cond_t cond;
        bool delivered = false;
    };

    // Whether the policy, in the first round of a pass, checks that the projection technology
    // asked for is not one to skip.
    enum class FirstRoundSkipCheck : bool { No, Yes };
    // One connect request to "PolicyMgr" (704), then the wait for its answer (705).
    VOSK_RESULT_e connect(TECHNOLOGY_e _technology, bool _isAppReq,
                          FirstRoundSkipCheck _skipCheck = FirstRoundSkipCheck::No);
    unsigned int getTimerTime_l(TECHNOLOGY_e _technology);
    bool waitHFPConnectAndCheckHFP_l(std::string _deviceId);
    bool checkParamValidation(std::string _deviceId, TECHNOLOGY_e _technology);
    bool checkWiredCondition(std::string _deviceId, TECHNOLOGY_e _technology);
    // Connects a projection technology, then makes sure HFP is connected beside it. True when
    // the projection technology is connected (or its phone waits for the user).
    bool connectPontiloAndHFP(std::string _deviceId, TECHNOLOGY_e _technology, bool _isAppReq);
    // The common start of a projection execute: logs the arguments, validates them (the error
    // line given on failure), then keeps the device id and records it.
    bool beginPontiloAttempt(const char* _method, const std::string& _deviceId, TECHNOLOGY_e _technology,
                             const ProjectionAttempt& _attempt, const char* _invalidParamLine);
    // The start of every projection wireless condition: logs the id, refuses an empty one (with
    // the class's error line) and any attempt while the Wi-Fi country code changes.
    bool checkWirelessPrologue(const char* _method, const std::string& _deviceId, const char* _emptyIdLine);
    // Both medium controllers exist, each missing one reported with its line.
    bool checkMediumControllers(const char* _method, const char* _missingBTLine, const char* _missingWLanLine);
    // Bluetooth has booted (asking it when the record does not show it) and is switched on in
    // the user interface.
    bool checkBTBootedAndSwitchedOn(const char* _method);
    // The WLAN medium has booted (asking it when the record does not show it).
    bool checkWLanFullyBootedUp(const char* _method);
    // A subclass's own log context, and the tag its lines carry.
    void useClassContext(DltContext& _context, const char* _contextId, const char* _description, const char* _tag);
    void releaseClassContext(DltContext& _context);
    // One look at the known list, under its lock: any of the bits set on the device's technology.
    bool knownDeviceHas(const std::string& _deviceId, TECHNOLOGY_e _technology, uint8_t _bits);
    // Records the device and technology of the attempt in the reconnect information.
    void recordDeviceId(const std::string& _deviceId);
    void recordTechnology(TECHNOLOGY_e _technology);
    // The capability-request callback, read under its lock; empty when none was installed.
    static std::function<bool(std::string, std::string, std::string, TECHNOLOGY_e, bool)>
        getSendCheckWirelessCapaCallback();

    // Clears the mark: call immediately before the request or test whose outcome is awaited.
    void arm(Wait& _wait);
    // True when woken (also by a wake-up that came after arm and before the wait began).
    bool waitFor(Wait& _wait, int _seconds);
    void wake(Wait& _wait, const char* _method);
    // Reads or empties the serial-port information under mMutexForWait.
    SppInfo takeSppInfo();

    // Logs under the subclass's own tag, e.g. "[RE_C]".
    std::string tag(const char* _method) const;

    SppInfo mSppInfo;
    QlmUtil mUtil;
    QlmUtilEvent mUtilEvent;
    QlmUtilDevice mUtilDevice;
    pthread_condattr_t mCondAttr;
    Wait mResponseWait;
    Wait mIdleTimeWait;
    Wait mHFPWait;
    Wait mCheckCapaWait;
    Wait mSppWait;
    // Guards the delivered flags of the five waits above, with their conditions: the reconnector's
    // own thread waits under it, the threads that answer (policy manager, communicator, medium
    // controllers) deliver under it.
    pthread_mutex_t mMutexForWait;
    std::unique_ptr<QlmCMC_BT> mMediumCtrlBT;
    std::unique_ptr<QlmCMC_WLAN> mMediumCtrlWLan;
    QlmKnownDeviceList* mKnownDeviceList = nullptr;
    QlmDiscoverdDeviceList* mDiscoverdDeviceList = nullptr;
    std::string mDeviceId;
    VOSK_RESULT_e mResultOnRequestDone = VOSKRES_NONE;
    QLM_MSG_REC_e mMsg;
    std::function<bool(TECHNOLOGY_e)> mCheckReliabilityOnClientCallback;
    // The subclass's log tag; "[RE_P]" for the base.
    const char* mTag = "[RE_P]";

    static std::function<bool(std::string, std::string, std::string, TECHNOLOGY_e, bool)>
        mSendCheckWirelessCapaCallback;

private:
    // The sequence number of the connect request whose answer mResponseWait awaits; 0 when none.
    uint32_t mAwaitedSequence = 0;
    static std::atomic<uint32_t> smNextSequence;
};
