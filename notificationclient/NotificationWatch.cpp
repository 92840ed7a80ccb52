// The watches of the notifications a client created, until they are dismissed or deleted.
#include "notificationclient/NotificationWatch.h"

#include "platform/brax/client/WsClientMessage.h"

#include <algorithm>

namespace zorv::notifications {

const char* const kDismissedQuery = "?$fields=dismissed";

namespace {

// The notification's own URI of a watch's URI.
std::string notificationOf(const std::string& uri)
{
    // The size test comes first because the subtraction would wrap round for a shorter URI.
    // "/n/5?$fields=dismissed" gives "/n/5", while "/n/5" comes back unchanged, so callers may
    // pass either form.
    const std::string query = kDismissedQuery;
    if (uri.size() >= query.size() && uri.compare(uri.size() - query.size(), query.size(), query) == 0) {
        return uri.substr(0, uri.size() - query.size());
    }
    return uri;
}

} // namespace

Poco::JSON::Object notificationBody(const Notice& notice)
{
    Poco::JSON::Object body;
    body.set("name", notice.name);
    body.set("dismissable", notice.dismissable);
    body.set("dismissed", notice.dismissed);
    body.set("headline", std::string());
    body.set("iconRefID", notice.iconRefID);
    body.set("priority", notice.priority);
    body.set("textIdHmi", notice.textIdHmi);
    body.set("text", std::string());
    body.set("timestamp", notice.timestamp);
    body.set("triggerAction", notice.triggerAction);
    return body;
}

bool isCreated(int status)
{
    return status == 200 || status == 201;
}

std::optional<Change> changeOf(const kelp::WsClientMessage& message)
{
    const Poco::JSON::Object::Ptr body = message.getBody();
    // A missing body and a missing data object both end as a null pointer, so one check covers
    // both.
    const Poco::JSON::Object::Ptr data =
        body.isNull() ? Poco::JSON::Object::Ptr() : body->getObject(kelp::WsClientMessage::FIELD_DATA);
    if (data.isNull()) {
        return std::nullopt;
    }
    Change change;
    change.uri = data->getValue<std::string>("uri");
    // A message without the attribute counts as not dismissed; has() keeps the conversion from
    // running on an absent value.
    change.dismissed = data->has("dismissed") && data->get("dismissed").convert<bool>();
    return change;
}

NotificationWatch::NotificationWatch(Subscriptions subscriptions)
    : mSubscriptions(std::move(subscriptions)), mLock(kelp::Util::TimedReadWriteLock::DEFAULT_TIME_MILLIS)
{
}

NotificationWatch::Watched NotificationWatch::watch(std::string& location)
{
    if (location.empty()) {
        return Watched::NoLocation;
    }
    // The caller's string is changed before the outcome is known, so after a refusal it also holds
    // the watch's URI. Only an empty location is left as it was.
    location += kDismissedQuery;
    if (!mSubscriptions.subscribe(location)) {
        return Watched::Refused;
    }
    // Kept only after the subscription was taken. Should data arrive before this line has run,
    // watchUriOf finds no entry and falls back to the message's URI.
    keep(location);
    return Watched::Subscribed;
}

bool NotificationWatch::unwatch(const std::string& uri)
{
    // The entry is dropped only after the library agreed, so a refused watch stays listed and can
    // be ended later.
    if (!mSubscriptions.unsubscribe(uri)) {
        return false;
    }
    forget(uri);
    return true;
}

std::string NotificationWatch::watchUriOf(const std::string& notificationUri, const std::string& messageUri) const
{
    {
        // The inner block releases the lock before the fallback is built; the found URI is copied
        // while the lock is still held.
        kelp::Util::ScopedReadLock guard(mLock);
        for (const Entry& entry : mEntries) {
            if (entry.notification == notificationUri) {
                return entry.watch;
            }
        }
    }
    return messageUri.empty() ? notificationUri + kDismissedQuery : messageUri;
}

void NotificationWatch::forget(const std::string& uri)
{
    const std::string notification = notificationOf(uri);
    kelp::Util::ScopedWriteLock guard(mLock);
    const auto found = std::find_if(mEntries.begin(), mEntries.end(),
                                    [&](const Entry& entry) { return entry.notification == notification; });
    // An unknown notification is simply ignored. Erasing one entry is enough, because keep() never
    // stores a second one for the same notification.
    if (found != mEntries.end()) {
        mEntries.erase(found);
    }
}

void NotificationWatch::keep(const std::string& watchUri)
{
    const std::string notification = notificationOf(watchUri);
    kelp::Util::ScopedWriteLock guard(mLock);
    // The search and the insertion share one write lock, so two threads cannot both add the same
    // notification. The first watch URI stays when another form is kept later.
    const bool known = std::any_of(mEntries.begin(), mEntries.end(),
                                   [&](const Entry& entry) { return entry.notification == notification; });
    if (!known) {
        mEntries.push_back({notification, watchUri});
    }
}

std::vector<std::string> NotificationWatch::watchUris() const
{
    // Returns copies, so a caller can go through them and call unwatch(), which takes the write
    // lock, without holding this one.
    kelp::Util::ScopedReadLock guard(mLock);
    std::vector<std::string> uris;
    for (const Entry& entry : mEntries) {
        uris.push_back(entry.watch);
    }
    return uris;
}

std::vector<std::pair<std::string, std::string>> NotificationWatch::kept() const
{
    kelp::Util::ScopedReadLock guard(mLock);
    std::vector<std::pair<std::string, std::string>> entries;
    for (const Entry& entry : mEntries) {
        entries.emplace_back(entry.notification, entry.watch);
    }
    return entries;
}

} // namespace zorv::notifications
