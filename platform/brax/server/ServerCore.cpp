#include "platform/brax/server/ServerCore.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/server/BraxResource.h"
#include "platform/brax/server/Publisher.h"
#include "platform/brax/server/WsLoop.h"
#include "platform/brax/server/WsMessageHandler.h"
#include "platform/brax/server/WsService.h"
#include "platform/brax/server/WsSession.h"
#include "platform/brax/util/StringUtil.h"

#include <Poco/Net/WebSocket.h>

#include <algorithm>

namespace kelp::detail {

ServerCore::ServerCore(const std::string& name)
    : mName(name), mPublisher(std::make_shared<Publisher>()), mMessages(std::make_unique<WsMessageHandler>(*this))
{
}

ServerCore::~ServerCore()
{
    stopConnections();
}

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
    if (segments.size() == 2 && segments[1].empty()) {
        segments.pop_back();  // "x/": an id at "/" (a service alone names nothing)
    }
    if (segments.size() <= 1) {
        // "/" and "/id": the service of the empty name serves its resource of the empty name there.
        segments.insert(segments.begin(), 2, std::string());
    } else if (segments.size() > 3 || segments[0].empty() || segments[1].empty()) {
        throw BraxNotFoundException("no resource at " + path);
    }
    Target target;
    target.service = findService(segments[0]);
    if (target.service == nullptr) {
        throw BraxNotFoundException("no service \"" + segments[0] + "\"");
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

WsService* ServerCore::findService(const std::string& name) const
{
    std::lock_guard<std::mutex> guard(mMutex);
    for (WsService* service : mServices) {
        if (service->getName() == name) {
            return service;
        }
    }
    return nullptr;
}

void ServerCore::startConnections()
{
    const WsLoop::Limits limits{maxFrameSize, maxSendQueue};
    auto loop = std::make_unique<WsLoop>(
        limits,
        [this](const std::shared_ptr<WsSession>& session, std::string text) {
            // The session is kept only while the message waits: a closed connection ends soon.
            mPublisher->queueTask([this, session, message = std::move(text)] {
                if (session->isOpen()) {
                    mMessages->handle(session, message);
                }
            });
        },
        [this](const WsSession* session) { mPublisher->removeSession(session); });
    loop->start();
    std::lock_guard<std::mutex> guard(mMutex);
    mLoop = std::move(loop);
}

void ServerCore::stopConnections()
{
    std::unique_ptr<WsLoop> loop;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        loop.swap(mLoop);
    }
    if (loop != nullptr) {
        loop->stop();
    }
}

void ServerCore::adopt(const Poco::Net::WebSocket& socket)
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (mLoop != nullptr) {
        mLoop->adopt(socket);
    } else {
        Poco::Net::WebSocket(socket).close();
    }
}

} // namespace kelp::detail
