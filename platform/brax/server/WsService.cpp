/*
 * Keeps the resources of one service as plain pointers, together with the publisher that serves
 * them. One mutex guards both, and it is released before the publisher or a resource's setParent
 * is called. Removing a resource first makes the publisher forget it and then clears its parent.
 */
#include "platform/brax/server/WsService.h"

#include "platform/brax/server/BraxResource.h"
#include "platform/brax/server/Publisher.h"
#include "platform/brax/server/WsResource.h"

#include <algorithm>

namespace kelp {

WsService::WsService(const std::string& name, BraxObject* parent) : BraxObject(name, parent) {}

WsService::~WsService()
{
    std::vector<BraxResource*> resources;
    std::shared_ptr<detail::Publisher> publisherOfService;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // Emptying the list under the lock means that a later removeResource finds nothing and
        // returns early.
        resources.swap(mResources);
        publisherOfService = mPublisher;
    }
    // Resources may outlive the service (process-wide statics end in any order).
    for (BraxResource* resource : resources) {
        if (publisherOfService != nullptr) {
            publisherOfService->forgetResource(dynamic_cast<WsResource*>(resource));
        }
        resource->setParent(nullptr);
    }
}

void WsService::addResource(BraxResource* resource)
{
    if (resource == nullptr) {
        return;
    }
    resource->setParent(this);
    std::lock_guard<std::mutex> guard(mMutex);
    // Adding the same resource twice leaves one entry, so a single removal is enough.
    if (std::find(mResources.begin(), mResources.end(), resource) == mResources.end()) {
        mResources.push_back(resource);
    }
}

void WsService::removeResource(BraxResource* resource)
{
    std::shared_ptr<detail::Publisher> publisherOfService;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        const auto found = std::find(mResources.begin(), mResources.end(), resource);
        // A resource that is not in the list keeps its parent, which may be another service.
        if (found == mResources.end()) {
            return;
        }
        mResources.erase(found);
        publisherOfService = mPublisher;
    }
    if (publisherOfService != nullptr) {
        publisherOfService->forgetResource(dynamic_cast<WsResource*>(resource));
    }
    resource->setParent(nullptr);
}

BraxResource* WsService::getResource(std::string_view name) const
{
    std::lock_guard<std::mutex> guard(mMutex);
    // When two resources share a name, the one added first is found.
    for (BraxResource* resource : mResources) {
        if (resource->hasName(name)) {
            return resource;
        }
    }
    return nullptr;
}

void WsService::attach(const std::shared_ptr<detail::Publisher>& publisher)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mPublisher = publisher;
}

std::shared_ptr<detail::Publisher> WsService::publisher() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    // The copy keeps the publisher alive for the caller after the lock is released, even if attach
    // replaces it meanwhile.
    return mPublisher;
}

} // namespace kelp
