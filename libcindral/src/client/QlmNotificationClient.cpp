// The notification manager's client.
#include "libcindral/src/client/QlmNotificationClient.h"

#include "common/Settings.h"
#include "libcindral/src/client/ClientTags.h"
#include "libmesquite/src/KLog.h"
#include "platform/brax/client/WsClientMessage.h"
#include "platform/brax/client/WsClientMessageCallback.h"
#include "platform/brax/core/BraxException.h"

#include <cstdlib>
#include <exception>

namespace qlm::client {

const std::string Qlm_Notification_Client::S_NOTIFICATION_HOST = "::1";
const uint16_t Qlm_Notification_Client::S_NOTIFICATION_PORT = 49550;
const std::string Qlm_Notification_Client::NOTIFICATION_SERVICE_PATH = "/notificationmanager/notifications/";

const std::string Qlm_Notification_Client::KEY_NAME = "name";
const std::string Qlm_Notification_Client::KEY_DISMISSABLE = "dismissable";
const std::string Qlm_Notification_Client::KEY_DISMISSED = "dismissed";
const std::string Qlm_Notification_Client::KEY_HEADLINE = "headline";
const std::string Qlm_Notification_Client::KEY_ICONREFID = "iconRefID";
const std::string Qlm_Notification_Client::KEY_PRIORITY = "priority";
const std::string Qlm_Notification_Client::KEY_TEXT = "text";
const std::string Qlm_Notification_Client::KEY_TEXTIIDHMI = "textIdHmi";
const std::string Qlm_Notification_Client::KEY_TIMESTAMP = "timestamp";
const std::string Qlm_Notification_Client::KEY_TRIGGERACTION = "triggerAction";

const std::vector<std::pair<int, std::string>> Qlm_Notification_Client::m_pairsTextHmi = {
    {68, "Wi-Fi has been configured accoding to legal restrictions in this country. The maximum Wi-Fi Performance "
         "may not be achieved"},
    {69, "Wi-Fi has been configured to the legal values in this country. Maximum Wi-Fi performance now achievable "
         "again."},
    {70, "Due to local regulation, Wi-Fi has been deactivated."},
    {71, "Wi-Fi has been re-enabled"},
    {72, "Due to the Wi-Fi regulation in this country, Pon-Tilo may only be used via US."},
    {73, "Pon-Tilo Wireless is available again."},
    {74, "Due to the Wi-Fi regulation in this country, CarPlay may only be used via US."},
    {75, "CarPlay Wireless is available again."},
    {76, "Due to the Wi-Fi regulation in this country, Android Auto may only be used via US."},
    {77, "Android Auto Wireless is available again."},
};

namespace {

std::string endpointHost()
{
    return zorv::setting("CINDRAL_NOTIFICATION_HOST", Qlm_Notification_Client::S_NOTIFICATION_HOST.c_str());
}

uint16_t endpointPort()
{
    const std::string text = zorv::setting("CINDRAL_NOTIFICATION_PORT", "");
    char* end = nullptr;
    const unsigned long port = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || port == 0 || port > 65535) {
        return Qlm_Notification_Client::S_NOTIFICATION_PORT;
    }
    return static_cast<uint16_t>(port);
}

// A record's text field; the record may come without a terminator.
std::string fieldText(const char (&field)[20])
{
    return std::string(field, strnlen(field, sizeof(field)));
}

void logRecord(const QlmBraxNotifications& record)
{
    KLOG_INFO("[%s][%s] name:%s, headline:%s, textIdHmi:%d, Dismissable:%d, RefID:%d, Priority:%d, Dissmissed:%d, "
              "Time:%d, Trigger:%d\n",
              kTagClient, kTagNotification, fieldText(record.name).c_str(), fieldText(record.headline).c_str(),
              record.textIdHmi, record.dismissable, record.iconRefID, record.priority, record.dismissed,
              record.timestamp, record.triggerAction);
}

} // namespace

Qlm_Notification_Client& Qlm_Notification_Client::GetInstance()
{
    static Qlm_Notification_Client instance;
    return instance;
}

Qlm_Notification_Client::Qlm_Notification_Client()
    : mWatch(zorv::notifications::NotificationWatch::subscriptionsOf(this))
{
}

Qlm_Notification_Client::~Qlm_Notification_Client()
{
    // The subscription client's thread calls back into this object: it ends first.
    stopClients();
}

bool Qlm_Notification_Client::QlmNotification_Start()
{
    KLOG_INFO("[%s][%s] Start initializing qorvant notification client", kTagClient, kTagNotification);
    const std::string host = endpointHost();
    const uint16_t port = endpointPort();
    startQlmClient(host, port);
    return startWsClientInstance(port, host);
}

Poco::JSON::Object Qlm_Notification_Client::toJSON(const QlmBraxNotifications& record)
{
    zorv::notifications::Notice notice;
    notice.name = fieldText(record.name);
    notice.dismissable = record.dismissable != 0;
    notice.dismissed = record.dismissed != 0;
    notice.iconRefID = record.iconRefID;
    notice.priority = record.priority;
    notice.textIdHmi = record.textIdHmi;
    notice.timestamp = record.timestamp;
    notice.triggerAction = record.triggerAction != 0;
    return zorv::notifications::notificationBody(notice);
}

void Qlm_Notification_Client::hanldeJronUpdateWlanNoti(const QlmBraxNotifications& record)
{
    KLOG_INFO("[%s][%s] Handel Update Notification\n", kTagClient, kTagNotification);
    try {
        const Poco::JSON::Object object = toJSON(record);
        std::string location;
        const int status = sendPost(NOTIFICATION_SERVICE_PATH, object, location);
        KLOG_INFO("[%s][%s] json head : %s, text : %s", kTagClient, kTagNotification,
                  object.getValue<std::string>(KEY_HEADLINE).c_str(), object.getValue<std::string>(KEY_TEXT).c_str());
        logRecord(record);
        if (zorv::notifications::isCreated(status)) {
            KLOG_INFO("[%s][%s] Created Notification at location: %s", kTagClient, kTagNotification, location.c_str());
            subscribeNotification(location);
        } else {
            KLOG_WARN("[%s][%s] Create Notification failed - error %d", kTagClient, kTagNotification, status);
        }
    } catch (const kelp::BraxClientException& e) {
        KLOG_WARN("[%s][%s][BraxClientException] : %s\n", kTagClient, kTagNotification, e.what());
    } catch (const std::exception& e) {
        KLOG_WARN("[%s][%s][exception] : %s \n", kTagClient, kTagNotification, e.what());
    }
}

void Qlm_Notification_Client::subscribeNotification(std::string& uri)
{
    try {
        switch (mWatch.watch(uri)) {
        case zorv::notifications::NotificationWatch::Watched::NoLocation:
            break;
        case zorv::notifications::NotificationWatch::Watched::Subscribed:
            KLOG_VERBOSE("[%s][%s] Subscribed to %s\n", kTagClient, kTagNotification, uri.c_str());
            break;
        case zorv::notifications::NotificationWatch::Watched::Refused:
            KLOG_WARN("[%s][%s] Can not subscribe to %s\n", kTagClient, kTagNotification, uri.c_str());
            break;
        }
    } catch (const kelp::BraxClientException& e) {
        KLOG_VERBOSE("[%s][%s][BraxException] : %s\n", kTagClient, kTagNotification, e.what());
    } catch (const std::exception& e) {
        KLOG_VERBOSE("[%s][%s][Exception] : %s\n", kTagClient, kTagNotification, e.what());
    }
}

void Qlm_Notification_Client::unsubscribeNotification(const std::string& uri)
{
    if (uri.empty()) {
        return;
    }
    try {
        if (!mWatch.unwatch(uri)) {
            KLOG_WARN("[%s][%s][Error] Can not unsubscribe to %s\n", kTagClient, kTagNotification, uri.c_str());
            return;
        }
        KLOG_VERBOSE("[%s][%s] unSubscribed to %s\n", kTagClient, kTagNotification, uri.c_str());
    } catch (const kelp::BraxClientException& e) {
        KLOG_WARN("[%s][%s][BraxException] : %s\n", kTagClient, kTagNotification, e.what());
    } catch (const std::exception& e) {
        KLOG_WARN("[%s][%s][Exception] : %s\n", kTagClient, kTagNotification, e.what());
    }
}

void Qlm_Notification_Client::addElementUri(const std::string& uri)
{
    mWatch.keep(uri);
}

void Qlm_Notification_Client::removeElementUri(const std::string& uri)
{
    mWatch.forget(uri);
}

std::vector<std::string> Qlm_Notification_Client::elementUris()
{
    return mWatch.watchUris();
}

void Qlm_Notification_Client::onData(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    KLOG_VERBOSE("[%s][%s] Received data from %s\n", kTagClient, kTagNotification, message.getURI().c_str());
    try {
        const std::optional<zorv::notifications::Change> change = zorv::notifications::changeOf(message);
        if (!change) {
            KLOG_WARN("[%s][%s] no data object from %s\n", kTagClient, kTagNotification, message.getURI().c_str());
            return;
        }
        if (!change->dismissed) {
            return;
        }
        const std::string& uri = change->uri;
        unsubscribeNotification(mWatch.watchUriOf(uri, message.getURI()));
        const int status = sendDelete(uri);
        mWatch.forget(uri);
        if (status == 200) {
            KLOG(plumex::kTraceInfo, "[%s][%s] Delete %s successful\n", kTagClient, kTagNotification, uri.c_str());
        } else {
            KLOG_WARN("[%s][%s] Can not delete %s\n", kTagClient, kTagNotification, uri.c_str());
        }
    } catch (const std::exception& e) {
        // Raised by a data message without "uri", with a "dismissed" that is no boolean, or by a
        // missing REST client; the message is dropped.
        KLOG_WARN("[%s][%s][Exception] : %s\n", kTagClient, kTagNotification, e.what());
    }
}

} // namespace qlm::client
