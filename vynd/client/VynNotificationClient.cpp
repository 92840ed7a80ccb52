// The notification client: the connection manager's Wi-Fi notices as head-unit notifications.

#include "vynd/client/VynNotificationClient.h"

#include "vynd/client/ClientFailure.h"
#include "vynd/common/VynLog.h"

#include <Poco/Exception.h>

#include <cstring>
#include <optional>

namespace vyn::client {

const std::string VynNotificationClient::NOTIFICATION_SERVICE_PATH = "/notificationmanager/notifications/";

namespace {

const FailureTexts kNotificationFailure{kClientBraxFailure, nullptr, kClientFailureSpaced,
                            kClientUnknownFailure};
const FailureTexts kNotificationWatchFailure{"[VYN][Client][VynNotificationClient][BraxException] : %s\n", nullptr,
                                 "[VYN][Client][VynNotificationClient][Exception] : %s\n",
                                 kClientUnknownFailure};

zorv::notifications::Notice noticeOf(const qlm::QlmBraxNotifications& notification)
{
    zorv::notifications::Notice notice;
    notice.name = std::string(notification.mName, strnlen(notification.mName, sizeof(notification.mName)));
    notice.dismissable = notification.mDismissable != 0;
    notice.dismissed = notification.mDismissed != 0;
    notice.iconRefID = notification.mIconRefId;
    notice.priority = notification.mPriority;
    notice.textIdHmi = notification.mTextIdHmi;
    notice.timestamp = notification.mTimestamp;
    notice.triggerAction = notification.mTriggerAction != 0;
    return notice;
}

} // namespace

VynNotificationClient& VynNotificationClient::getInstance()
{
    static VynNotificationClient instance;
    return instance;
}

VynNotificationClient::VynNotificationClient()
    : mWatch(zorv::notifications::NotificationWatch::subscriptionsOf(this))
{
}

VynNotificationClient::~VynNotificationClient()
{
    // Notifications the user never dismissed go with the process; a dismissed one was deleted
    // already and is no longer kept.
    try {
        for (const auto& [notification, watch] : mWatch.kept()) {
            unsubscribeNotification(watch);
            sendDelete(notification);
            mWatch.forget(notification);
        }
    } catch (...) {
        logCaughtFailure(kNotificationFailure);
    }
    stopConnections();
}

void VynNotificationClient::start()
{
    startBraxClient(LOCAL_HOST, static_cast<uint16_t>(S_NOTIFICATION_PORT));
    startWsClientInstance(static_cast<uint16_t>(S_NOTIFICATION_PORT), LOCAL_HOST);
}

void VynNotificationClient::hanldeJronUpdateWlanNoti(const qlm::QlmBraxNotifications& notification)
{
    try {
        std::string location;
        const int32_t status = sendPost(NOTIFICATION_SERVICE_PATH,
                                        zorv::notifications::notificationBody(noticeOf(notification)), location);
        if (!zorv::notifications::isCreated(status)) {
            VYN_LOG(kLogError, "[VYN][Client][VynNotificationClient] Create Notification failed - error %d", status);
            return;
        }
        subscribeNotification(location);
    } catch (...) {
        logCaughtFailure({"[VYN][Client][BraxClientException] : %s\n", nullptr, "[VYN][Client][exception] : %s \n",
                          kClientUnknownFailure});
    }
}

void VynNotificationClient::subscribeNotification(std::string& uri)
{
    try {
        if (mWatch.watch(uri) == zorv::notifications::NotificationWatch::Watched::Refused) {
            VYN_LOG(kLogError, "[VYN][Client][VynNotificationClient] Can not subscribe to %s\n", uri.c_str());
        }
    } catch (...) {
        logCaughtFailure(kNotificationWatchFailure);
    }
}

void VynNotificationClient::unsubscribeNotification(const std::string& uri)
{
    if (uri.empty()) {
        return;
    }
    try {
        if (!mWatch.unwatch(uri)) {
            VYN_LOG(kLogError, "[VYN][Client][VynNotificationClient][Error] Can not unsubscribe to %s\n", uri.c_str());
        }
    } catch (...) {
        logCaughtFailure(kNotificationWatchFailure);
    }
}

void VynNotificationClient::onData(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    try {
        const std::optional<zorv::notifications::Change> change = zorv::notifications::changeOf(message);
        if (!change) {
            throw Poco::NullPointerException("notification change without data");
        }
        if (!change->dismissed) {
            return;
        }
        // The watch ends under the URI it was subscribed with; the notification is deleted
        // under its own.
        unsubscribeNotification(mWatch.watchUriOf(change->uri, message.getURI()));
        const int32_t status = sendDelete(change->uri);
        mWatch.forget(change->uri);
        if (status == 200) {
            VYN_LOG(kLogInfo, "[VYN][Client][VynNotificationClient] Delete %s successful\n", change->uri.c_str());
        } else {
            VYN_LOG(kLogError, "[VYN][Client][VynNotificationClient] Can not delete %s\n", change->uri.c_str());
        }
    } catch (...) {
        logCaughtFailure(kNotificationFailure);
    }
}

std::vector<std::string> VynNotificationClient::notificationUris() const
{
    std::vector<std::string> uris;
    for (const auto& entry : mWatch.kept()) {
        uris.push_back(entry.first);
    }
    return uris;
}

} // namespace vyn::client
