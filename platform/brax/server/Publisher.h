#pragma once

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Object.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <map>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kelp {
class BraxElement;
class WsResource;
class WsSubscription;
} // namespace kelp

namespace kelp::detail {

class WsSession;

// The subscriptions of one server and the thread that delivers to them. Every publication is
// a job in one queue, run in order on the publishing thread; periodic subscriptions are
// delivered there too when they are due. Deliveries only queue messages on the subscribers'
// connections, so a subscriber that reads nothing delays no other. Subscriptions are kept by
// connection and URI and by resource, so that neither a subscription nor a publication looks at
// the subscriptions of others.
class Publisher {
public:
    Publisher();
    ~Publisher();
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    void start();
    // Ends the thread; queued jobs are dropped and later ones are not taken.
    void stop();

    // Adds the subscription, replacing one of the same session and URI, and queues its first
    // delivery unless `initialData` is false. A subscription of a connection that is closing
    // is not added.
    void add(const std::shared_ptr<WsSubscription>& subscription, bool initialData);
    // Removes the subscription of the session and URI; false when there is none. No message
    // of the subscription is sent after the call.
    bool remove(const WsSession* session, const std::string& uri);
    void removeSession(const WsSession* session);
    // How many subscriptions the session holds besides the one of `uri`.
    std::size_t othersOf(const WsSession* session, const std::string& uri);
    // Drops everything that names the resource, waiting for a delivery to it that is running.
    void forgetResource(const WsResource* resource);

    bool hasElementSubscribers(const WsResource* resource, const std::string& id);
    void queueElement(WsResource* resource, const std::string& id, Poco::JSON::Object::Ptr snapshot);
    void queueList(WsResource* resource);
    // Writes the list of each list subscription of the resource now, as `select` gives it, and
    // queues their delivery.
    void queueListSnapshot(WsResource* resource,
                           const std::function<std::vector<BraxElement*>(const WsSubscription&)>& select);
    void queueRemoved(WsResource* resource, const std::string& id, bool periodic);
    // Runs the task on the publishing thread, in order with the publications.
    void queueTask(std::function<void()> task);

private:
    enum class JobKind { Element, List, ListSnapshot, Initial, Removed, Task };
    struct Job {
        JobKind kind;
        WsResource* resource;
        std::string id;
        Poco::JSON::Object::Ptr snapshot;
        std::shared_ptr<WsSubscription> subscription;
        bool periodic = false;
        std::function<void()> task{};
        // ListSnapshot: each subscription with the list written for it when it was queued.
        std::vector<std::pair<std::shared_ptr<WsSubscription>, Poco::Dynamic::Var>> lists{};
    };
    using Order = std::uint64_t;  // of the adding, which publications keep
    struct Entry {
        std::shared_ptr<WsSubscription> subscription;
        std::chrono::steady_clock::time_point nextDue;
        std::size_t bytes;  // what it holds, with its places in the indexes
    };
    // The subscriptions of one connection by URI, and the memory they hold together, which
    // counts against the server's buffers as the connection's own.
    struct OfSession {
        std::map<std::string, Order> byUri;
        std::size_t bytes = 0;
    };

    void run();
    void queue(Job job);
    void execute(const Job& job);
    void deliverElement(WsSubscription& subscription, const Poco::JSON::Object::Ptr& snapshot);
    void deliverCurrent(WsSubscription& subscription, bool sendEmpty);
    // Copies of the matching subscriptions, taken under the lock.
    std::vector<std::shared_ptr<WsSubscription>> select(const WsResource* resource, const std::string* id,
                                                        bool periodic);
    Entry* nextPeriodic();
    // The caller holds mMutex for these.
    void insertLocked(const std::shared_ptr<WsSubscription>& subscription);
    // Closes and drops the subscription; its copy is returned.
    std::shared_ptr<WsSubscription> eraseLocked(Order order);

    // Guards the jobs, the subscriptions and their indexes, the running and stopping state:
    // taken by the loop and the request threads as they subscribe, publish and close, and by
    // the publisher's thread, which waits on mChanged and never holds it across a delivery.
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<Job> mJobs;
    std::map<Order, Entry> mEntries;
    std::unordered_map<const WsSession*, OfSession> mBySession;
    std::unordered_map<const WsResource*, std::set<Order>> mByResource;
    std::set<Order> mPeriodic;
    Order mNextOrder = 1;
    const WsResource* mBusyWith = nullptr;
    bool mRunning = false;
    bool mStopping = false;
    std::thread mThread;
};

} // namespace kelp::detail
