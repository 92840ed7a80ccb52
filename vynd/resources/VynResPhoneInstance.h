#pragma once

// The smartphone-integration collection "phoneInstances".

#include "vynd/elements/VynElementPhoneInstance.h"
#include "vynd/resources/ReferencedCollection.h"

#include <atomic>
#include <string>

namespace vyn {

// The URI of the device element of a phone service's phone; empty for an unknown service.
std::string deviceUriOfService(const std::string& serviceUuid);

// The collection "phoneInstances": the phone of the current CarPlay or HiCar session as one
// element, made by its first report and kept current by the later ones and the battery level,
// with its calls and its device. The user interface may ask for the microphone to be muted.
class VynResPhoneInstance : public ReferencedCollection<VynResPhoneInstance, VynElementPhoneInstance> {
public:
    static VynResPhoneInstance& getInstance();
    static ElementOrder<VynElementPhoneInstance> attributeOrder(const std::string& member);

    // Makes the phone instance of a report and links it with the calls, the conference and the
    // CarPlay session's device; returns its URI.
    std::string createElement(const stPhoneInstances& record);
    void updatePhoneInstance(const stPhoneInstances& record);
    // Sets the level of the phone instance, or keeps it for the next one.
    void updateBatteryChargeLevel(int level);
    // Forgets a kept level; the session that reported it has ended.
    void resetBatteryChargeLevel();
    void updateCallRefOfElement(const std::string& callUri);
    void deleteCall(const std::string& callUri);
    void updateDeviceRefOfElement(const std::string& deviceUri);
    bool isHasElement() const;
    std::string getUriOfElement() const;

    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;

private:
    VynResPhoneInstance();
    // Runs `change` on the phone instance under the write lock and publishes it when `change`
    // answers true.
    template <typename Change>
    void changeFirst(Change change);

    std::atomic<int> mPendingBatteryChargeLevel{-1};
};

} // namespace vyn
