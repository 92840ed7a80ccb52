#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {
class BraxResource;
class WsService;
} // namespace kelp

namespace kelp::detail {

class Publisher;
class WsMessageHandler;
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
    ~ServerCore();

    const std::string& name() const;
    const std::shared_ptr<Publisher>& publisher() const;

    void addService(WsService* service);
    // "/service/resource/" or "/service/resource/id"; with a service of the empty name also
    // "/" and "/id", its resource of the empty name. Anything else throws
    // kelp::BraxNotFoundException.
    Target route(const std::string& path) const;

    // Limits and switches, fixed when the server starts.
    std::size_t maxBodySize = 0;
    std::size_t maxFrameSize = 0;
    std::size_t maxSendQueue = 0;
    std::size_t maxSubscriptions = 0;  // of one WebSocket connection
    bool dump = false;

    // A whole message of a WebSocket connection: handled on the publishing thread, in order
    // with the publications; `handling` is let go of once it has been.
    void messageArrived(const std::shared_ptr<WsSession>& session, std::string text, std::shared_ptr<void> handling);
    // The WebSocket connection is ending: its subscriptions go.
    void sessionClosed(const WsSession* session);

private:
    WsService* findService(std::string_view name) const;

    std::string mName;
    std::shared_ptr<Publisher> mPublisher;
    std::unique_ptr<WsMessageHandler> mMessages;
    mutable std::mutex mMutex;
    std::vector<WsService*> mServices;
};

} // namespace kelp::detail
