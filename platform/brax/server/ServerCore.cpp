#include "platform/brax/server/ServerCore.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/server/BraxResource.h"
#include "platform/brax/server/Publisher.h"
#include "platform/brax/server/WsService.h"
#include "platform/brax/server/WsSession.h"
#include "platform/brax/util/StringUtil.h"

#include <algorithm>

namespace kelp::detail {

ServerCore::ServerCore(const std::string& name) : mName(name), mPublisher(std::make_shared<Publisher>()) {}

const std::string& ServerCore::name() const
{
    return mName;
}

const std::shared_ptr<Publisher>& ServerCore::publisher() const
{
    return mPublisher;
}

void ServerCore::addService(WsService* service)
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (std::find(mServices.begin(), mServices.end(), service) == mServices.end()) {
        mServices.push_back(service);
    }
}

ServerCore::Target ServerCore::route(const std::string& path) const
{
    std::vector<std::string> segments;
    Util::StringUtil::split(path.empty() || path[0] != '/' ? path : path.substr(1), '/', segments, false);
    // "svc/res", "svc/res/" and "svc/res/id" name something; a trailing "/" after an id is allowed.
    if (segments.size() == 4 && segments[3].empty()) {
        segments.pop_back();
    }
    if (segments.size() < 2 || segments.size() > 3 || segments[0].empty() || segments[1].empty()) {
        throw BraxNotFoundException("no resource at " + path);
    }
    Target target;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        for (WsService* service : mServices) {
            if (service->getName() == segments[0]) {
                target.service = service;
                break;
            }
        }
    }
    if (target.service == nullptr) {
        throw BraxNotFoundException("no service " + segments[0]);
    }
    target.resource = target.service->getResource(segments[1]);
    if (target.resource == nullptr) {
        throw BraxNotFoundException("no resource " + segments[1] + " in " + segments[0]);
    }
    if (segments.size() == 3) {
        target.id = segments[2];
    }
    return target;
}

void ServerCore::addSession(const std::shared_ptr<WsSession>& session)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mSessions.insert(session);
}

void ServerCore::removeSession(const std::shared_ptr<WsSession>& session)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mSessions.erase(session);
}

void ServerCore::abortSessions()
{
    mStopping = true;
    std::lock_guard<std::mutex> guard(mMutex);
    for (const auto& session : mSessions) {
        session->abort();
    }
}

bool ServerCore::stopping() const
{
    return mStopping.load();
}

} // namespace kelp::detail
