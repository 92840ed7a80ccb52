#pragma once

#include "common/VynBtAppPackets.h"
#include "platform/brax/server/WsResource.h"
#include "platform/brax/util/ReadWriteLock.h"
#include "vynd/phone/VynPhoneElementBtAuthen.h"
#include "vynd/resources/ResourceCommon.h"

#include <string>

namespace vyn {

// The collection "bluetoothAuthentications": the one pairing in progress that needs the user.
// The Bluetooth application's steps make or change it; the user interface answers by writing
// it. A step of another phone or pass key replaces it.
class VynPhoneResBtAuthen : public kelp::WsResource {
public:
    static VynPhoneResBtAuthen& getInstance();
    ~VynPhoneResBtAuthen() override;

    // One pairing step of the Bluetooth application, on the manager thread.
    void handlePhoneBtAuthen(const vynbtapp::authentication_& record);
    // The first element of that address and pass key; none when either is empty. The caller
    // holds the lock.
    VynPhoneElementBtAuthen* findAuthenElementByAddress(const std::string& address, const std::string& passKey) const;
    // Deletes every element; publishes nothing.
    void clearElements();

    void addElement(kelp::BraxElement* element) override;
    kelp::BraxElement* getElement(const std::string& id) const override;
    void onReadElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onCreateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onUpdateElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onDeleteElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onDeleteElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onPublishElement(kelp::WsSubscription* subscription) override;
    void onPublishList(kelp::WsSubscription* subscription, bool deliverEmpty) override;

private:
    VynPhoneResBtAuthen();
    void clear_l();

    mutable kelp::Util::TimedReadWriteLock mLock;
    ElementMap<VynPhoneElementBtAuthen> mElements;
};

} // namespace vyn
