#pragma once

#include "platform/brax/server/WsFrame.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Poco::Net {
class WebSocket;
}

namespace kelp::detail {

class WsSession;

// One thread that serves every WebSocket connection of a server after its handshake: it reads
// and answers frames, hands each whole message on, and writes the connections' queues when
// their sockets take more (epoll). A connection holds no thread, so hundreds of subscribers and
// the REST requests are served together.
class WsLoop {
public:
    struct Limits {
        std::size_t maxMessageSize;  // a larger message closes the connection with 1009
        std::size_t maxQueuedBytes;  // bound of each connection's send queue
    };
    // A whole text (or binary) message of a connection; called on the loop's thread.
    using MessageHandler = std::function<void(const std::shared_ptr<WsSession>&, std::string)>;
    // The connection is ending: nothing more is sent to it.
    using ClosedHandler = std::function<void(const WsSession*)>;

    WsLoop(Limits limits, MessageHandler onMessage, ClosedHandler onClosed);
    ~WsLoop();
    WsLoop(const WsLoop&) = delete;
    WsLoop& operator=(const WsLoop&) = delete;

    // Throws kelp::BraxException when the loop cannot be set up.
    void start();
    // Closes every connection with status 1001 and ends the thread.
    void stop();
    // Takes over a connection whose handshake is done; one that comes after stop() is closed.
    void adopt(const Poco::Net::WebSocket& socket);

private:
    using Clock = std::chrono::steady_clock;
    struct Connection {
        Connection(std::shared_ptr<WsSession> connectionSession, std::size_t maxMessageSize)
            : session(std::move(connectionSession)), reader(maxMessageSize)
        {
        }

        std::shared_ptr<WsSession> session;
        ws::FrameReader reader;
        std::string message;  // fragments of the message being received
        bool inMessage = false;
        bool writing = false;             // EPOLLOUT is asked for
        bool closing = false;
        Clock::time_point closeDeadline;  // while closing: the connection is dropped then
        std::uint64_t writtenWhenDue = 0;  // what had been written when the deadline was set
    };

    void run();
    void wake(std::uint64_t id);
    void takeRequests(bool& stopping);
    void attend(std::uint64_t id);
    void readFrom(std::uint64_t id, Connection& connection);
    void handleFrame(Connection& connection, ws::Frame& frame);
    // Asks for EPOLLOUT while the connection has output waiting.
    void watch(std::uint64_t id, Connection& connection, bool writing);
    void beginClosing(Connection& connection, std::uint16_t status, const std::string& reason);
    // Marks the connection closing (once) and moves its deadline while its output moves.
    void markClosing(Connection& connection);
    void drop(std::uint64_t id);
    void dropAll();
    int nextTimeoutMillis() const;

    const Limits mLimits;
    const MessageHandler mOnMessage;
    const ClosedHandler mOnClosed;
    int mEpoll = -1;
    int mWakeFd = -1;
    std::thread mThread;

    std::mutex mMutex;  // guards what other threads hand the loop
    std::vector<std::pair<std::uint64_t, std::shared_ptr<WsSession>>> mAdopted;
    std::vector<std::uint64_t> mAttention;
    std::uint64_t mNextId = 1;
    bool mStopping = false;
    bool mRunning = false;

    std::map<std::uint64_t, Connection> mConnections;  // the loop's thread only
};

} // namespace kelp::detail
