#pragma once

#include <Poco/Net/WebSocket.h>

#include <atomic>
#include <mutex>
#include <string>

namespace kelp::detail {

// The server side of one WebSocket connection. Messages are sent whole, one at a time, from
// any thread; a failed send closes the connection, and its reader then ends it.
class WsSession {
public:
    explicit WsSession(const Poco::Net::WebSocket& socket);

    Poco::Net::WebSocket& socket();
    bool isOpen() const;
    // False when the connection is closed or the send failed.
    bool sendText(const std::string& text);
    bool sendFrame(const std::string& payload, int flags);
    // Sends a close frame with the status and closes.
    void close(Poco::UInt16 status, const std::string& reason);
    // The same for a peer whose message was refused half-read: the rest of it, and the peer's
    // close frame, are read and dropped for a short while first. Closing a socket with unread
    // data resets the connection, and the peer could lose the close frame.
    void closeUnread(Poco::UInt16 status, const std::string& reason);
    // Wakes the reader at once (server stop).
    void abort();

private:
    Poco::Net::WebSocket mSocket;
    std::mutex mSendMutex;
    std::atomic<bool> mOpen{true};
};

} // namespace kelp::detail
