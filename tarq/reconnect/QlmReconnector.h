#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "common/Technology.h"
#include "common/VoskResult.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/log/DltTypes.h"
#include "tarq/util/QlmUtil.h"
#include "tarq/util/device/QlmUtilDevice.h"

class QlmKnownDeviceList;
class QlmDiscoverdDeviceList;

// Serial-port information of a device, handed over by the Bluetooth handler during a wireless
// reconnect and emptied by its consumer.
struct SppInfo {
    std::string deviceId;
    std::string interfaceName;
    std::string macAddress;
    TECHNOLOGY_e technology = TECH_MAX;
    bool responseRequired = false;
};

// Base of the per-technology reconnectors. The reconnect manager makes one for each attempt,
// prepares it (from then on the handlers' wake-ups reach it), runs one execute and replaces it
// by the next one. The subclasses decide what to connect; this base gives them one connect
// request to "PolicyMgr" with a bounded wait for its answer, the further bounded waits and
// their wake-ups, the per-technology connect time-out and the parameter and wired checks.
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

    virtual bool execute(std::string _deviceId, TECHNOLOGY_e _technology, bool _isAppReq,
                         bool _isDedicatedTechnology);
    virtual bool execute(std::string _deviceId, TECHNOLOGY_e _technology, bool _dedicated, int _iterCount,
                         bool _reqFromBT, bool _exitTechListOnAnyOneFail);
    virtual bool checkWirelessCondition(std::string _deviceId);
    // Bluetooth reconnection of one known device after a link loss; the Bluetooth reconnector
    // overrides it. True when the device's HFP is connected afterwards.
    virtual bool executeLinkLoss(std::string _deviceId);

    // Registers this object's wake-ups with the handlers.
    void prepare();
    void setCheckReliabilityOnClientCallback(std::function<bool(TECHNOLOGY_e)> _callback);
    static void setSendCheckWirelessCapaToCoreCallback(
        std::function<bool(std::string, std::string, std::string, TECHNOLOGY_e, bool)> _callback);

    // Wake-ups, called on "PolicyMgr" through the handlers' slots.
    void wakeUpOnResponse(VOSK_RESULT_e _result, uint32_t _sequence);
    void wakeUpIdleTime();
    void wakeUpWaitHFP();
    void wakeUpWaitCheckCapa();
    void wakeupWaitSpp();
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

    static DltContext QLM_RECONNECTOR;

protected:
    // One bounded wait with its delivered mark; all of them use mMutexForWait.
    struct Wait {
        pthread_cond_t cond;
        bool delivered = false;
    };

    // One connect request to "PolicyMgr" (704), then the wait for its answer (705).
    VOSK_RESULT_e connect(TECHNOLOGY_e _technology, bool _isAppReq, bool _needToCheckSkipPontiloOn1stRound);
    unsigned int getTimerTime_l(TECHNOLOGY_e _technology);
    bool waitHFPConnectAndCheckHFP_l(std::string _deviceId);
    bool checkParamValidation(std::string _deviceId, TECHNOLOGY_e _technology);
    bool checkWiredCondition(std::string _deviceId, TECHNOLOGY_e _technology);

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
    pthread_mutex_t mMutexForWait;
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
