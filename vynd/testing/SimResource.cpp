// A simulated service's resource: free JSON elements, created, read, changed and published.

#include "vynd/testing/SimResource.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "platform/brax/server/WsSubscription.h"

#include <Poco/JSON/Stringifier.h>

#include <algorithm>
#include <sstream>

namespace vyn::testing {

namespace {

// Keeps a set of free JSON elements and serves them to REST requests, to WebSocket subscribers and
// to the simulation's own writers. A request is logged first, then offered to the interceptor, and
// only then handled under mMutex. mElements owns the elements by id and mOrder holds the ids in
// order of creation, so the two must change together. Methods ending in Locked expect mMutex to be
// held; it is recursive, so a publish callback that locks it again on the same thread does not
// block.
std::string bodyText(const Poco::JSON::Object::Ptr& body)
{
    if (body.isNull()) {
        return "";
    }
    std::ostringstream text;
    Poco::JSON::Stringifier::condense(body, text);
    return text.str();
}

// Attributes under these keys pass toJSON whatever the field selection: with only "mode" selected,
// a stored "uri" is still written.
bool isBaseKey(const std::string& key)
{
    return key == kelp::BraxObject::KEY_URI || key == kelp::BraxObject::KEY_ID || key == kelp::BraxObject::KEY_NAME;
}

} // namespace

SimElement::SimElement(kelp::BraxObject* parent, const std::string& name) : kelp::BraxElement(parent)
{
    setName(name);
}

void SimElement::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const
{
    // The base class writes first, so that an attribute under the same key replaces its value.
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    for (const auto& member : mAttributes) {
        // A base key among the attributes stands in for the element's own (the registry's "uri"
        // is where the service is reached).
        if (isBaseKey(member.first) || option.includeField(member.first)) {
            object.set(member.first, member.second);
        }
    }
}

// Merges only: keys the body does not name keep their values, and a null body changes nothing. An
// "id" is skipped because the resource finds the element under the id it was added with. So
// {"name": "b", "id": "7", "mode": 1} renames the element to b, keeps its id and sets mode to 1.
kelp::BraxElement* SimElement::fromJSON(const Poco::JSON::Object* body)
{
    if (body == nullptr) {
        return this;
    }
    for (const auto& member : *body) {
        if (member.first == kelp::BraxObject::KEY_NAME) {
            setName(member.second.convert<std::string>());
        } else if (member.first != kelp::BraxObject::KEY_ID) {
            mAttributes.set(member.first, member.second);
        }
    }
    return this;
}

SimResource::SimResource(const std::string& name, RequestLog& log) : kelp::WsResource(name), mLog(log) {}

SimResource::~SimResource() = default;

// The resource keeps ownership of the returned element; the pointer is good until the element is
// removed.
SimElement* SimResource::add(const std::string& name, const Poco::JSON::Object& attributes, const std::string& id)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    return addLocked(name, attributes, id);
}

bool SimResource::update(const std::string& id, const std::string& key, const Poco::Dynamic::Var& value)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    SimElement* element = findLocked(id);
    if (element == nullptr) {
        return false;
    }
    element->attributes().set(key, value);
    publishElement(element);
    publishList();
    return true;
}

// An unknown id returns before removeLocked, so nothing is published for it.
bool SimResource::remove(const std::string& id)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    if (findLocked(id) == nullptr) {
        return false;
    }
    removeLocked(id);
    return true;
}

std::string SimResource::findByName(const std::string& name) const
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    return findByNameLocked(name);
}

// The attributes are written without a field filter into a new object while the lock is held, so a
// later update of a key does not alter the one returned.
Poco::JSON::Object::Ptr SimResource::snapshot(const std::string& id) const
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    const SimElement* element = findLocked(id);
    if (element == nullptr) {
        return nullptr;
    }
    Poco::JSON::Object::Ptr object = new Poco::JSON::Object();
    element->toJSON(*object, kelp::BraxQueryOption::NO_FILTER, kelp::BraxElement::DEFAULT_DEPTH);
    return object;
}

void SimResource::setInterceptor(Interceptor interceptor)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    mInterceptor = std::move(interceptor);
}

void SimResource::addElement(kelp::BraxElement* element)
{
    auto* simElement = dynamic_cast<SimElement*>(element);
    if (simElement == nullptr) {
        return;
    }
    // Ownership passes to the map here. The key is the id the element has at this moment, so the
    // id must be final before this call.
    mElements[simElement->getId()].reset(simElement);
    mOrder.push_back(simElement->getId());
    publishList();
}

kelp::BraxElement* SimResource::getElement(const std::string& id) const
{
    return findLocked(id);
}

void SimResource::onReadElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    // Logged before the interceptor runs, so requests it answers appear in the log as well.
    mLog.add("GET", request.getURI(), "");
    if (intercepted("GET", id, request, response)) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    SimElement* element = findLocked(id);
    if (element == nullptr) {
        throw kelp::BraxNotFoundException();
    }
    // The vector of one selects the list form of the answer; a PUT passes the bare element
    // instead.
    response.sendOk(std::vector<SimElement*>{element}, nullptr);
}

void SimResource::onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    mLog.add("GET", request.getURI(), "");
    if (intercepted("GET", "", request, response)) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    response.sendOk(matching(request.getQueryOption()), nullptr);
}

void SimResource::onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    const Poco::JSON::Object::Ptr body = request.getBodyAsJSON();
    mLog.add("POST", request.getURI(), bodyText(body));
    if (intercepted("POST", "", request, response)) {
        return;
    }
    // A request without a JSON body becomes an empty object, so overrides of create need no null
    // check.
    create(body.isNull() ? Poco::JSON::Object() : *body, response);
}

void SimResource::onCreateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    const Poco::JSON::Object::Ptr body = request.getBodyAsJSON();
    mLog.add("POST", request.getURI(), bodyText(body));
    if (intercepted("POST", id, request, response)) {
        return;
    }
    createAt(id, body.isNull() ? Poco::JSON::Object() : *body, response);
}

void SimResource::onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    const Poco::JSON::Object::Ptr body = request.getBodyAsJSON();
    mLog.add("PUT", request.getURI(), bodyText(body));
    if (intercepted("PUT", id, request, response)) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    SimElement* element = findLocked(id);
    if (element == nullptr) {
        throw kelp::BraxNotFoundException();
    }
    // Without a body this is a null pointer, which fromJSON takes as no change; the element is
    // still answered and published.
    element->fromJSON(body.get());
    response.sendOk(element);
    publishElement(element);
    publishList();
}

void SimResource::onDeleteElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    mLog.add("DELETE", request.getURI(), "");
    if (intercepted("DELETE", id, request, response)) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    SimElement* element = findLocked(id);
    if (element == nullptr) {
        throw kelp::BraxNotFoundException();
    }
    // The field selection decides between two operations: with none the whole element goes, while
    // "?$fields=activeRoute" drops that attribute and leaves the element, its id and its place in
    // the list.
    const std::vector<std::string>& fields = request.getQueryOption().getFields();
    if (fields.empty()) {
        removeLocked(id);
        response.sendOk();
        return;
    }
    for (const std::string& field : fields) {
        element->attributes().remove(field);
    }
    response.sendOk(element);
    publishElement(element);
    publishList();
}

void SimResource::onPublishElement(kelp::WsSubscription* subscription)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    const SimElement* element = findLocked(subscription->getElementId());
    // A subscription to an element that does not exist, or no longer does, is sent nothing.
    if (element != nullptr) {
        subscription->sendElement(element);
    }
}

void SimResource::onPublishList(kelp::WsSubscription* subscription, bool sendEmpty)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    const std::vector<SimElement*> list = matching(subscription->getQueryOption());
    // An empty match is sent only if the caller asks for it.
    if (sendEmpty || !list.empty()) {
        subscription->sendList(list);
    }
}

void SimResource::doSubscribeResource(kelp::WsSubscription& subscription)
{
    mLog.add("SUBSCRIBE", subscription.getURI(), "");
}

void SimResource::doSubscribeElement(const std::string&, kelp::WsSubscription& subscription)
{
    mLog.add("SUBSCRIBE", subscription.getURI(), "");
}

void SimResource::onUnsubscribed(const kelp::WsSubscription& subscription, bool connectionEnded)
{
    // The reason takes the body's place in the log line. An ordinary unsubscription passes an
    // empty text, so its line ends with the URI.
    mLog.add("UNSUBSCRIBE", subscription.getURI(), connectionEnded ? "connection ended" : "");
}

void SimResource::create(const Poco::JSON::Object& body, kelp::BraxResponse& response)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    const std::string name =
        body.has(kelp::BraxObject::KEY_NAME) ? body.get(kelp::BraxObject::KEY_NAME).convert<std::string>() : getName();
    // The empty id keeps the one the new element already has. The body's other members are merged
    // in the next step.
    SimElement* element = addLocked(name, Poco::JSON::Object(), "");
    element->fromJSON(&body);
    response.sendCreated(element);
}

void SimResource::createAt(const std::string& id, const Poco::JSON::Object&, kelp::BraxResponse& response)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    const SimElement* element = findLocked(id);
    if (element == nullptr) {
        throw kelp::BraxNotFoundException();
    }
    response.sendCreated(element);
}

// The pointer belongs to mElements and may be used only while the lock is held, since a removal on
// another thread deletes the element.
SimElement* SimResource::findLocked(const std::string& id) const
{
    const auto found = mElements.find(id);
    return found == mElements.end() ? nullptr : found->second.get();
}

std::string SimResource::findByNameLocked(const std::string& name) const
{
    // Walks in order of creation, so the oldest of several elements with one name wins. The lookup
    // with at() throws if mOrder holds an id that mElements lacks.
    for (const std::string& id : mOrder) {
        if (mElements.at(id)->getName() == name) {
            return id;
        }
    }
    return "";
}

// The order matters: the id is set before addElement, which uses it as the map key, and the name
// is set again after the merge, so that `name` wins over a "name" among the attributes.
SimElement* SimResource::addLocked(const std::string& name, const Poco::JSON::Object& attributes,
                                   const std::string& id)
{
    auto* element = new SimElement(this, name);
    if (!id.empty()) {
        element->setUUID(id);
    }
    element->fromJSON(&attributes);
    element->setName(name);
    addElement(element);
    return element;
}

void SimResource::removeLocked(const std::string& id)
{
    // The element's subscribers are told while it still exists; the list is published after the
    // erase, so it no longer contains it.
    publishPeriodicSubscribingElementRemoved(id);
    publishOnChangeSubscribingElementRemoved(id);
    mElements.erase(id);
    mOrder.erase(std::remove(mOrder.begin(), mOrder.end(), id), mOrder.end());
    publishList();
}

bool SimResource::intercepted(const std::string& method, const std::string& id, kelp::BraxRequest& request,
                              kelp::BraxResponse& response)
{
    Interceptor interceptor;
    {
        // Only the copy is made under the lock. The interceptor then runs without it, so one that
        // waits does not hold up other requests, and one that replaces itself does not destroy the
        // function being run. With none set the result is false and the normal handling follows.
        std::lock_guard<std::recursive_mutex> guard(mMutex);
        interceptor = mInterceptor;
    }
    return interceptor && interceptor(method, id, request, response);
}

// An element must pass both the option's match and its text search. The result holds raw pointers,
// so callers keep the lock until they have sent the list.
std::vector<SimElement*> SimResource::matching(const kelp::BraxQueryOption& option) const
{
    std::vector<SimElement*> list;
    for (const std::string& id : mOrder) {
        SimElement* element = mElements.at(id).get();
        if (element->match(option) && element->textSearch(option)) {
            list.push_back(element);
        }
    }
    return list;
}

} // namespace vyn::testing
