#pragma once

#include "vynd/testing/RequestLog.h"
#include "vynd/testing/SimResource.h"

#include "platform/brax/server/BraxServer.h"
#include "platform/brax/server/WsService.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <set>
#include <string>

namespace dravo::test {

// A connection resource whose answers to subscriptions a test can hold back.
class WithholdingResource : public vyn::testing::SimResource {
public:
    using SimResource::SimResource;

    // Subscriptions of this URI get no answer until release().
    void withhold(const std::string& uri);
    // Answers every subscription held back, and every later one at once.
    void release();
    // Number of subscriptions held back now.
    std::size_t held() const;

    void doSubscribeElement(const std::string& id, kelp::WsSubscription& subscription) override;

private:
    mutable std::mutex mHoldMutex;
    std::condition_variable mReleased;
    std::set<std::string> mWithheld;
    std::size_t mHeld = 0;
};

// The head unit's audio management ("/audiomanagement") played on loopback: the HiCar service's
// ten connections and five sources as elements with their identifiers (connections "stopped",
// sources without an audio status), every request and subscription in the request log, statuses
// pushed on demand, and answers refused or withheld on demand. BRAX_SERVICE_MAP with
// serviceMapEntry() points the service name at it.
class AudioManagementDouble {
public:
    // `echo` receives every request line as it comes (a program's standard output), or nothing.
    explicit AudioManagementDouble(std::ostream* echo = nullptr);
    ~AudioManagementDouble();
    AudioManagementDouble(const AudioManagementDouble&) = delete;
    AudioManagementDouble& operator=(const AudioManagementDouble&) = delete;

    // "audiomanagement=<host>:<port>", an entry of BRAX_SERVICE_MAP.
    std::string serviceMapEntry() const;
    const std::string& host() const { return mHost; }
    unsigned short port() const;

    // Pushes a status to the subscribers of the connection or source.
    void setConnectionStatus(const std::string& connectionUuid, const std::string& status);
    void setSourceStatus(const std::string& sourceUuid, const std::string& audioStatus);
    // The status with which the two collections answer a GET (200 until set).
    void setPathStatus(int status) { mPathStatus = status; }
    // The status with which a POST is answered (200 until set).
    void setPostStatus(int status) { mPostStatus = status; }
    // A posted connection status becomes the connection's status at once, as the audio
    // management does when it grants a request.
    void setFollowPosts(bool follow) { mFollowPosts = follow; }
    // Withholds the answers to subscriptions of a connection URI ("...?$fields=status") until
    // releaseSubscriptions().
    void withholdSubscription(const std::string& uri) { mConnections.withhold(uri); }
    void releaseSubscriptions() { mConnections.release(); }
    std::size_t heldSubscriptions() const { return mConnections.held(); }

    // One line per request: "GET <uri>", "POST <uri> <body>", "SUBSCRIBE <uri>".
    vyn::testing::RequestLog log;

private:
    void intercept(vyn::testing::SimResource& resource);

    WithholdingResource mConnections{"connections", log};
    vyn::testing::SimResource mSources{"sources", log};
    kelp::WsService mService{"audiomanagement"};
    kelp::BraxServer mServer{"audiomanagement", 0};
    std::string mHost;
    std::atomic<int> mPathStatus{200};
    std::atomic<int> mPostStatus{200};
    std::atomic<bool> mFollowPosts{false};
};

} // namespace dravo::test
