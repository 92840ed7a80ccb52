#pragma once
// The notification manager's client: creates one notification per record, watches it until
// the user dismisses it and then deletes it.
//
//   Qlm_Notification_Client::GetInstance().QlmNotification_Start();   // once, any thread
//   Qlm_Notification_Client::GetInstance().hanldeJronUpdateWlanNoti(record);

#include "notificationclient/NotificationWatch.h"
#include "libcindral/include/QlmBraxNotifications.h"
#include "libcindral/src/client/QlmClientBase.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qlm::client {

class Qlm_Notification_Client : public Qlm_Client_Base {
public:
    // Defaults of the endpoint; the settings CINDRAL_NOTIFICATION_HOST and
    // CINDRAL_NOTIFICATION_PORT replace them.
    static const std::string S_NOTIFICATION_HOST;
    static const uint16_t S_NOTIFICATION_PORT;
    static const std::string NOTIFICATION_SERVICE_PATH;

    static const std::string KEY_NAME;
    static const std::string KEY_DISMISSABLE;
    static const std::string KEY_DISMISSED;
    static const std::string KEY_HEADLINE;
    static const std::string KEY_ICONREFID;
    static const std::string KEY_PRIORITY;
    static const std::string KEY_TEXT;
    static const std::string KEY_TEXTIIDHMI;
    static const std::string KEY_TIMESTAMP;
    static const std::string KEY_TRIGGERACTION;
    // What each HMI text id of a notification means.
    static const std::vector<std::pair<int, std::string>> m_pairsTextHmi;

    static Qlm_Notification_Client& GetInstance();
    ~Qlm_Notification_Client() override;

    // Starts both clients on the endpoint; the result is that of the subscription client.
    bool QlmNotification_Start();
    // Creates one notification and watches it.
    void hanldeJronUpdateWlanNoti(const QlmBraxNotifications& record);
    // Appends the dismissal query to `uri` and subscribes to it.
    void subscribeNotification(std::string& uri);
    void unsubscribeNotification(const std::string& uri);
    void addElementUri(const std::string& uri);
    void removeElementUri(const std::string& uri);
    // A change of a watched element: a dismissed one is unwatched and deleted.
    void onData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);

    // The URIs of the open subscriptions, in the order they were opened.
    std::vector<std::string> elementUris();

    // The body of the creating request.
    static Poco::JSON::Object toJSON(const QlmBraxNotifications& record);

private:
    Qlm_Notification_Client();

    zorv::notifications::NotificationWatch mWatch;
};

} // namespace qlm::client
