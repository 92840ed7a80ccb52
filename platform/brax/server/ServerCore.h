#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kelp {
class BraxResource;
class WsService;
} // namespace kelp

namespace kelp::detail {

class Publisher;
class WsSession;

// What the request handlers of one server share with it.
class ServerCore {
public:
    // The resource that a request path names, and the element id ("" for the collection).
    struct Target {
        WsService* service = nullptr;
        BraxResource* resource = nullptr;
        std::string id;
    };

    explicit ServerCore(const std::string& name);

    const std::string& name() const;
    const std::shared_ptr<Publisher>& publisher() const;

    void addService(WsService* service);
    // "/service/resource/" or "/service/resource/id"; anything else throws
    // kelp::BraxNotFoundException.
    Target route(const std::string& path) const;

    // Limits and switches, fixed when the server starts.
    std::size_t maxBodySize = 0;
    std::size_t maxFrameSize = 0;
    bool dump = false;

    void addSession(const std::shared_ptr<WsSession>& session);
    void removeSession(const std::shared_ptr<WsSession>& session);
    // Wakes every connection's reader so that it ends.
    void abortSessions();
    bool stopping() const;

private:
    std::string mName;
    std::shared_ptr<Publisher> mPublisher;
    mutable std::mutex mMutex;
    std::vector<WsService*> mServices;
    std::set<std::shared_ptr<WsSession>> mSessions;
    std::atomic<bool> mStopping{false};
};

} // namespace kelp::detail
