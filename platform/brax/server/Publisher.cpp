/*
 * Other threads put jobs in the queue, and run() takes them one at a time, lets go of mMutex and
 * passes them to execute(), which picks subscribers with select() and calls the resource's
 * publishing hooks or sends data prepared earlier. Each subscription lives in mEntries under a
 * rising order number; the session, resource and periodic indexes hold only that number, so
 * insertLocked() and eraseLocked() must change them together. mBusyWith names the resource being
 * delivered to while the lock is open, and forgetResource() waits on it. Resource hooks run with
 * mMutex free, since they may call back into this class. Jobs may be queued before start(), but
 * stop() is final.
 */
#include "platform/brax/server/Publisher.h"

#include "platform/brax/core/HeldBytes.h"
#include "platform/brax/core/Json.h"
#include "platform/brax/core/Log.h"
#include "platform/brax/server/DeliveryRound.h"
#include "platform/brax/server/WsResource.h"
#include "platform/brax/server/WsSession.h"
#include "platform/brax/server/WsSubscription.h"

#include <algorithm>

namespace kelp::detail {

namespace {

constexpr int kRemovedCode = 404;
const char* const kRemovedText = "element removed";

} // namespace

Publisher::Publisher() = default;

Publisher::~Publisher()
{
    // The thread's lambda holds `this`, and destroying a std::thread that is still joinable ends
    // the process, so the thread must be joined first.
    stop();
}

void Publisher::start()
{
    std::lock_guard<std::mutex> guard(mMutex);
    // A second call changes nothing, and since mStopping is never cleared a stopped publisher
    // cannot be started again.
    if (mRunning || mStopping) {
        return;
    }
    mRunning = true;
    mThread = std::thread([this] { run(); });
}

void Publisher::stop()
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // Set under the lock so that run() cannot test the flag, miss the notification and then go
        // to sleep for good.
        mStopping = true;
        mJobs.clear();
    }
    mChanged.notify_all();
    // Not joinable when the thread was never started or was joined before, so the destructor may
    // call this after an explicit stop(). A job already running is finished first.
    if (mThread.joinable()) {
        mThread.join();
    }
}

void Publisher::add(const std::shared_ptr<WsSubscription>& subscription, bool initialData)
{
    // byUri holds one order per URI. Inserting over an old one would leave its entry in mEntries
    // and mByResource, still delivered to but no longer found by URI.
    remove(subscription->session(), subscription->getURI());
    bool added = false;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // Checked under the lock that removeSession takes after the connection was marked
        // closing, so that no subscription outlives its connection.
        added = subscription->sessionOpen();
        if (added) {
            insertLocked(subscription);
        }
    }
    if (!added) {
        // The resource was told of the subscription before its connection ended: it hears of
        // the end as of the connection's other subscriptions (outside the lock: the hook may
        // publish).
        if (WsResource* resource = subscription->getResource()) {
            resource->onUnsubscribed(*subscription, true);
        }
        return;
    }
    if (initialData) {
        // The job carries the subscription itself, so the first delivery goes to this subscriber
        // alone and not through select().
        queue({JobKind::Initial, subscription->getResource(), subscription->getElementId(), nullptr, subscription});
    } else {
        mChanged.notify_all();  // a new periodic subscription may be due first
    }
}

bool Publisher::remove(const WsSession* session, const std::string& uri)
{
    std::shared_ptr<WsSubscription> removed;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        const auto of = mBySession.find(session);
        if (of == mBySession.end()) {
            return false;
        }
        const auto found = of->second.byUri.find(uri);
        if (found == of->second.byUri.end()) {
            return false;
        }
        // This pointer keeps the subscription alive for the hook below, after its entry is gone.
        removed = eraseLocked(found->second);
    }
    // Outside the lock: the resource's hook may publish.
    if (WsResource* resource = removed->getResource()) {
        resource->onUnsubscribed(*removed, false);
    }
    return true;
}

std::size_t Publisher::othersOf(const WsSession* session, const std::string& uri)
{
    std::lock_guard<std::mutex> guard(mMutex);
    const auto of = mBySession.find(session);
    if (of == mBySession.end()) {
        return 0;
    }
    // count() is 0 or 1: of three URIs, the result is 2 when `uri` is among them and 3 when it is
    // not.
    return of->second.byUri.size() - of->second.byUri.count(uri);
}

void Publisher::removeSession(const WsSession* session)
{
    std::vector<std::shared_ptr<WsSubscription>> removed;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        const auto of = mBySession.find(session);
        if (of != mBySession.end()) {
            // The orders are copied first because eraseLocked() takes URIs out of this map, and
            // drops the session's whole record with the last one, which would break a loop over
            // it.
            std::vector<Order> orders;
            for (const auto& [uri, order] : of->second.byUri) {
                orders.push_back(order);
            }
            for (const Order order : orders) {
                removed.push_back(eraseLocked(order));
            }
        }
    }
    for (const auto& subscription : removed) {
        if (WsResource* resource = subscription->getResource()) {
            resource->onUnsubscribed(*subscription, true);
        }
    }
}

// The resource's onUnsubscribed() is not called here. Must not be called from a delivery to the
// same resource: the publishing thread would wait for itself.
void Publisher::forgetResource(const WsResource* resource)
{
    std::unique_lock<std::mutex> lock(mMutex);
    const auto of = mByResource.find(resource);
    if (of != mByResource.end()) {
        // Copied for the same reason as in removeSession(): eraseLocked() shrinks this set and
        // finally removes it.
        const std::vector<Order> orders(of->second.begin(), of->second.end());
        for (const Order order : orders) {
            eraseLocked(order);
        }
    }
    mJobs.erase(std::remove_if(mJobs.begin(), mJobs.end(), [&](const Job& job) { return job.resource == resource; }),
                mJobs.end());
    // A job being run has already left mJobs, so erasing there does not reach it. The wait opens
    // the lock, which run() needs to clear mBusyWith.
    mChanged.wait(lock, [&] { return mBusyWith != resource; });
}

void Publisher::insertLocked(const std::shared_ptr<WsSubscription>& subscription)
{
    const Order order = mNextOrder++;
    const auto now = std::chrono::steady_clock::now();
    // The subscription, its entry and its places in the indexes (its URI once more in those of
    // its connection).
    const std::size_t bytes = subscription->heldBytes() + treeNodeBytes<decltype(mEntries)::value_type>() +
                              treeNodeBytes<std::pair<const std::string, Order>>() +
                              heldByString(subscription->getURI()) + 2 * treeNodeBytes<Order>();
    // A periodic subscription first falls due one whole interval after it is added; with interval
    // 0 the time is not used, as the order stays out of mPeriodic. The byte count is stored so
    // that eraseLocked() subtracts exactly what was added here.
    mEntries.emplace(order, Entry{subscription, now + std::chrono::milliseconds(subscription->getInterval()), bytes});
    auto& ofSession = mBySession[subscription->session()];
    ofSession.byUri[subscription->getURI()] = order;
    ofSession.bytes += bytes;
    mByResource[subscription->getResource()].insert(order);
    if (subscription->getInterval() > 0) {
        mPeriodic.insert(order);
    }
    if (const auto session = subscription->sessionPointer()) {
        session->countSubscriptions(ofSession.byUri.size(), ofSession.bytes);
    }
}

// The order must be in mEntries, as the result of the lookup is used unchecked.
std::shared_ptr<WsSubscription> Publisher::eraseLocked(Order order)
{
    const auto found = mEntries.find(order);
    std::shared_ptr<WsSubscription> subscription = found->second.subscription;
    const std::size_t bytes = found->second.bytes;
    // A delivery round may still hold a copy of this pointer from select(), so leaving the indexes
    // would not by itself end its deliveries.
    subscription->close();
    mEntries.erase(found);
    mPeriodic.erase(order);
    const auto ofResource = mByResource.find(subscription->getResource());
    if (ofResource != mByResource.end()) {
        ofResource->second.erase(order);
        // Empty records are dropped, so that no key stays behind for a resource that is gone and
        // might share its address with a later one.
        if (ofResource->second.empty()) {
            mByResource.erase(ofResource);
        }
    }
    const auto ofSession = mBySession.find(subscription->session());
    if (ofSession != mBySession.end()) {
        ofSession->second.byUri.erase(subscription->getURI());
        ofSession->second.bytes -= bytes;
        if (const auto session = subscription->sessionPointer()) {
            // Reported before an empty record is erased, so that removing the last subscription
            // still tells the session of its count of 0.
            session->countSubscriptions(ofSession->second.byUri.size(), ofSession->second.bytes);
        }
        if (ofSession->second.byUri.empty()) {
            mBySession.erase(ofSession);
        }
    }
    return subscription;
}

bool Publisher::hasElementSubscribers(const WsResource* resource, const std::string& id)
{
    std::lock_guard<std::mutex> guard(mMutex);
    const auto of = mByResource.find(resource);
    if (of == mByResource.end()) {
        return false;
    }
    return std::any_of(of->second.begin(), of->second.end(), [&](Order order) {
        const WsSubscription& subscription = *mEntries.at(order).subscription;
        // Periodic subscriptions do not count: they are delivered by their own time, not by
        // element jobs.
        return subscription.getElementId() == id && subscription.getInterval() == 0;
    });
}

void Publisher::queueElement(WsResource* resource, const std::string& id, Poco::JSON::Object::Ptr snapshot)
{
    queue({JobKind::Element, resource, id, std::move(snapshot), nullptr});
}

void Publisher::queueList(WsResource* resource)
{
    queue({JobKind::List, resource, "", nullptr, nullptr});
}

void Publisher::queueListSnapshot(WsResource* resource,
                                  const std::function<std::vector<BraxElement*>(const WsSubscription&)>& choose)
{
    Job job{JobKind::ListSnapshot, resource, "", nullptr, nullptr};
    // select() returns copies and frees the lock, so `choose` runs without it, on the calling
    // thread. The lists become JSON here, so the queued job needs none of the element pointers,
    // and each subscription gets its own because query options and depth may differ.
    for (const auto& subscription : select(resource, nullptr, false)) {
        job.lists.emplace_back(subscription, Poco::Dynamic::Var(listToJSON(choose(*subscription),
                                                                           subscription->getQueryOption(),
                                                                           subscription->getDepth())));
    }
    queue(std::move(job));
}

void Publisher::queueRemoved(WsResource* resource, const std::string& id, bool periodic)
{
    queue({JobKind::Removed, resource, id, nullptr, nullptr, periodic});
}

void Publisher::queueTask(std::function<void()> task)
{
    queue({JobKind::Task, nullptr, "", nullptr, nullptr, false, std::move(task)});
}

void Publisher::queue(Job job)
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mStopping) {
            return;
        }
        mJobs.push_back(std::move(job));
    }
    // forgetResource() waits on the same condition, so waking a single waiter could wake it
    // instead of the publishing thread.
    mChanged.notify_all();
}

void Publisher::run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    while (!mStopping) {
        if (!mJobs.empty()) {
            const Job job = std::move(mJobs.front());
            mJobs.pop_front();
            mBusyWith = job.resource;
            lock.unlock();
            execute(job);
            lock.lock();
            mBusyWith = nullptr;
            mChanged.notify_all();
            // Back to the queue first: periodic deliveries get their turn only when no job is
            // waiting.
            continue;
        }
        Entry* periodic = nextPeriodic();
        const auto now = std::chrono::steady_clock::now();
        if (periodic != nullptr && periodic->nextDue <= now) {
            const std::shared_ptr<WsSubscription> subscription = periodic->subscription;
            // Set before the lock opens, because the entry may be erased during the delivery. It
            // counts from now, not from the missed time: with an interval of 5000, a delivery due
            // at 10.0 s but made at 10.3 s is next due at 15.3 s, and lost turns are not made up.
            periodic->nextDue = now + std::chrono::milliseconds(subscription->getInterval());
            mBusyWith = subscription->getResource();
            lock.unlock();
            deliverCurrent(*subscription, true);
            lock.lock();
            mBusyWith = nullptr;
            mChanged.notify_all();
            continue;
        }
        if (periodic != nullptr) {
            // Copied because wait_until() takes its time by reference and opens the lock, during
            // which the entry may be erased.
            const auto due = periodic->nextDue;
            mChanged.wait_until(lock, due);
        } else {
            mChanged.wait(lock);
        }
    }
}

void Publisher::execute(const Job& job)
{
    switch (job.kind) {
    case JobKind::Element: {
        const DeliveryRound round;
        for (const auto& subscription : select(job.resource, &job.id, false)) {
            deliverElement(*subscription, job.snapshot);
        }
        break;
    }
    case JobKind::List: {
        const DeliveryRound round;
        for (const auto& subscription : select(job.resource, nullptr, false)) {
            deliverCurrent(*subscription, true);
        }
        break;
    }
    case JobKind::ListSnapshot:
        for (const auto& [subscription, list] : job.lists) {
            subscription->sendData(list);
        }
        break;
    case JobKind::Initial:
        // The one delivery that passes false for sendEmpty, which the resource's list hook
        // receives.
        deliverCurrent(*job.subscription, false);
        break;
    case JobKind::Task:
        // An exception leaving the thread's function would end the process, so a std::exception
        // from a task is logged and the queue goes on.
        try {
            job.task();
        } catch (const std::exception& e) {
            BRAX_LOG(plumex::kTraceWarning, "WebSocket message failed: %s", e.what());
        }
        break;
    case JobKind::Removed:
        for (const auto& subscription : select(job.resource, &job.id, job.periodic)) {
            // Sent before remove(), which closes the subscription. The loop runs over select()'s
            // copy, so removing does not disturb it.
            subscription->sendError(kRemovedCode, kRemovedText);
            remove(subscription->session(), subscription->getURI());
        }
        break;
    }
}

void Publisher::deliverElement(WsSubscription& subscription, const Poco::JSON::Object::Ptr& snapshot)
{
    const unsigned long before = subscription.deliveries();
    deliverCurrent(subscription, true);
    // The snapshot is the fallback when the hook sent nothing: if the counter was 7 and is still
    // 7, the snapshot's selected fields go out; if it is 8, they do not. A null snapshot sends
    // nothing.
    if (subscription.deliveries() == before && !snapshot.isNull()) {
        subscription.sendData(selectFields(*snapshot, subscription.getQueryOption()));
    }
}

void Publisher::deliverCurrent(WsSubscription& subscription, bool sendEmpty)
{
    WsResource* resource = subscription.getResource();
    // A failure is kept to one subscriber, so the rest of the round goes on. After a hook that
    // threw before sending, deliverElement() still finds the counter unchanged and can use its
    // snapshot.
    try {
        if (subscription.isElementSubscription()) {
            resource->onPublishElement(&subscription);
        } else {
            resource->onPublishList(&subscription, sendEmpty);
        }
    } catch (const std::exception& e) {
        BRAX_LOG(plumex::kTraceWarning, "publication to %s failed: %s", subscription.getURI().c_str(), e.what());
    } catch (...) {
        BRAX_LOG(plumex::kTraceWarning, "publication to %s failed", subscription.getURI().c_str());
    }
}

// A null `id` asks for the list subscriptions, otherwise for those of that element. `periodic`
// must match exactly: true leaves out interval 0, false leaves out the rest. The result is in
// order of adding.
std::vector<std::shared_ptr<WsSubscription>> Publisher::select(const WsResource* resource, const std::string* id,
                                                               bool periodic)
{
    std::lock_guard<std::mutex> guard(mMutex);
    std::vector<std::shared_ptr<WsSubscription>> selected;
    const auto of = mByResource.find(resource);
    if (of == mByResource.end()) {
        return selected;
    }
    for (const Order order : of->second) {
        const std::shared_ptr<WsSubscription>& subscription = mEntries.at(order).subscription;
        const bool sameTarget = id != nullptr ? subscription->getElementId() == *id
                                              : !subscription->isElementSubscription();
        if (sameTarget && (subscription->getInterval() > 0) == periodic) {
            selected.push_back(subscription);
        }
    }
    return selected;
}

// The caller holds mMutex, and the pointer is good only until the lock opens. Looks through all
// periodic orders; of two due at the same time the one added first wins. Null when there are none.
Publisher::Entry* Publisher::nextPeriodic()
{
    Entry* next = nullptr;
    for (const Order order : mPeriodic) {
        Entry& entry = mEntries.at(order);
        if (next == nullptr || entry.nextDue < next->nextDue) {
            next = &entry;
        }
    }
    return next;
}

} // namespace kelp::detail
