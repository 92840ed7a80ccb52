#include "dravo/tests/headunit/VehicleServiceDoubles.h"

#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "platform/brax/server/WsSubscription.h"

#include "testsupport/WaitFor.h"

#include <Poco/JSON/Object.h>

namespace dravo::test {
namespace {

std::string mapEntry(const std::string& name, const std::string& host, unsigned short port)
{
    // An address with colons gets brackets to keep the port apart: "::1" and 8080 give
    // "[::1]:8080".
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return name + "=" + shown + ":" + std::to_string(port);
}

void serve(kelp::BraxServer& server, kelp::WsService& service, kelp::WsResource& resource, const char* program)
{
    const char* argv[] = {program};
    server.init(1, argv);
    service.addResource(&resource);
    server.addService(service);
    server.start();
}

} // namespace

void StagedListResource::push(const std::vector<std::string>& names, bool asObject)
{
    std::unique_lock<std::recursive_mutex> guard(mMutex);
    // Taken before publishing, so a send that happens inside publishList() itself is noticed too.
    // The mutex is recursive, which lets onPublishList() run on this thread.
    const std::size_t sent = mPushesSent;
    {
        mIds.clear();
        for (const std::string& name : names) {
            std::string id = findByNameLocked(name);
            if (id.empty()) {
                id = addLocked(name, Poco::JSON::Object(), "")->getUUID();
            }
            mIds.push_back(id);
        }
        mStaged = true;
        mAsObject = asObject;
    }
    publishList();
    // Waiting releases the mutex so that another thread can send. With no subscriber it gives up
    // at the limit without an error, and the list stays staged for the next publication.
    mSent.wait_for(guard, zorv::test::kEventLimit, [&] { return mPushesSent > sent; });
}

void StagedListResource::onPublishList(kelp::WsSubscription* subscription, bool sendEmpty)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    // A publication nobody staged is dropped for a push-only list; otherwise the base class sends
    // its usual list.
    if (!mStaged) {
        if (!mOnlyPushes) {
            SimResource::onPublishList(subscription, sendEmpty);
        }
        return;
    }
    std::vector<vyn::testing::SimElement*> list;
    for (const std::string& id : mIds) {
        list.push_back(findLocked(id));
    }
    // With no elements there is no object to send, so an empty list goes out instead.
    if (mAsObject && !list.empty()) {
        subscription->sendElement(list.front());
    } else {
        subscription->sendList(list);
    }
    // Later changes of the elements publish the whole list again.
    mStaged = false;
    ++mPushesSent;
    mSent.notify_all();
}

HmiIntegrationDouble::HmiIntegrationDouble(std::ostream* echo) : log(echo)
{
    // The modes are there before anybody subscribes: a push only chooses among them.
    for (const char* mode : {"daymode", "nightmode", "dusk"}) {
        mDayNight.add(mode, Poco::JSON::Object());
    }
    serve(mServer, mService, mDayNight, "hmiintegration-double");
}

HmiIntegrationDouble::~HmiIntegrationDouble()
{
    // Stopped while the resource, service and log still exist, as members are destroyed after this
    // body.
    mServer.stop(true);
}

std::string HmiIntegrationDouble::serviceMapEntry() const
{
    return mapEntry("hmiintegration", mServer.getHost(), mServer.getPort());
}

DisplaySpeedDouble::DisplaySpeedDouble(std::ostream* echo) : log(echo)
{
    mBlockings.setInterceptor([this](const std::string& method, const std::string& id, kelp::BraxRequest&,
                                     kelp::BraxResponse& response) {
        // An empty id means the list itself, so requests for single elements are still answered
        // normally.
        if (method == "GET" && id.empty() && mPathStatus != 200) {
            kelp::BraxResponse::send(response, mPathStatus, "{}", 0);
            return true;
        }
        return false;
    });
    serve(mServer, mService, mBlockings, "displayspeed-double");
}

DisplaySpeedDouble::~DisplaySpeedDouble()
{
    mServer.stop(true);
}

std::string DisplaySpeedDouble::serviceMapEntry() const
{
    return mapEntry("DisplaySpeed", mServer.getHost(), mServer.getPort());
}

std::string DisplaySpeedDouble::addBlocking(const std::string& name, const std::string& type,
                                            const Poco::Dynamic::Var& threshold, const Poco::Dynamic::Var& activated)
{
    Poco::JSON::Object attributes;
    attributes.set("type", type);
    attributes.set("threshold", threshold);
    attributes.set("isActivated", activated);
    // The id is what setActivated() needs to find the element again.
    return mBlockings.add(name, attributes)->getUUID();
}

void DisplaySpeedDouble::setActivated(const std::string& id, const Poco::Dynamic::Var& activated)
{
    mBlockings.update(id, "isActivated", activated);
}

} // namespace dravo::test
