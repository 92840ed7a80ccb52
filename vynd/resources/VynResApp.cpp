// The apps collection: the phone's application lists in parts and the run requests.

#include "vynd/resources/VynResApp.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "platform/brax/server/WsSubscription.h"
#include "vynd/common/VynLog.h"
#include "vynd/elements/TelephonyTypes.h"
#include "vynd/hmi/HandlerHmi.h"
#include "vynd/resources/CollectionCapacity.h"

#include <algorithm>

namespace vyn {

VynResApp& VynResApp::getInstance()
{
    static VynResApp resource;
    return resource;
}

VynResApp::VynResApp() : ServerOwnedResource("apps"), mCapacity(collectionCapacity()) {}

VynResApp::~VynResApp()
{
    clearElements();
}

void VynResApp::setCapacity(std::size_t capacity)
{
    mCapacity = capacity;
}

std::vector<stApp> VynResApp::mergeListApps(const stListApps& list)
{
    VYN_LOG(kLogInfo, "[VYN][Server] Merge list apps.sizeOfAppsInMSG = %d, apps.totalAppsNum = %d\n", list.count,
            list.total);
    const int count = std::clamp(list.count, 0, kMaxListApps);
    const kelp::Util::ScopedWriteLock writing(mLock);
    for (int i = 0; i < count; ++i) {
        if (mGathered.size() >= mCapacity) {
            VYN_LOG(kLogError, "[VYN][Server] apps list is full: %lu, entry %d dropped",
                    static_cast<unsigned long>(mGathered.size()), list.apps[i].appID);
            continue;
        }
        mGathered.push_back(list.apps[i]);
    }
    return mGathered;
}

std::vector<std::string> VynResApp::updateListApps()
{
    removeOldApps();
    addNewApps();
    updateAppInfo();
    publishList();
    const kelp::Util::ScopedWriteLock writing(mLock);
    std::vector<std::string> uris;
    for (const auto& [id, app] : mApps) {
        uris.push_back(app->getURI());
    }
    return uris;
}

void VynResApp::clearVectorApps()
{
    const kelp::Util::ScopedWriteLock writing(mLock);
    mGathered.clear();
}

void VynResApp::removeOldApps()
{
    const kelp::Util::ScopedWriteLock writing(mLock);
    for (auto entry = mApps.begin(); entry != mApps.end();) {
        VynElementApp* app = entry->second;
        const bool listed = std::any_of(mGathered.begin(), mGathered.end(),
                                        [app](const stApp& record) { return record.appID == app->m_appID; });
        if (listed) {
            ++entry;
            continue;
        }
        VYN_LOG(kLogInfo, "[VYN][Server] Delete AppID : %d, appName %s \n", app->m_appID, app->getName().c_str());
        entry = mApps.erase(entry);
        delete app;
    }
}

void VynResApp::addNewApps()
{
    const kelp::Util::ScopedWriteLock writing(mLock);
    for (const stApp& record : mGathered) {
        if (getAppElementByAppId(record.appID) != nullptr) {
            VYN_LOG(kLogVerbose, "[VYN][Server] App ID: %d already existed in list element apps", record.appID);
            continue;
        }
        auto* app = new VynElementApp(this);
        app->m_appID = record.appID;
        app->setName(recordText(record.appName));
        app->convertFromJornData(record);
        app->m_status = {statusNotRunning};
        VYN_LOG(kLogInfo, "[VYN][Server] Added new appID = %d, appNane = %s successful\n", app->m_appID,
                app->getName().c_str());
        addElement(app);
    }
}

void VynResApp::updateAppInfo()
{
    const kelp::Util::ScopedWriteLock writing(mLock);
    // A list that named an id twice made fewer elements than entries: nothing is refreshed.
    if (mApps.size() != mGathered.size() || mGathered.empty()) {
        return;
    }
    for (const stApp& record : mGathered) {
        for (const auto& [id, app] : mApps) {
            if (app->m_appID == record.appID) {
                VYN_LOG(kLogVerbose, "[VYN][Server] Update app info for AppID = %d appName %s\n", record.appID,
                        app->getName().c_str());
                app->convertFromJornData(record);
            }
        }
    }
}

void VynResApp::updateAppElementStatus(int32_t appId, const std::vector<eStatus>& status)
{
    const kelp::Util::ScopedWriteLock writing(mLock);
    VynElementApp* app = getAppElementByAppId(appId);
    if (app == nullptr) {
        return;
    }
    app->m_status = status;
    publishElement(app);
    VYN_LOG(kLogInfo, "[VYN][Server] Update status for appID = %d appName = %s successful", appId,
            app->getName().c_str());
}

VynElementApp* VynResApp::getAppElementByAppId(int32_t appId) const
{
    VYN_LOG(kLogVerbose, "[VYN][Server] Get app element by app id = %d", appId);
    VynElementApp* found = nullptr;
    for (const auto& [id, app] : mApps) {
        if (app->m_appID == appId) {
            found = app;
        }
    }
    return found;
}

std::string VynResApp::getAppElementRefByAppId(int32_t appId) const
{
    VYN_LOG(kLogVerbose, "[VYN][Server] Get app element ref by app id = %d", appId);
    const kelp::Util::ScopedReadLock reading(mLock);
    const VynElementApp* app = getAppElementByAppId(appId);
    return app != nullptr ? app->getURI() : std::string();
}

void VynResApp::clearElements()
{
    std::vector<std::pair<std::string, VynElementApp*>> apps;
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        apps.swap(mApps);
    }
    for (const auto& [id, app] : apps) {
        VYN_LOG(kLogVerbose, "[VYN][Server] Release app : %s", app->getName().c_str());
        delete app;
    }
}

void VynResApp::addElement(kelp::BraxElement* element)
{
    if (auto* app = dynamic_cast<VynElementApp*>(element)) {
        mApps.emplace_back(app->getId(), app);
    }
}

kelp::BraxElement* VynResApp::getElement(const std::string& id) const
{
    for (const auto& [key, app] : mApps) {
        if (app->getId() == id) {
            return app;
        }
    }
    return nullptr;
}

void VynResApp::onReadElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    const kelp::Util::ScopedReadLock reading(mLock);
    const kelp::BraxElement* app = getElement(id);
    if (app == nullptr) {
        throw kelp::BraxNotFoundException();
    }
    const kelp::BraxQueryOption& option = request.getQueryOption();
    if (!app->match(option) || !app->textSearch(option)) {
        throw kelp::BraxBadRequestException("Query option non match");
    }
    response.sendOk(app);
}

void VynResApp::onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    const kelp::Util::ScopedReadLock reading(mLock);
    const kelp::BraxQueryOption& option = request.getQueryOption();
    std::vector<VynElementApp*> selected;
    for (const auto& [id, app] : mApps) {
        if (app->match(option) && app->textSearch(option)) {
            selected.push_back(app);
        }
    }
    response.sendOk(selected, nullptr);
}

void VynResApp::onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    VynElementApp* app = nullptr;
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        app = dynamic_cast<VynElementApp*>(getElement(id));
        if (app == nullptr) {
            throw kelp::BraxNotFoundException();
        }
        app->fromJSON(request.getBodyAsJSON().get());
        response.sendOk(app);
        publishElement(app);
    }
    core::CHandlerHmi::getInstance().msgHandler(core::eHmiApps, id.c_str(), technologyNone);
}

void VynResApp::onPublishElement(kelp::WsSubscription* subscription)
{
    if (subscription == nullptr) {
        return;
    }
    const kelp::Util::ScopedReadLock reading(mLock);
    if (const kelp::BraxElement* app = getElement(subscription->getElementId())) {
        subscription->sendElement(app);
    }
}

void VynResApp::onPublishList(kelp::WsSubscription* subscription, bool deliverEmpty)
{
    if (subscription == nullptr) {
        return;
    }
    const kelp::Util::ScopedReadLock reading(mLock);
    std::vector<VynElementApp*> apps;
    for (const auto& [id, app] : mApps) {
        apps.push_back(app);
    }
    if (deliverEmpty || !apps.empty()) {
        subscription->sendList(apps);
    }
}

bool VynResApp::refToJSON(const std::string& id, Poco::JSON::Object& object, const kelp::BraxQueryOption& option,
                          int depth)
{
    const kelp::Util::ScopedReadLock reading(mLock);
    const kelp::BraxElement* app = getElement(id);
    if (app == nullptr) {
        return false;
    }
    app->toJSON(object, option, depth);
    return true;
}

} // namespace vyn
