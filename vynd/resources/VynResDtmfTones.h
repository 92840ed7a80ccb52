#pragma once

// The smartphone-integration collection "dtmfTones".

#include "vynd/elements/VynElementDtmfTones.h"
#include "vynd/resources/ReferencedCollection.h"

#include <atomic>
#include <cstddef>
#include <string>

namespace vyn {

// The collection "dtmfTones": the tones that the user interface asks the phone of the current
// CarPlay or HiCar session to play. Requests stay until CarPlay answers one or the session
// ends; they are capped, and beyond the cap a post is a bad request.
class VynResDtmfTones : public ReferencedCollection<VynResDtmfTones, VynElementDtmfTones> {
public:
    static VynResDtmfTones& getInstance();
    static ElementOrder<VynElementDtmfTones> attributeOrder(const std::string& member);
    void setCapacity(std::size_t capacity);

    void onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    // Applies the body to every stored request that the query accepts and sends each again.
    void onUpdateElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onPublishElement(kelp::WsSubscription* subscription) override;
    void onPublishList(kelp::WsSubscription* subscription, bool deliverEmpty) override;

private:
    VynResDtmfTones();
    std::atomic<std::size_t> mCapacity;
};

} // namespace vyn
