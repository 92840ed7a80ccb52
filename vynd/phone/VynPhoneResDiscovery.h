#pragma once

#include "platform/brax/server/WsResource.h"
#include "platform/brax/util/ReadWriteLock.h"
#include "vynd/phone/VynPhoneElementDiscovery.h"
#include "vynd/resources/ResourceCommon.h"

#include <string>

namespace vyn {

// The collection "discoveries": the one element of the connection manager's phone search,
// made with the resource. A write of the user interface goes to the connection manager and is
// not published; the connection manager's reports are.
class VynPhoneResDiscovery : public kelp::WsResource {
public:
    static VynPhoneResDiscovery& getInstance();
    ~VynPhoneResDiscovery() override;

    static ElementOrder<VynPhoneElementDiscovery> attributeOrder(const std::string& member);

    // A report of the connection manager, into the element with that id, or into every element
    // when the id is empty; on the manager thread.
    void updateElement(const qlm::QlmBraxDiscovery& record, const std::string& id);
    void clearElements();

    void addElement(kelp::BraxElement* element) override;
    kelp::BraxElement* getElement(const std::string& id) const override;
    void onReadElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onCreateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onDeleteElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onUpdateElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onDeleteElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onPublishElement(kelp::WsSubscription* subscription) override;
    void onPublishList(kelp::WsSubscription* subscription, bool deliverEmpty) override;

private:
    VynPhoneResDiscovery();

    mutable kelp::Util::TimedReadWriteLock mLock;
    ElementMap<VynPhoneElementDiscovery> mElements;
};

} // namespace vyn
