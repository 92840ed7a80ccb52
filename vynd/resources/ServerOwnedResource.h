#pragma once

// A resource whose elements the projection service alone makes and removes.

#include "platform/brax/server/WsResource.h"

#include <string>

namespace vyn {

// A resource whose elements the projection service alone makes and removes: the user
// interface may read them; every write (create, update, delete, of one element or of the list)
// is refused (logged, answered forbidden, nothing changes) unless the resource serves it.
class ServerOwnedResource : public kelp::WsResource {
public:
    using kelp::WsResource::WsResource;

    void onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onCreateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onDeleteElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onUpdateElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onDeleteElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
};

} // namespace vyn
