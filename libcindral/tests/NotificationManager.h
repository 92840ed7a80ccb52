/*
 * Stands in for the notification manager in tests, holding in memory what a client creates and
 * deletes over a real server connection. NotificationManager starts the server and points the
 * client's settings at it; NotificationResource then handles the requests. A creating request has
 * its body recorded and is answered as answerWith last chose, a deleting one removes the
 * notification and records its id. Tests read the results through methods that return copies taken
 * under the mutex the request handlers also hold. Dismissing a notification publishes its new
 * state to subscribers.
 */
#pragma once

// A notification manager for the tests: the service "notificationmanager" with its resource
// "notifications" on a free loopback port. It keeps what each creating request carried and
// lets a test dismiss a notification as the user would.

#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "platform/brax/server/BraxServer.h"
#include "platform/brax/server/WsResource.h"
#include "platform/brax/server/WsService.h"
#include "platform/brax/server/WsSubscription.h"
#include "testsupport/ScopedSetting.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cindral_test {

class Notification : public kelp::BraxElement {
public:
    explicit Notification(kelp::BraxObject* parent, Poco::JSON::Object::Ptr posted)
        : kelp::BraxElement(parent), posted(std::move(posted))
    {
        setName("Notification");
    }

    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override
    {
        kelp::BraxObject::toJSON(object, option, depth);
        // The flag is added only when the query option includes it, so a request that selects
        // other fields gets an object without it.
        if (option.includeField("dismissed")) {
            object.set("dismissed", dismissed);
        }
    }

    Poco::JSON::Object::Ptr posted;
    bool dismissed = false;
};

class NotificationResource : public kelp::WsResource {
public:
    enum class Answer { Created, OkWithoutLocation, BadRequest };

    NotificationResource() : kelp::WsResource("notifications") {}

    // The map owns its notifications through raw pointers. Those deleted by request were erased
    // from it at that moment, so only the remaining ones are freed here.
    ~NotificationResource() override
    {
        for (auto& entry : mNotifications) {
            delete entry.second;
        }
    }

    // Applies to each creating request handled from now on, until the next call; notifications
    // that already exist are not affected.
    void answerWith(Answer answer)
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mAnswer = answer;
    }

    // The bodies of the creating requests, in arrival order.
    std::vector<Poco::JSON::Object::Ptr> posted() const
    {
        std::lock_guard<std::mutex> guard(mMutex);
        return mPosted;
    }

    // Lists the notifications that still exist, in the string order of the map's keys rather than
    // in order of arrival: an id "10" would come before "9".
    std::vector<std::string> ids() const
    {
        std::lock_guard<std::mutex> guard(mMutex);
        std::vector<std::string> ids;
        for (const auto& entry : mNotifications) {
            ids.push_back(entry.first);
        }
        return ids;
    }

    std::vector<std::string> deleted() const
    {
        std::lock_guard<std::mutex> guard(mMutex);
        return mDeleted;
    }

    // What the user does on the screen.
    void setDismissed(const std::string& id, bool dismissed)
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // An id that is not in the map makes at() throw std::out_of_range, so a test with a wrong
        // id fails here and publishes nothing.
        Notification* notification = mNotifications.at(id);
        notification->dismissed = dismissed;
        publishElement(notification);
    }

    // Takes no lock, because onCreateElement calls it with mMutex held and std::mutex must not be
    // locked twice by one thread. The element must be a Notification, as the cast does not check
    // it.
    void addElement(kelp::BraxElement* element) override
    {
        mNotifications[element->getId()] = static_cast<Notification*>(element);
    }

    kelp::BraxElement* getElement(const std::string& id) const override
    {
        const auto found = mNotifications.find(id);
        return found == mNotifications.end() ? nullptr : found->second;
    }

    void onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response) override
    {
        std::lock_guard<std::mutex> guard(mMutex);
        const Poco::JSON::Object::Ptr body = request.getBodyAsJSON();
        // Recorded before the answer is chosen, so a refused request counts too: after one Created
        // and one BadRequest, posted() holds two bodies and ids() one id.
        mPosted.push_back(body);
        if (mAnswer == Answer::BadRequest) {
            response.sendError(400, "refused");
            return;
        }
        auto* notification = new Notification(this, body);
        addElement(notification);
        // Both answers leave a stored notification behind; they differ only in the response the
        // client has to cope with.
        if (mAnswer == Answer::Created) {
            response.sendCreated(notification);
        } else {
            response.sendOk(notification);
        }
    }

    void onDeleteElement(const std::string& id, kelp::BraxRequest&, kelp::BraxResponse& response) override
    {
        std::lock_guard<std::mutex> guard(mMutex);
        const auto found = mNotifications.find(id);
        if (found == mNotifications.end()) {
            // Leaves mDeleted as it was, so deleting the same id twice records it once.
            throw kelp::BraxNotFoundException();
        }
        // Subscribers are told while the element still exists; after the next two lines neither
        // the object nor its map entry is there.
        publishOnChangeSubscribingElementRemoved(id);
        delete found->second;
        mNotifications.erase(found);
        mDeleted.push_back(id);
        response.sendOk();
    }

    void onPublishElement(kelp::WsSubscription* subscription) override
    {
        std::lock_guard<std::mutex> guard(mMutex);
        const auto found = mNotifications.find(subscription->getElementId());
        // A subscription to an id that is not in the map is sent nothing.
        if (found != mNotifications.end()) {
            subscription->sendElement(found->second);
        }
    }

    void onPublishList(kelp::WsSubscription*, bool) override {}

private:
    mutable std::mutex mMutex;
    Answer mAnswer = Answer::Created;
    std::map<std::string, Notification*> mNotifications;
    std::vector<Poco::JSON::Object::Ptr> mPosted;
    std::vector<std::string> mDeleted;
};

// The server, and the client's endpoint settings pointing at it.
class NotificationManager {
public:
    NotificationManager() : service("notificationmanager"), server("notification_manager", 0)
    {
        const char* argv[] = {"cindral_tests"};
        server.init(1, argv);
        service.addResource(&resource);
        server.addService(service);
        // Port 0 lets the system pick a free port, so the port can be read for the client's
        // settings only after the start.
        server.start();
        pointClientAt(mEndpoint, server.getHost(), server.getPort());
    }

    // Stops the server before any member is destroyed. Members then go in reverse order of
    // declaration, so the server and the service are gone before the resource they use.
    ~NotificationManager() { server.stop(true); }

    // The client's settings name the endpoint while `settings` lives, and are put back after it.
    static void pointClientAt(zorv::test::ScopedSettings& settings, const std::string& host, unsigned short port)
    {
        settings.set("CINDRAL_NOTIFICATION_HOST", host);
        settings.set("CINDRAL_NOTIFICATION_PORT", std::to_string(port));
    }

    NotificationResource resource;
    kelp::WsService service;
    kelp::BraxServer server;

private:
    // The client is pointed at this manager while it lives, and no longer.
    zorv::test::ScopedSettings mEndpoint;
};

} // namespace cindral_test
