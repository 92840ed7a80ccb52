#pragma once

// The smartphone-integration collection "notificationActions".

#include "common/VynTechnologyPackets.h"
#include "vynd/elements/VynElementNotiAct.h"
#include "vynd/resources/ReferencedCollection.h"

#include <string>

namespace vyn {

// The collection "notificationActions": the actions of the phone's notifications, and the
// "Close" action that every notification shares. Actions are reached one by one (read,
// subscribed, referred to); the list is neither read nor subscribed, and nothing is written.
class VynResNotiAct : public ReferencedCollection<VynResNotiAct, VynElementNotiAct> {
public:
    static const std::string CLOSE_ACTION;  // "Close"

    static VynResNotiAct& getInstance();
    static ElementOrder<VynElementNotiAct> attributeOrder(const std::string& member);

    // Makes the action of an action record; returns its URI.
    std::string createElement(const stMLNotificationAction& action);
    void deleteElement(const std::string& id);
    // Removes every action but "Close".
    void clearElements();
    std::string getDefaultActionELementUri() const;
    // Lets the action of the id write its part of an invoke record; an unknown id leaves the
    // record as it is.
    void convertToJornData(const std::string& id, stMLInvokeNotiAction& record) const;

    void onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void doSubscribeResource(kelp::WsSubscription& subscription) override;
    void onPublishList(kelp::WsSubscription* subscription, bool deliverEmpty) override;

private:
    VynResNotiAct();
    std::string enter(VynElementNotiAct* action);

    VynElementNotiAct* mDefaultAction = nullptr;
};

} // namespace vyn
