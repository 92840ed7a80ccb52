/*
 * Serves two collections, connections and sources, from memory and lets a test steer the answers.
 * The constructor fills them, hooks an interceptor into each and only then starts the server. The
 * interceptor answers each POST, and a collection GET when a failure status is set; other requests
 * go on to SimResource. Status changes, whether pushed by a test or taken from a post, go through
 * update(). Test and server threads share the settings as atomics and the withheld URIs under a
 * mutex.
 */
#include "dravo/tests/audio/AudioManagementDouble.h"

#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "platform/brax/server/WsSubscription.h"

#include <Poco/JSON/Object.h>

namespace dravo::test {
namespace {

struct Row {
    const char* uuid;
    const char* name;
};

const Row kConnections[] = {
    {"646fda12-f747-5a7c-afc1-d917b9710105", "hicarMedia"},
    {"646fda12-f747-5a7c-afc1-d917b9710106", "hicarCall"},
    {"646fda12-f747-5a7c-afc1-d917b9710107", "hicarRing"},
    {"646fda12-f747-5a7c-afc1-d917b9710108", "hicarTransient"},
    {"646fda12-f747-5a7c-afc1-d917b9710109", "hicarMusicTransient"},
    {"646fda12-f747-5a7c-afc1-d917b971010a", "hicarNaviAnnouncement"},
    {"646fda12-f747-5a7c-afc1-d917b971010b", "hicarSpeechMic"},
    {"646fda12-f747-5a7c-afc1-d917b971010c", "hicarPhoneMic"},
    {"646fda12-f747-5a7c-afc1-d917b9710002", "userMute"},
    {"646fda12-f747-5a7c-afc1-d917b971006f", "hangUp"},
};

// Some names, such as hicarMedia, are in both tables, so an element is told apart by its
// identifier and collection, not by its name.
const Row kSources[] = {
    {"07944a49-863c-52db-8c01-0995e3b50096", "hicarMedia"},
    {"07944a49-863c-52db-8c01-0995e3b50097", "hicarMusicTransient"},
    {"07944a49-863c-52db-8c01-0995e3b50005", "hicarCall"},
    {"07944a49-863c-52db-8c01-0995e3b50002", "hicarSpeech"},
    {"07944a49-863c-52db-8c01-0995e3b50003", "hicarPhone"},
};

} // namespace

// Affects only subscriptions that arrive later, and the URI must match exactly, query included.
void WithholdingResource::withhold(const std::string& uri)
{
    std::lock_guard<std::mutex> lock(mHoldMutex);
    mWithheld.insert(uri);
}

void WithholdingResource::release()
{
    {
        std::lock_guard<std::mutex> lock(mHoldMutex);
        mWithheld.clear();
    }
    // Subscriptions of different URIs may be waiting, so all of them are woken.
    mReleased.notify_all();
}

std::size_t WithholdingResource::held() const
{
    std::lock_guard<std::mutex> lock(mHoldMutex);
    return mHeld;
}

void WithholdingResource::doSubscribeElement(const std::string& id, kelp::WsSubscription& subscription)
{
    // Runs before the mutex is taken, so the base class has done its part even for a subscription
    // that is then held.
    SimResource::doSubscribeElement(id, subscription);
    // The server answers a subscription when this hook returns.
    std::unique_lock<std::mutex> lock(mHoldMutex);
    if (mWithheld.count(subscription.getURI()) == 0) {
        return;
    }
    ++mHeld;
    // The wait gives up the mutex while it sleeps, so withhold(), release() and held() keep
    // working. If the URI is withheld again before this thread wakes, it goes on waiting.
    mReleased.wait(lock, [&] { return mWithheld.count(subscription.getURI()) == 0; });
    --mHeld;
}

AudioManagementDouble::AudioManagementDouble(std::ostream* echo) : log(echo)
{
    for (const Row& row : kConnections) {
        Poco::JSON::Object attributes;
        attributes.set("status", "stopped");
        mConnections.add(row.name, attributes, row.uuid);
    }
    for (const Row& row : kSources) {
        Poco::JSON::Object attributes;
        attributes.set("audioStatus", "");
        mSources.add(row.name, attributes, row.uuid);
    }
    intercept(mConnections);
    intercept(mSources);
    const char* argv[] = {"audiomanagement-double"};
    mServer.init(1, argv);
    mService.addResource(&mConnections);
    mService.addResource(&mSources);
    mServer.addService(mService);
    mServer.start();
    mHost = mServer.getHost();
}

AudioManagementDouble::~AudioManagementDouble()
{
    // Must come before the stop: a subscription still held would never return to the server.
    mConnections.release();
    mServer.stop(true);
}

// The handler returns true when it has answered the request itself and false to leave it to the
// resource.
void AudioManagementDouble::intercept(vyn::testing::SimResource& resource)
{
    resource.setInterceptor([this, &resource](const std::string& method, const std::string& id, kelp::BraxRequest& request,
                                              kelp::BraxResponse& response) {
        // An empty id means the collection itself; single elements are still served.
        if (method == "GET" && id.empty() && mPathStatus != 200) {
            kelp::BraxResponse::send(response, mPathStatus, "{}", 0);
            return true;
        }
        if (method != "POST") {
            return false;
        }
        // Read once, so the answer and the decision below agree even if a test changes the status
        // in between.
        const int status = mPostStatus;
        kelp::BraxResponse::send(response, status, "{}", 0);
        const Poco::JSON::Object::Ptr body = request.getBodyAsJSON();
        // A refused post, one to a source or one without a status leaves the element as it was.
        if (status == 200 && mFollowPosts && &resource == &mConnections && !body.isNull() && body->has("status")) {
            resource.update(id, "status", body->get("status"));
        }
        return true;
    });
}

std::string AudioManagementDouble::serviceMapEntry() const
{
    // A host containing a colon is an IPv6 address and needs brackets to keep it apart from the
    // port.
    const std::string shown = mHost.find(':') != std::string::npos ? "[" + mHost + "]" : mHost;
    return "audiomanagement=" + shown + ":" + std::to_string(port());
}

unsigned short AudioManagementDouble::port() const
{
    return mServer.getPort();
}

void AudioManagementDouble::setConnectionStatus(const std::string& connectionUuid, const std::string& status)
{
    mConnections.update(connectionUuid, "status", status);
}

void AudioManagementDouble::setSourceStatus(const std::string& sourceUuid, const std::string& audioStatus)
{
    mSources.update(sourceUuid, "audioStatus", audioStatus);
}

} // namespace dravo::test
