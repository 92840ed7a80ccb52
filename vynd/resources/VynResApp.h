#pragma once

// The smartphone-integration collection "apps".

#include "common/VynTechnologyPackets.h"
#include "platform/brax/util/ReadWriteLock.h"
#include "vynd/elements/VynElementApp.h"
#include "vynd/resources/ServerOwnedResource.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vyn {

// The collection "apps": the applications of the projected phone in the order they first
// came. The phone sends its list in parts; once the parts add up to the list's total, the
// elements follow the list. The user interface reads, subscribes and writes a run request.
class VynResApp : public ServerOwnedResource {
public:
    static VynResApp& getInstance();
    ~VynResApp() override;

    // Gathers a part of the list (the entries it holds, at most kMaxListApps) and returns
    // every entry gathered so far. At most the capacity of entries are gathered; further ones
    // are dropped.
    std::vector<stApp> mergeListApps(const stListApps& list);
    // Brings the elements in step with the gathered list and returns their URIs.
    std::vector<std::string> updateListApps();
    void clearVectorApps();
    void updateAppElementStatus(int32_t appId, const std::vector<eStatus>& status);
    std::string getAppElementRefByAppId(int32_t appId) const;
    void clearElements();
    void setCapacity(std::size_t capacity);

    void addElement(kelp::BraxElement* element) override;
    kelp::BraxElement* getElement(const std::string& id) const override;
    void onReadElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onPublishElement(kelp::WsSubscription* subscription) override;
    void onPublishList(kelp::WsSubscription* subscription, bool deliverEmpty) override;
    bool refToJSON(const std::string& id, Poco::JSON::Object& object, const kelp::BraxQueryOption& option,
                   int depth) override;

private:
    VynResApp();
    VynElementApp* getAppElementByAppId(int32_t appId) const;
    void removeOldApps();
    void addNewApps();
    void updateAppInfo();

    // Guards mApps: written by the manager thread's application records and by the brax request
    // threads' run requests, read by the brax request threads and the publisher thread.
    mutable kelp::Util::TimedReadWriteLock mLock;
    std::vector<std::pair<std::string, VynElementApp*>> mApps;
    std::vector<stApp> mGathered;
    std::atomic<std::size_t> mCapacity;
};

} // namespace vyn
