/*
 * Wraps the phone-connection server's message handler and compares the elements before and after
 * it runs. For device lists the difference becomes ended sessions and one update with the changed
 * service ids; for a merge it decides whether the session resource's merge flag is set. Other
 * subtypes are passed straight through.
 */
#include "vynd/resources/PhoneServicesWatch.h"

#include "vynd/core/EventDispatch.h"
#include "vynd/phone/DeviceRecord.h"
#include "vynd/phone/PcmServer.h"
#include "vynd/phone/VynPhoneResDevice.h"
#include "vynd/phone/VynPhoneResService.h"
#include "vynd/resources/VynResSession.h"
#include "vynd/resources/VynServer.h"

#include <cstring>
#include <map>

namespace vyn::core {

namespace {

struct ServiceState {
    uint8_t state;
    bool projection;
};

std::map<std::string, ServiceState> serviceStates()
{
    // Holds values, not element pointers, so the earlier snapshot stays readable even if the
    // handler deletes elements.
    std::map<std::string, ServiceState> states;
    for (const auto& [id, service] : VynPhoneResService::getInstance().copyElements()) {
        states[id] = {service->m_history[0], service->guessTechnology() != technologyNone};
    }
    return states;
}

bool hasDeviceElement(const char (&deviceId)[5])
{
    // The lookup record is zero except for the device id. The array reference keeps sizeof at 5,
    // where a pointer parameter would give the pointer's size.
    qlm::QlmBraxDevice record{};
    std::memcpy(record.mDeviceId, deviceId, sizeof(deviceId));
    return !VynPhoneResDevice::getInstance().getElementUri(record).empty();
}

void handleList(int32_t subtype, const char* payload, const eTechnology& technology)
{
    const auto before = serviceStates();
    CPcmServer::getInstance().msgHandler(static_cast<ePcmMsgType>(subtype), payload, technology);
    const auto after = serviceStates();
    CVynServer& server = CVynServer::getInstance();
    for (const auto& [id, state] : before) {
        if (state.projection && after.count(id) == 0) {
            server.endSession(id);
        }
    }
    std::vector<std::string> changed;
    for (const auto& [id, state] : after) {
        const auto earlier = before.find(id);
        // From a:1, b:3 to b:1, c:3 the list is b and c; a is gone and was handled above if it had
        // a technology. A change of technology alone is not reported.
        if (earlier == before.end() || earlier->second.state != state.state) {
            changed.push_back(id);
        }
    }
    if (!changed.empty()) {
        // The payload is the address of this local vector, valid only until the function returns.
        server.msgHandler(ePhoneServices, reinterpret_cast<const char*>(&changed), technologyNone);
    }
}

void handleMerge(const char* payload, const eTechnology& technology)
{
    qlm::QlmBraxMergeDeviceId merge{};
    if (payload != nullptr) {
        std::memcpy(&merge, payload, sizeof(merge));
    }
    // Must be asked before the handler runs, since the flag depends on the element being there
    // first and gone afterwards. A null payload skips the question but is still forwarded.
    const bool removedBefore = payload != nullptr && hasDeviceElement(merge.mRemovedDeviceId);
    CPcmServer::getInstance().msgHandler(eMergeDeviceId, payload, technology);
    if (removedBefore && !hasDeviceElement(merge.mRemovedDeviceId)) {
        VynResSession::getInstance().setMergeDevice(true);
    }
}

} // namespace

void watchPhoneServices()
{
    CPcmServer::getInstance();
    setQueueHandler(kQueuePhoneConnectionServer, [](int32_t subtype, const char* payload, const eTechnology& technology) {
        switch (subtype) {
        case eKnownDevices:
        case eDiscoveredDevices:
            handleList(subtype, payload, technology);
            break;
        case eMergeDeviceId:
            handleMerge(payload, technology);
            break;
        default:
            CPcmServer::getInstance().msgHandler(static_cast<ePcmMsgType>(subtype), payload, technology);
            break;
        }
    });
}

} // namespace vyn::core
