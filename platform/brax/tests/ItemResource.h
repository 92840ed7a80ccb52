/*
 * Keeps a map of items by id behind one timed read/write lock, and answers REST requests and
 * subscriptions from it. Hooks that read or publish take the lock shared; those that change the
 * map or an item take it exclusively and call the publish methods before letting go. The helpers
 * that look up, collect, add or remove take no lock and rely on their caller's. Switches, counters
 * and records beside the map let a test hold or refuse subscriptions and see which hooks ran and
 * on which threads.
 */
#pragma once

// A small resource of "items", built the way the system's resources use the library: a map of
// elements under the resource's timed lock, hooks that answer or throw, publication after
// changes.

#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"
#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "platform/brax/server/WsResource.h"
#include "platform/brax/server/WsService.h"
#include "platform/brax/server/WsSubscription.h"
#include "platform/brax/util/ReadWriteLock.h"
#include "platform/brax/util/StringUtil.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace brax_test {

// Has no lock of its own: once an item is in the resource's map, the resource's lock guards its
// fields.
class Item : public kelp::BraxElement {
public:
    explicit Item(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

    std::string color;
    int size = 0;
    // Written by toJSON but not read by fromJSON, so a request body cannot change it.
    kelp::BraxElementRef partner;

    // Base, color and size must all agree. The size is compared as text.
    bool match(const kelp::BraxQueryOption& option) const override
    {
        return kelp::BraxObject::match(option) && option.match("color", color) &&
               option.match("size", kelp::Util::StringUtil::toString(size));
    }

    bool textSearch(const kelp::BraxQueryOption& option) const override
    {
        return kelp::BraxObject::textSearch(option) || option.textSearch(color);
    }

    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override
    {
        kelp::BraxObject::toJSON(object, option, depth);
        // Below depth 0 only the base's part is written. Depth 0 still writes color and size, and
        // hands -1 on to the partner's reference.
        if (depth < 0) {
            return;
        }
        if (option.includeField("color")) {
            object.set("color", color);
        }
        if (option.includeField("size")) {
            object.set("size", size);
        }
        if (option.includeField("partner")) {
            // Filled apart first, so that a reference that writes nothing leaves no empty
            // "partner" object. NO_FILTER: the caller's choice of fields applies to this item, not
            // to its partner.
            Poco::JSON::Object::Ptr referenced = new Poco::JSON::Object();
            partner.refToJSON(*referenced, kelp::BraxQueryOption::NO_FILTER, depth - 1);
            if (referenced->size() > 0) {
                object.set("partner", referenced);
            }
        }
    }

    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override
    {
        if (body == nullptr) {
            return this;
        }
        // Refused before anything is changed, so the item keeps its old state.
        if (body->has(kelp::BraxObject::KEY_NAME)) {
            throw kelp::BraxBadRequestException();
        }
        kelp::BraxElement::fromJSON(body);
        // A key that is absent leaves its field as it was. The type is checked because getValue
        // would turn a number into text: 5 would become the color "5".
        if (body->has("color")) {
            if (!body->get("color").isString()) {
                throw kelp::BraxBadRequestException("color must be a text");
            }
            color = body->getValue<std::string>("color");
        }
        if (body->has("size")) {
            size = body->getValue<int>("size");
        }
        return this;
    }
};

class ItemResource : public kelp::WsResource {
public:
    explicit ItemResource(long lockMillis = kelp::Util::TimedReadWriteLock::DEFAULT_TIME_MILLIS)
        : kelp::WsResource("items"), lock(lockMillis)
    {
    }

    // The map owns its items. No lock is taken here, so no hook may still be running.
    ~ItemResource() override
    {
        for (auto& entry : items) {
            delete entry.second;
        }
    }

    // The test's own writers, as the system's event threads would change a resource.
    Item* create(const std::string& name, const std::string& color, int size = 0)
    {
        // Filled before the lock is taken, as no other thread can see the item yet. The returned
        // pointer is valid until the item is removed.
        auto* item = new Item(this);
        item->setName(name);
        item->color = color;
        item->size = size;
        kelp::Util::ScopedWriteLock guard(lock);
        addElement(item);
        return item;
    }

    void recolor(const std::string& id, const std::string& color)
    {
        kelp::Util::ScopedWriteLock guard(lock);
        Item* item = find(id);
        item->color = color;
        publishElement(item);
    }

    // Changes an element and removes it at once, as a session end does.
    void recolorAndRemove(const std::string& id, const std::string& color)
    {
        kelp::Util::ScopedWriteLock guard(lock);
        recolorAndRemoveLocked(id, color);
    }

    // The caller holds the write lock. Change and removal share it, so a publishing thread that
    // gets the read lock afterwards no longer finds the item and sends nothing for it.
    void recolorAndRemoveLocked(const std::string& id, const std::string& color)
    {
        Item* item = find(id);
        item->color = color;
        publishElement(item);
        removeLocked(id);
    }

    // Publishes the list as it is and removes an element at once, as a command that is answered
    // and dropped does.
    void publishListNowAndRemove(const std::string& id)
    {
        kelp::Util::ScopedWriteLock guard(lock);
        // collect takes no lock itself; the write lock above covers it.
        publishListNow([this](const kelp::WsSubscription& subscription) {
            const std::vector<Item*> list = collect(subscription.getQueryOption());
            return std::vector<kelp::BraxElement*>(list.begin(), list.end());
        });
        removeLocked(id);
    }

    // The caller holds the write lock. Element subscribers are told while the item still exists;
    // the list is published after the erase, so that it no longer contains the item.
    void removeLocked(const std::string& id)
    {
        publishPeriodicSubscribingElementRemoved(id);
        publishOnChangeSubscribingElementRemoved(id);
        delete items[id];
        items.erase(id);
        publishList();
    }

    // The caller holds the write lock, and the element must be an Item, as the cast is unchecked.
    // The map owns it from here on.
    void addElement(kelp::BraxElement* element) override
    {
        if (element == nullptr) {
            return;
        }
        items[element->getId()] = static_cast<Item*>(element);
        publishList();
    }

    kelp::BraxElement* getElement(const std::string& id) const override
    {
        const auto found = items.find(id);
        return found == items.end() ? nullptr : found->second;
    }

    void onReadElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override
    {
        // Counted before the lock is asked for, so a call that waits for it or throws counts too.
        ++hookCalls;
        kelp::Util::ScopedReadLock guard(lock);
        const Item* item = find(id);
        // An item that exists but fails the filter is a bad request; an unknown id has already
        // thrown not found in find.
        if (!item->match(request.getQueryOption()) || !item->textSearch(request.getQueryOption())) {
            throw kelp::BraxBadRequestException("Query option non match");
        }
        response.sendOk(item);
    }

    void onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override
    {
        ++hookCalls;
        kelp::Util::ScopedReadLock guard(lock);
        response.sendOk(collect(request.getQueryOption()), nullptr);
    }

    void onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response) override
    {
        ++hookCalls;
        auto* item = new Item(this);
        // fromJSON refuses a name in the body, so each created item gets this one.
        item->setName("Item");
        try {
            item->fromJSON(request.getBodyAsJSON().get());
        } catch (...) {
            // Not in the map yet, so nothing else would delete it.
            delete item;
            throw;
        }
        kelp::Util::ScopedWriteLock guard(lock);
        addElement(item);
        response.sendCreated(item);
    }

    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override
    {
        ++hookCalls;
        kelp::Util::ScopedWriteLock guard(lock);
        Item* item = find(id);
        item->fromJSON(request.getBodyAsJSON().get());
        response.sendOk(item);
        publishElement(item);
    }

    void onDeleteElement(const std::string& id, kelp::BraxRequest&, kelp::BraxResponse& response) override
    {
        ++hookCalls;
        kelp::Util::ScopedWriteLock guard(lock);
        // Called only for its exception: an unknown id must end here, before removeLocked
        // announces a removal.
        find(id);
        removeLocked(id);
        response.sendOk();
    }

    void onPublishElement(kelp::WsSubscription* subscription) override
    {
        notePublishThread();
        kelp::Util::ScopedReadLock guard(lock);
        // The item may have gone since the publication was asked for; then nothing is sent.
        const auto found = items.find(subscription->getElementId());
        if (found != items.end()) {
            subscription->sendElement(found->second);
        }
    }

    void onPublishList(kelp::WsSubscription* subscription, bool sendEmpty) override
    {
        notePublishThread();
        kelp::Util::ScopedReadLock guard(lock);
        const std::vector<Item*> list = collect(subscription->getQueryOption());
        // With sendEmpty false, a subscription whose filter matches no item gets no message.
        if (sendEmpty || !list.empty()) {
            subscription->sendList(list);
        }
    }

    void doSubscribeResource(kelp::WsSubscription& subscription) override
    {
        if (refuseListSubscriptions) {
            throw kelp::WsException(subscription.getURI(), 403, "403:HTTP_FORBIDDEN");
        }
        // This local lock hides the member of the same name. The resource's lock is not taken
        // here, so a held subscription does not block readers or writers.
        std::unique_lock<std::mutex> lock(subscriptionsMutex);
        if (holdListSubscriptions) {
            // Counted and notified before waiting, so that a test can wait until the subscription
            // has arrived here. Releasing does not lower the count.
            ++heldSubscriptions;
            subscriptionsChanged.notify_all();
            subscriptionsChanged.wait(lock, [this] { return !holdListSubscriptions; });
        }
    }

    void onUnsubscribed(const kelp::WsSubscription& subscription, bool connectionEnded) override
    {
        std::lock_guard<std::mutex> guard(subscriptionsMutex);
        (connectionEnded ? endedWithConnection : unsubscribed).push_back(subscription.getURI());
        subscriptionsChanged.notify_all();
    }

    // List subscriptions wait in their hook from now until released.
    void holdSubscriptions()
    {
        std::lock_guard<std::mutex> guard(subscriptionsMutex);
        holdListSubscriptions = true;
    }
    void releaseSubscriptions()
    {
        std::lock_guard<std::mutex> guard(subscriptionsMutex);
        holdListSubscriptions = false;
        subscriptionsChanged.notify_all();
    }
    // Waits until the condition on the subscription records holds (or 10 s pass).
    template <typename Condition>
    bool waitForSubscriptions(Condition condition)
    {
        // The condition runs with the mutex held: it may read the records directly, but must not
        // call holdSubscriptions or releaseSubscriptions, which take the same mutex.
        std::unique_lock<std::mutex> lock(subscriptionsMutex);
        return subscriptionsChanged.wait_for(lock, std::chrono::seconds(10), [&] { return condition(); });
    }

    // Guards the subscription records below; taken by the publishing thread in the hooks and by
    // the test.
    std::mutex subscriptionsMutex;
    // Serves held hooks and waiting tests alike, hence notify_all: waking just one could pick a
    // waiter whose condition is still false.
    std::condition_variable subscriptionsChanged;
    bool holdListSubscriptions = false;
    int heldSubscriptions = 0;
    std::vector<std::string> unsubscribed;         // URIs unsubscribed by their subscriber
    std::vector<std::string> endedWithConnection;  // URIs whose connection ended

    std::set<std::thread::id> publishThreads() const
    {
        std::lock_guard<std::mutex> guard(threadsMutex);
        return threads;
    }

    kelp::Util::TimedReadWriteLock lock;
    std::map<std::string, Item*> items;
    std::atomic<int> hookCalls{0};
    std::atomic<bool> refuseListSubscriptions{false};

private:
    Item* find(const std::string& id) const
    {
        const auto found = items.find(id);
        if (found == items.end()) {
            throw kelp::BraxNotFoundException();
        }
        return found->second;
    }

    // The caller holds the lock, and the pointers are good only as long as it does.
    std::vector<Item*> collect(const kelp::BraxQueryOption& option) const
    {
        std::vector<Item*> list;
        for (const auto& entry : items) {
            if (entry.second->match(option) && entry.second->textSearch(option)) {
                list.push_back(entry.second);
            }
        }
        // Other sort values leave the map's order, by id as text. The stable sort keeps that order
        // among equal names: ids 1 "Bed", 2 "Lamp", 3 "Lamp" come out as 2, 3, 1.
        if (option.getSort() == "-name") {
            std::stable_sort(list.begin(), list.end(),
                             [](const Item* a, const Item* b) { return a->getName() > b->getName(); });
        }
        return list;
    }

    void notePublishThread()
    {
        std::lock_guard<std::mutex> guard(threadsMutex);
        threads.insert(std::this_thread::get_id());
    }

    // Mutable so that the const publishThreads can lock it.
    mutable std::mutex threadsMutex;
    std::set<std::thread::id> threads;
};

} // namespace brax_test
