#pragma once

// Device records and the procedure's request list for the procedure's and the policy
// manager's tests. Included before any system header: <climits> defines NAME_MAX, which the
// device record names.
#include "common/DeviceRecord.h"
#include "common/DeviceText.h"
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/procedure/QlmProcedure.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class QlmProcedureTestPeer {
public:
    static void push(QlmProcedure& _procedure, QlmRequest* _request, bool _front = false)
    {
        if (_front) {
            _procedure.mReqList.push_front(_request);
        } else {
            _procedure.mReqList.push_back(_request);
        }
    }
    // Marks a pending request with a result as a report does, without the handler work that
    // follows a report.
    static bool mark(QlmProcedure& _procedure, const std::string& _macOrId, VOSK_REQUEST_e _request,
                     TECHNOLOGY_e _technology, VOSK_RESULT_e _result)
    {
        return _procedure.setResultToRequest_l(_macOrId, _request, _technology, _result);
    }
    static void clear(QlmProcedure& _procedure)
    {
        for (QlmRequest* request : _procedure.mReqList) {
            delete request;
        }
        _procedure.mReqList.clear();
    }
};

namespace tarq::test {

// A known or discovered device with session-state bits per technology.
inline DEVICE makeDevice(const std::string& _deviceId,
                         std::initializer_list<std::pair<TECHNOLOGY_e, uint8_t>> _states = {},
                         const std::string& _btMac = "")
{
    DEVICE device{};
    setAttributeText(device, ATTR_UNIQUE_ID, _deviceId);
    if (!_btMac.empty()) {
        setAttributeText(device, ATTR_BT_MAC, _btMac);
    }
    for (const auto& state : _states) {
        device.mSessionState[state.first] = state.second;
    }
    return device;
}

inline void addKnown(const DEVICE& _device) { QlmKnownDeviceList::getInstance()->mDevices.push_back(_device); }

inline void addDiscovered(const DEVICE& _device)
{
    QlmDiscoverdDeviceList::getInstance()->mDevices.push_back(_device);
}

inline uint8_t knownState(const std::string& _deviceId, TECHNOLOGY_e _technology)
{
    for (const DEVICE& device : QlmKnownDeviceList::getInstance()->mDevices) {
        if (getAttributeText(device, ATTR_UNIQUE_ID) == _deviceId) {
            return device.mSessionState[_technology];
        }
    }
    return 0;
}

// One pending request as the tests compare them: kind, request code, device id.
struct PendingRequest {
    TARQ_REQUEST_TYPE_e type;
    uint32_t code;
    std::string deviceId;
    bool operator==(const PendingRequest& _other) const
    {
        return type == _other.type && code == _other.code && deviceId == _other.deviceId;
    }
};

inline std::vector<PendingRequest> pendingRequests(const QlmProcedure& _procedure)
{
    std::vector<PendingRequest> pending;
    for (const QlmRequest* request : _procedure.getRequestList()) {
        pending.push_back({request->getType(), request->getRequestCode(), request->getDeviceId()});
    }
    return pending;
}

} // namespace tarq::test
