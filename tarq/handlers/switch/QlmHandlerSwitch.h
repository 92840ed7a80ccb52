#pragma once
// The state of the one device switch (a replace) that can run at a time.

#include <deque>
#include <mutex>
#include <string>

#include "tarq/handlers/switch/ConnOrderInfo.h"
#include "tarq/handlers/switch/DevIdTech.h"
#include "tarq/runtime/log/DltTypes.h"
#include "tarq/util/QlmUtil.h"

// The state of the one device switch (a replace) that can run at a time: which device and
// technology the replace brings in and takes off, and the queue of its remaining connect and
// disconnect steps, the next one at the front. The system is in a replace exactly while a
// step is queued. It decides nothing: it stores, hands out, peeks, pops and logs.
// One instance per process; used on "PolicyMgr", isInReplace also on "ReconnectMgr".
class QlmHandlerSwitch {
public:
    static QlmHandlerSwitch* getInstance();

    virtual ~QlmHandlerSwitch();
    QlmHandlerSwitch(const QlmHandlerSwitch&) = delete;
    QlmHandlerSwitch& operator=(const QlmHandlerSwitch&) = delete;

    bool isInReplace();

    // The replace information is written and read on the policy thread only.
    bool checkReplaceInfoAvailable();
    bool getReplaceInfo(DEVID_TECH& _source, DEVID_TECH& _target);
    void setReplaceInfo(const std::string& _replaceSrcId, const TECHNOLOGY_e& _replaceSrcTech,
                        const std::string& _replaceTargetId, const TECHNOLOGY_e& _replaceTargetTech);

    void setParams(CONN_TYPE_e _nextConnType, std::string _nextDeviceId, TECHNOLOGY_e _nextTechnology, bool _front);
    // Copies the next step out; removes it unless _readOnly. False on an empty queue, the
    // outputs untouched.
    bool getParams(CONN_TYPE_e& _typeForNext, std::string& _devIdForNext, TECHNOLOGY_e& _techForNext,
                   bool _readOnly);
    // Ends the switch: no step left, no replace information.
    void clearParams();
    std::deque<CONN_ORDER_INFO> getOrderList();

    static DltContext TARQ_HANDLER_SWITCH;

private:
    QlmHandlerSwitch();
    void logList_l();

    std::deque<CONN_ORDER_INFO> mOrderList;
    // Guards mOrderList and the replace source and target: taken by the policy manager's handlers
    // and by the procedure that read the order.
    std::mutex mMutex;
    DEVID_TECH mReplaceSource;
    DEVID_TECH mReplaceTarget;
    QlmUtil mUtil;
};
