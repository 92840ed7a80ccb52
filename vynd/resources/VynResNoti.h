#pragma once

// The smartphone-integration collection "notifications".

#include "common/VynTechnologyPackets.h"
#include "vynd/elements/VynElementNoti.h"
#include "vynd/resources/ElementCollection.h"

#include <atomic>
#include <cstddef>
#include <string>

namespace vyn {

// The collection "notifications": the phone's notifications with their actions and the
// application that raised each. When the user interface answers one (it selects an action),
// the action is invoked and the notification goes with its own actions.
class VynResNoti : public ElementCollection<VynResNoti, VynElementNoti> {
public:
    static VynResNoti& getInstance();
    static ElementOrder<VynElementNoti> attributeOrder(const std::string& member);

    // Makes the notification of a record with its actions; a record with the id -1 removes
    // every notification and action instead. Beyond the capacity a record is dropped.
    void createElement(const stMLNotifications& record);
    void deleteElement(const std::string& id);
    void clearElements();
    // Read by the invoke request that an answer makes, under the write lock the answer holds.
    int32_t getNotificationId(const std::string& id) const;
    kelp::BraxElementRef getSelectedActionId(const std::string& id) const;
    void setCapacity(std::size_t capacity);

    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;

private:
    VynResNoti();
    std::atomic<std::size_t> mCapacity;
};

} // namespace vyn
