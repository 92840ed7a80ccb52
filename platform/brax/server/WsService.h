#pragma once

#include "platform/brax/core/BraxObject.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {

class BraxResource;
class BraxServer;
class WsResource;
namespace detail {
class Publisher;
}

// A named group of resources, served by a BraxServer under "/name/".
class WsService : public BraxObject {
public:
    explicit WsService(const std::string& name, BraxObject* parent = nullptr);
    ~WsService() override;

    // Serves the resource under "/service/resource/"; the service becomes its parent.
    void addResource(BraxResource* resource);
    void removeResource(BraxResource* resource);
    BraxResource* getResource(std::string_view name) const;

private:
    friend class BraxServer;
    friend class WsResource;

    void attach(const std::shared_ptr<detail::Publisher>& publisher);
    std::shared_ptr<detail::Publisher> publisher() const;

    mutable std::mutex mMutex;
    std::vector<BraxResource*> mResources;
    std::shared_ptr<detail::Publisher> mPublisher;
};

} // namespace kelp
