#pragma once

#include <Poco/SharedPtr.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Poco::Net {
class WebSocket;
}

namespace kelp {

class AbsWsSubscribeMessageCallback;
class WsSubscribeCondition;

// A WebSocket subscription client of one server. It connects on the first subscription (and
// again after the connection was lost); its own thread reads the server's messages and hands
// each to the callback of the subscribed URI. When the connection is lost, every open
// subscription receives an error message with code 503 and ends.
class WsSubscribeClient {
public:
    // Messages larger than this close the connection.
    static const int MAX_MESSAGE_SIZE;

    // Servers of this library have no user accounts: `user` is accepted and not sent.
    WsSubscribeClient(const std::string& host, unsigned short port, bool secure, const std::string& user);
    ~WsSubscribeClient();
    WsSubscribeClient(const WsSubscribeClient&) = delete;
    WsSubscribeClient& operator=(const WsSubscribeClient&) = delete;

    const std::string& getHost() const;
    unsigned short getPort() const;

    // Sends the subscription; true when it was sent. The answer comes later through the
    // callback, possibly before this returns. Throws kelp::WsClientException when there is no
    // connection to the server or the message could not be sent.
    bool subscribe(const WsSubscribeCondition& condition, Poco::SharedPtr<AbsWsSubscribeMessageCallback> callback);
    // Ends the subscription of `uri`: the URI as subscribed or, for a subscription with query
    // options, also its path alone. False when no such subscription is open. Throws
    // kelp::WsClientException when the message could not be sent.
    bool unsubscribe(const std::string& uri);

private:
    using Callbacks = std::map<std::string, Poco::SharedPtr<AbsWsSubscribeMessageCallback>>;

    std::shared_ptr<Poco::Net::WebSocket> connection();
    void send(const std::shared_ptr<Poco::Net::WebSocket>& socket, const std::string& text);
    // Reads until the client ends; `ended` is set when the client was destroyed on this thread.
    void read(const std::atomic<bool>& ended);
    void dispatch(const std::string& text);
    // Tells the subscriptions of a lost connection; false when one of them ended the client.
    bool connectionLost(const std::shared_ptr<Poco::Net::WebSocket>& socket, const std::atomic<bool>& ended);

    std::string mHost;
    unsigned short mPort;
    std::mutex mConnectMutex;  // one connection attempt at a time
    std::mutex mSendMutex;     // one message at a time
    std::mutex mMutex;         // the connection and the callbacks
    std::condition_variable mConnected;
    std::shared_ptr<Poco::Net::WebSocket> mSocket;
    Callbacks mCallbacks;
    std::atomic<bool> mStopping{false};
    // Set when a callback destroyed the client on its reader, which then must not touch it.
    std::shared_ptr<std::atomic<bool>> mEndedOnReader = std::make_shared<std::atomic<bool>>(false);
    std::thread mReader;
};

} // namespace kelp
