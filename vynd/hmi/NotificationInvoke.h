#pragma once

// The invoke of a notification's selected action and the hooks it reads.

#include "common/VynTechnologyPackets.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vyn::core {

// What the invoke of a notification's selected action reads of the notification collections,
// which the projection server installs when it starts. The invoke runs inside the answer to
// the notification's write, on the thread that holds the notifications' lock.
struct NotificationHooks {
    // The notification's identifier; 0 for an unknown notification.
    std::function<int32_t(const std::string& notification)> notificationId;
    // The URI of the notification's selected action; empty when none is selected.
    std::function<std::string(const std::string& notification)> selectedActionUri;
    // Lets the action write its launch flag and label into the record.
    std::function<void(const std::string& actionUri, stMLInvokeNotiAction& record)> fillAction;
};
void setNotificationHooks(NotificationHooks hooks);

// The invoke record of the notification's selected action (zero-filled, then the identifier,
// then the action's part); `actionUri` receives the action's URI.
stMLInvokeNotiAction invokeNotiActionOf(const std::string& notification, std::string& actionUri);

} // namespace vyn::core
