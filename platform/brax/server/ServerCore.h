#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Poco::Net {
class WebSocket;
}

namespace kelp {
class BraxResource;
class WsService;
} // namespace kelp

namespace kelp::detail {

class Publisher;
class WsLoop;
class WsMessageHandler;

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

    // The event loop of the WebSocket connections, with the limits above.
    void startConnections();
    // Closes every WebSocket connection; later ones are closed at once.
    void stopConnections();
    // Serves a connection whose handshake is done.
    void adopt(const Poco::Net::WebSocket& socket);

private:
    WsService* findService(std::string_view name) const;

    std::string mName;
    std::shared_ptr<Publisher> mPublisher;
    std::unique_ptr<WsMessageHandler> mMessages;
    mutable std::mutex mMutex;
    std::vector<WsService*> mServices;
    std::unique_ptr<WsLoop> mLoop;  // set before the HTTP server starts, reset after it stopped
};

} // namespace kelp::detail
