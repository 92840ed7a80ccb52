#pragma once

// The client of the head unit's notification manager ("::1", port 49550): turns each Wi-Fi
// notice of the connection manager into a notification there, follows it until the user
// dismisses it and then deletes it. Notifications still shown when the process ends are
// deleted then.

#include "vynd/client/SBraxClientBase.h"

#include "common/VynPackets.h"
#include "notificationclient/NotificationWatch.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vyn::client {

class VynNotificationClient : public SBraxClientBase {
public:
    static constexpr int S_NOTIFICATION_PORT = 49550;
    static const std::string NOTIFICATION_SERVICE_PATH;  // "/notificationmanager/notifications/"

    static VynNotificationClient& getInstance();
    VynNotificationClient();
    ~VynNotificationClient() override;

    void start();
    // Creates one notification for the notice and watches it.
    void hanldeJronUpdateWlanNoti(const qlm::QlmBraxNotifications& notification);
    // Watches the notification at `uri`, which becomes the watch's URI.
    void subscribeNotification(std::string& uri);
    void unsubscribeNotification(const std::string& uri);

    void onData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message) override;

    // The notifications watched, each under its own URI, in the order they were created.
    std::vector<std::string> notificationUris() const;

private:
    zorv::notifications::NotificationWatch mWatch;
};

} // namespace vyn::client
