#pragma once

// Follows a head-unit service that goes away and comes back. The service's connection carries
// every subscription of a client, and each ends with it (failed with 503): told so, the follower
// looks for the service every pause, on a worker of its own, until the client's `announce`
// succeeds: it reads again what the client holds of the service (a restarted service gives its
// elements new URIs), registers again what the service no longer lists and subscribes anew.
// The client's requests that have to wait for the service (a request retried once the service
// answers) run on the same worker, in order: a running wait makes way for them and goes on
// after them.

#include "platform/brax/client/WsClientMessage.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace vyn::client {

class OrderedWorker;

class ServiceReturn {
public:
    // The pause between the looks for a service that is away.
    static constexpr std::chrono::milliseconds kPause{1000};

    // `tag` names the client in the log ("[VYN][Client][<tag>]"), `service` the service;
    // `announce` is true once the service answered and the client announced itself anew.
    ServiceReturn(std::string tag, std::string service, std::function<bool()> announce,
                  std::chrono::milliseconds pause);
    ~ServiceReturn();
    ServiceReturn(const ServiceReturn&) = delete;
    ServiceReturn& operator=(const ServiceReturn&) = delete;

    // A subscription's failure: one that ended with the service's connection (503) tells that the
    // service went away (true); any other is the client's to handle (false).
    bool lostWith(const kelp::WsClientMessage& failure);
    // The service went away: the wait for its return starts, unless one runs.
    void lost();
    // Announces at once, on the caller's thread; a service that does not answer is waited for.
    bool announceNow();
    // Runs `work` on the worker after what was posted before it, ahead of the rest of a wait.
    void post(const std::string& what, std::function<void()> work);
    // Ends the wait and the worker: work not begun is dropped, the piece that runs is waited
    // for. The client calls it first in its destructor, before it ends its connections.
    void stop();

private:
    void postWait();
    void await();

    const std::string mTag;
    const std::string mService;
    const std::function<bool()> mAnnounce;
    const std::chrono::milliseconds mPause;

    // Guards the state below, with mWake: the subscription threads tell of the loss, the
    // callers post their work, the worker waits.
    std::mutex mMutex;
    std::condition_variable mWake;
    // The service went away since it was last announced to; the wait is posted; pieces of work
    // posted behind it; stop() was called.
    bool mLost = false;
    bool mWaitPosted = false;
    int mWorkWaiting = 0;
    bool mStopping = false;
    // mWorkerMutex guards the pointer only: stop() takes the worker away before it ends it.
    std::mutex mWorkerMutex;
    std::unique_ptr<OrderedWorker> mWorker;
};

} // namespace vyn::client
