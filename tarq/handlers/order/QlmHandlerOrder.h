#pragma once
// Decides how the priority order of the known devices.

#include <cstdint>
#include <mutex>
#include <string>

#include "common/Technology.h"
#include "common/VoskResult.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/log/DltTypes.h"
#include "tarq/util/QlmUtil.h"

class QlmHandler;
class QlmKnownDeviceList;

// The kind of the request whose order info is recorded.
enum REQ_TYPE_e : uint32_t {
    REQ_TYPE_CONNECT = 0,
    REQ_TYPE_DISCONNECT = 1,
    REQ_TYPE_EMPTY = 2
};

// Decides how the priority order of the known devices (front first) changes when a connect or
// disconnect request ends, and on a few other events: it records what a request is about when
// it starts, moves the requested and the replaced device when it is done, then looks over the
// whole list for misplaced devices and has the list stored and the clients notified. Every move
// is one of the known list's own operations, which change nothing while reordering is off.
// One instance per process. It has no lock of its own: every operation runs on "PolicyMgr"
// with QlmUtil::mMutexForKnownDeviceList held for the whole event.
class QlmHandlerOrder {
public:
    // Creates the instance on the first call with that handler. Later calls keep the handler
    // it has; one that had to forget its handler adopts theirs.
    static QlmHandlerOrder* getInstance(QlmHandler* _handler);
    // Called by a handler that goes: the order stops using it (stores and notices wait for
    // the next handler that asks for the instance).
    void forgetHandler(QlmHandler* _handler);

    virtual ~QlmHandlerOrder();
    QlmHandlerOrder(const QlmHandlerOrder&) = delete;
    QlmHandlerOrder& operator=(const QlmHandlerOrder&) = delete;

    void setOrderInfo(REQ_TYPE_e _type, std::string _deviceId, TECHNOLOGY_e _technology,
                      std::string _deviceIdForReplace);
    void clearOrderInfo();
    void setDeviceId(std::string _deviceId);
    std::string getDeviceId();
    void setDeviceIdForReplace(std::string _deviceIdForReplace);
    bool checkHfpNotConnectedBeforeConnectRequestOnAAWL();
    void adjustDeviceListOrderOnRequestDone(VOSK_RESULT_e _result);
    void checkAndSetPositionBehindConnected(std::string _deviceId, bool _alreadyConnected);
    void checkNoneConnectedPosition();
    void setDeviceListPositionOnBTTrusted(std::string _deviceId, bool _isConnectedBefore, bool _isConnectedAfter);

    // A connect result that counts as success besides VOSKRES_SUCCESS: the connect waits for
    // the user on the phone.
    static constexpr VOSK_RESULT_e kResultWaitingForUser = static_cast<VOSK_RESULT_e>(2);

    static DltContext TARQ_HANDLER_ORDER;

private:
    explicit QlmHandlerOrder(QlmHandler* _handler);

    void adjustDeviceListOrderOnConnectSucceed_l();
    void adjustDeviceListOrderOnConnectFailed_l();
    void finishCheckDeviceListOrder_l();
    void checkDeviceListPosition_l();

    REQ_TYPE_e mReqType = REQ_TYPE_EMPTY;
    std::string mDeviceId;
    std::string mDeviceIdForReplace;
    TECHNOLOGY_e mTechnology = TECH_MAX;
    bool mAlreadyConnected = false;
    bool mHfpNotConnectedBeforeConnectRequestOnA2DP = false;
    bool mHfpNotConnectedBeforeConnectRequestOnAAWL = false;
    QlmHandler* mHandler;
    // Guards mHandler: taken by getInstance() and forgetHandler() as the handler comes and goes,
    // and by the policy manager's thread to copy it before a list notice.
    std::mutex mMutexForHandler;
    QlmUtil mUtil;
    QlmUtilEvent mUtilEvent;

    static QlmKnownDeviceList* mKnownDeviceList;
};
