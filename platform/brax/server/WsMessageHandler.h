#pragma once

#include <Poco/JSON/Object.h>

#include <memory>
#include <string>

namespace kelp::detail {

class ServerCore;
class WsSession;

// The subscribe and unsubscribe messages of WebSocket connections. They run on the publishing
// thread, in order with the publications, so that the answer to a subscription goes out before
// anything published to it, and a slow hook delays no connection's reading or writing.
class WsMessageHandler {
public:
    explicit WsMessageHandler(ServerCore& core);

    void handle(const std::shared_ptr<WsSession>& session, const std::string& text);

private:
    void subscribe(const std::shared_ptr<WsSession>& session, const Poco::JSON::Object& message,
                   const std::string& uri);
    void unsubscribe(const std::shared_ptr<WsSession>& session, const std::string& uri);
    // An answer, or with type "error" an error message; error code 0 is success.
    static void answer(WsSession& session, const std::string& type, const std::string& uri, int errorCode,
                       const std::string& errorText);

    ServerCore& mCore;
};

} // namespace kelp::detail
