#pragma once

#include "platform/brax/util/ReadWriteLock.h"
#include "vynd/resources/ServerOwnedResource.h"
#include "vynd/phone/VynPhoneElementDevList.h"
#include "vynd/resources/ResourceCommon.h"

#include <string>
#include <vector>

namespace vyn {

// The collection "deviceLists": always the two elements "known" and "discovered", rewritten
// after every list of the connection manager and published when their references changed.
class VynPhoneResDevList : public ServerOwnedResource {
public:
    static VynPhoneResDevList& getInstance();
    ~VynPhoneResDevList() override;

    static ElementOrder<VynPhoneElementDevList> attributeOrder(const std::string& member);

    VynPhoneElementDevList* findElementByType(eDevListType type) const;
    void updateElement(const std::vector<std::string>& uris, eDevListType type);
    void clearElements();

    void addElement(kelp::BraxElement* element) override;
    kelp::BraxElement* getElement(const std::string& id) const override;
    void onReadElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onPublishElement(kelp::WsSubscription* subscription) override;
    void onPublishList(kelp::WsSubscription* subscription, bool deliverEmpty) override;

private:
    VynPhoneResDevList();
    VynPhoneElementDevList* find_l(eDevListType type) const;

    mutable kelp::Util::TimedReadWriteLock mLock;
    ElementMap<VynPhoneElementDevList> mElements;
};

} // namespace vyn
