#include "platform/brax/server/ServerCore.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/server/BraxResource.h"
#include "platform/brax/server/Publisher.h"
#include "platform/brax/server/WsMessageHandler.h"
#include "platform/brax/server/WsService.h"
#include "platform/brax/server/WsSession.h"
#include "platform/brax/util/StringUtil.h"

#include <algorithm>
#include <string_view>

namespace kelp::detail {

ServerCore::ServerCore(const std::string& name)
    : mName(name), mPublisher(std::make_shared<Publisher>()), mMessages(std::make_unique<WsMessageHandler>(*this))
{
}

ServerCore::~ServerCore() = default;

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
    // The path's segments, read in place: a route is found for every request.
    std::string_view rest(path);
    if (!rest.empty() && rest[0] == '/') {
        rest.remove_prefix(1);
    }
    constexpr std::size_t kMostSegments = 5;  // more than any path that names something
    std::string_view segments[kMostSegments];
    std::size_t count = 0;
    // An empty path has no segment; any other one more than it has slashes, so a trailing slash
    // leaves an empty last segment: the loop ends at the segment with no slash after it.
    while (!rest.empty() || count > 0) {
        const std::size_t slash = rest.find('/');
        if (count == kMostSegments) {
            throw BraxNotFoundException("no resource at " + path);
        }
        segments[count++] = rest.substr(0, slash);
        if (slash == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(slash + 1);
    }
    // "svc/res", "svc/res/" and "svc/res/id" name something; a trailing "/" after an id is allowed.
    if (count == 4 && segments[3].empty()) {
        --count;
    }
    if (count == 2 && segments[1].empty()) {
        --count;  // "x/": an id at "/" (a service alone names nothing)
    }
    std::string_view service;
    std::string_view resource;
    std::string_view id;
    if (count <= 1) {
        // "/" and "/id": the service of the empty name serves its resource of the empty name there.
        id = count == 1 ? segments[0] : std::string_view();
        count += 2;
    } else if (count > 3 || segments[0].empty() || segments[1].empty()) {
        throw BraxNotFoundException("no resource at " + path);
    } else {
        service = segments[0];
        resource = segments[1];
        id = count == 3 ? segments[2] : std::string_view();
    }
    Target target;
    target.service = findService(service);
    if (target.service == nullptr) {
        throw BraxNotFoundException("no service \"" + std::string(service) + "\"");
    }
    target.resource = target.service->getResource(resource);
    if (target.resource == nullptr) {
        throw BraxNotFoundException("no resource " + std::string(resource) + " in " + std::string(service));
    }
    if (count == 3) {
        target.id = std::string(id);
    }
    return target;
}

WsService* ServerCore::findService(std::string_view name) const
{
    std::lock_guard<std::mutex> guard(mMutex);
    for (WsService* service : mServices) {
        if (service->hasName(name)) {
            return service;
        }
    }
    return nullptr;
}

void ServerCore::messageArrived(const std::shared_ptr<WsSession>& session, std::string text,
                                std::shared_ptr<void> handling)
{
    // The session is kept only while the message waits: a closed connection ends soon.
    mPublisher->queueTask([this, session, message = std::move(text), handling = std::move(handling)]() mutable {
        if (session->isOpen()) {
            mMessages->handle(session, message);
        }
        handling.reset();
    });
}

void ServerCore::sessionClosed(const WsSession* session)
{
    mPublisher->removeSession(session);
}

} // namespace kelp::detail
