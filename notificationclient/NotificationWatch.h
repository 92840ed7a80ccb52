#pragma once

// The part of a notification-manager client that every such client does the same way: the body
// of a new notification, and the watch that follows each created notification ("?$fields=
// dismissed") until the user dismisses it, then ends the watch and deletes the notification.
// The client makes the requests (its own REST and subscription clients) and writes its own log
// lines; the watch keeps which notifications are watched.
//
// A notification is kept under its own URI, the one its data messages carry; its watch is
// ended with the URI the watch was subscribed with, and a notification that was deleted is no
// longer kept, so nothing deletes it a second time.

#include "platform/brax/client/WsClientMessageCallback.h"
#include "platform/brax/util/ReadWriteLock.h"

#include <Poco/JSON/Object.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelp {
class WsClientMessage;
}

namespace zorv::notifications {

// What a notification shows, as the connection manager's notice gives it.
struct Notice {
    std::string name;
    bool dismissable = false;
    bool dismissed = false;
    int32_t iconRefID = 0;
    int32_t priority = 0;
    int32_t textIdHmi = 0;
    int32_t timestamp = 0;
    bool triggerAction = false;
};

// "?$fields=dismissed": the watch of a notification follows that attribute only.
extern const char* const kDismissedQuery;

// The body of a new notification: the ten keys of the notification manager. Headline and text
// stay empty: the manager shows the text of the HMI text id.
Poco::JSON::Object notificationBody(const Notice& notice);

// 200 or 201: the notification manager created the notification.
bool isCreated(int status);

// A data message of a watch: the notification's URI and whether it was dismissed.
struct Change {
    std::string uri;
    bool dismissed = false;
};

// Null when the message holds no data object. Throws a Poco exception when the data has no
// "uri" or a "dismissed" that is no boolean.
std::optional<Change> changeOf(const kelp::WsClientMessage& message);

class NotificationWatch {
public:
    // The client's subscription of a URI for the watch's data, and the end of it; each answers
    // whether the library took it.
    struct Subscriptions {
        std::function<bool(const std::string& uri)> subscribe;
        std::function<bool(const std::string& uri)> unsubscribe;
    };

    // A client's own subscriptions, its data going to its onData and the answers to its
    // onSuccess and onFail.
    template <typename Client>
    static Subscriptions subscriptionsOf(Client* client)
    {
        return {[client](const std::string& uri) {
                    return client->subscribe(uri, new kelp::WsClientMessageCallback<Client>(
                                                      client, &Client::onData, &Client::onSuccess, &Client::onFail));
                },
                [client](const std::string& uri) { return client->unsubscribe(uri); }};
    }

    enum class Watched { NoLocation, Subscribed, Refused };

    explicit NotificationWatch(Subscriptions subscriptions);

    // Watches the notification created at `location`; `location` becomes the watch's URI
    // (with the dismissal query). Kept only when the subscription was taken.
    Watched watch(std::string& location);
    // Ends the watch subscribed as `uri` (or the watch of the notification `uri`); kept no
    // longer when the library took it. False when it did not.
    bool unwatch(const std::string& uri);
    // The URI to end the watch of a dismissed notification with: the one it was subscribed
    // with, or else the message's own, or else the notification's with the dismissal query.
    std::string watchUriOf(const std::string& notificationUri, const std::string& messageUri) const;
    // The notification was deleted: it is kept no longer, watched or not.
    void forget(const std::string& uri);

    // Keeps a watch's URI once (with or without the dismissal query), in the order of keeping.
    void keep(const std::string& watchUri);
    // The watches' URIs, in the order they were kept.
    std::vector<std::string> watchUris() const;
    // Each kept notification's own URI with its watch's URI, in the order they were kept.
    std::vector<std::pair<std::string, std::string>> kept() const;

private:
    struct Entry {
        std::string notification;
        std::string watch;
    };

    Subscriptions mSubscriptions;
    // Guards mEntries: written when a watch is kept or forgotten, read for a watch's URI, on the
    // client's threads and the library's callback thread; never held across a subscription.
    mutable kelp::Util::TimedReadWriteLock mLock;
    std::vector<Entry> mEntries;
};

} // namespace zorv::notifications
