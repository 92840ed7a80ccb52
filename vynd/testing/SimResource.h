#pragma once

// A resource of a simulated head-unit service: elements that are free JSON objects, created by
// POST, read by GET (an element's read answers {"data": [element]}, the form the head unit's
// services give), changed by PUT (the change is published to the element's and the list's
// subscribers) and removed by DELETE. Every request and subscription is written to the request
// log. A DELETE of an element with a field selection ("?$fields=activeRoute") removes only those
// attributes and publishes the element. A service with rules of its own overrides `create` or `createAt`; a test that needs an odd answer sets
// an interceptor.

#include "vynd/testing/RequestLog.h"

#include "platform/brax/core/BraxElement.h"
#include "platform/brax/server/WsResource.h"

#include <Poco/JSON/Object.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelp {
class BraxRequest;
class BraxResponse;
} // namespace kelp

namespace vyn::testing {

class SimElement : public kelp::BraxElement {
public:
    SimElement(kelp::BraxObject* parent, const std::string& name);

    // The attributes; the caller holds the resource's lock.
    Poco::JSON::Object& attributes() { return mAttributes; }
    const Poco::JSON::Object& attributes() const { return mAttributes; }

    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // Merges the body's members into the attributes ("name" renames the element).
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

private:
    Poco::JSON::Object mAttributes;
};

class SimResource : public kelp::WsResource {
public:
    // Answers a request itself when it returns true: (method, element id or "", request, response).
    using Interceptor = std::function<bool(const std::string&, const std::string&, kelp::BraxRequest&,
                                           kelp::BraxResponse&)>;

    SimResource(const std::string& name, RequestLog& log);
    ~SimResource() override;

    // The simulation's own writers. `id` empty: a new UUID.
    SimElement* add(const std::string& name, const Poco::JSON::Object& attributes, const std::string& id = "");
    // Sets one attribute and publishes the element; false when there is no such element.
    bool update(const std::string& id, const std::string& key, const Poco::Dynamic::Var& value);
    bool remove(const std::string& id);
    // Id of the first element of that name, or "".
    std::string findByName(const std::string& name) const;
    // The element's attributes with its base keys, or null.
    Poco::JSON::Object::Ptr snapshot(const std::string& id) const;
    void setInterceptor(Interceptor interceptor);

    void addElement(kelp::BraxElement* element) override;
    kelp::BraxElement* getElement(const std::string& id) const override;

    void onReadElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onCreateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onDeleteElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onPublishElement(kelp::WsSubscription* subscription) override;
    void onPublishList(kelp::WsSubscription* subscription, bool sendEmpty) override;
    // Subscriptions and their ends are written to the log too ("SUBSCRIBE <uri>", "UNSUBSCRIBE
    // <uri>", with "connection ended" when the subscriber's connection ended).
    void doSubscribeResource(kelp::WsSubscription& subscription) override;
    void doSubscribeElement(const std::string& id, kelp::WsSubscription& subscription) override;
    void onUnsubscribed(const kelp::WsSubscription& subscription, bool connectionEnded) override;

protected:
    // POST on the resource: by default a new element named by the body's "name" (or the
    // resource's name), answered 201 with its location.
    virtual void create(const Poco::JSON::Object& body, kelp::BraxResponse& response);
    // POST on an element (an action on it): recorded only, answered 201 with the element.
    virtual void createAt(const std::string& id, const Poco::JSON::Object& body, kelp::BraxResponse& response);

    // The caller holds the lock.
    SimElement* findLocked(const std::string& id) const;
    std::string findByNameLocked(const std::string& name) const;
    SimElement* addLocked(const std::string& name, const Poco::JSON::Object& attributes, const std::string& id);
    void removeLocked(const std::string& id);

    mutable std::recursive_mutex mMutex;

private:
    bool intercepted(const std::string& method, const std::string& id, kelp::BraxRequest& request,
                     kelp::BraxResponse& response);
    std::vector<SimElement*> matching(const kelp::BraxQueryOption& option) const;

    RequestLog& mLog;
    Interceptor mInterceptor;
    std::map<std::string, std::unique_ptr<SimElement>> mElements;
    std::vector<std::string> mOrder;  // ids in the order of creation: lists keep it
};

} // namespace vyn::testing
