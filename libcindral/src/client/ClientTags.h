#pragma once

// The two bracketed tags that every line of the notification-manager client carries.
namespace qlm::client {

constexpr const char* kTagClient = "Qorvant Client";
constexpr const char* kTagNotification = "Notification";
constexpr const char* kTagException = "Qorvant Notification Exception";

} // namespace qlm::client
