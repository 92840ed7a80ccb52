#pragma once

#include "platform/brax/server/ByteBudget.h"
#include "platform/brax/server/HttpRequestReader.h"
#include "platform/brax/server/RequestThreads.h"
#include "platform/brax/server/WsFrame.h"

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kelp::detail {

struct HttpAnswer;
class WsSession;

// The one thread of a server that owns every byte in and out of every connection, HTTP or
// WebSocket (epoll). It reads each request whole, head and body (answering "100 Continue"
// itself), hands it to a request thread to run its handler, and writes the answer the thread
// made; a connection's next request, pipelined or not, is read only once its answer is out, and
// waits its turn at the request threads like any other. So no peer holds a request thread while
// it sends or reads slowly:
// - a request not whole within `bound` from its first byte (a new connection's first: from the
//   accept) closes its connection, and nothing of it runs; so does an answer not taken within
//   `bound` from when it was ready, and a kept connection idle for `keepAlive`;
// - every connection, HTTP or WebSocket, counts against `maxConnections`; at the bound, the one
//   that has held its place the longest without completing a request (accepted, or its last
//   answer out, or its last whole message) makes room for the newcomer, and only one idle
//   without a whole request: a connection whose request (or message) runs is not taken, one
//   with bytes waiting in its socket is read first (its request may be whole then, and served)
//   and taken only if it is still idle without a whole request, none accepted in the same look
//   at the listening socket is taken (each is read as it is accepted, so that a request sent
//   with it is served), a WebSocket connection with subscriptions only when no other is left;
//   at the bound a newcomer is accepted only once room is made for it, and newcomers for whom
//   none makes room wait in the backlog (until the next look, or until a connection completes
//   a request or ends);
// - a WebSocket connection without a subscription that sends no frame for `keepAlive` is
//   closed, and a message (or frame) not whole within `bound` from its first byte closes its
//   connection;
// - every connection's buffers, read or to be written, and what a WebSocket connection's
//   subscriptions hold count against `maxBuffered` together: beyond it the connection holding
//   the most is closed first (a subscriber with 1008).
class ServerLoop {
public:
    struct Limits {
        std::chrono::milliseconds bound{5000};
        std::chrono::milliseconds keepAlive{15000};
        std::size_t maxConnections = 512;
        std::size_t maxBody = 1048576;
        std::size_t maxMessageSize = 1048576;
        std::size_t maxSendQueue = 4194304;
        std::size_t maxBuffered = 16 * 1024 * 1024;
        std::size_t maxThreads = 32;
    };
    // Runs a whole request's handler on a request thread; an answer left at status 0 is a 500.
    using RequestHandler = std::function<void(const HttpRequest&, HttpAnswer&)>;
    // A whole text (or binary) message of a WebSocket connection; called on the loop's thread.
    // The connection's next message is read once the last copy of `handling` is gone.
    using MessageHandler =
        std::function<void(const std::shared_ptr<WsSession>&, std::string, std::shared_ptr<void> handling)>;
    // A WebSocket connection is ending: nothing more is sent to it.
    using ClosedHandler = std::function<void(const WsSession*)>;

    ServerLoop(const Poco::Net::ServerSocket& socket, const Limits& limits, RequestHandler onRequest,
               MessageHandler onMessage, ClosedHandler onClosed);
    ~ServerLoop();
    ServerLoop(const ServerLoop&) = delete;
    ServerLoop& operator=(const ServerLoop&) = delete;

    // Throws kelp::BraxException when the loop cannot be set up.
    void start();
    // Stops taking connections and closes the idle ones and every WebSocket connection (1001);
    // a request that runs is answered first unless `abortCurrent`. Returns once the loop and the
    // request threads have ended. The listening socket is closed.
    void stop(bool abortCurrent);
    // The process ends: every loop of it stops as stop(true) does, its WebSocket connections
    // closed with 1001, and no loop starts after (start() throws).
    static void stopAll();

    // The pause before the listening socket is looked at again when no descriptor is left.
    static constexpr std::chrono::milliseconds kAcceptBackOff{100};

private:
    using Clock = std::chrono::steady_clock;
    enum class Phase {
        READING,     // its request comes (or, kept, its next one)
        SERVING,     // its request is at the request threads
        DISCARDING,  // the body of a refused request is read and dropped
        LINGERING,   // its last answer is out: the rest of what the peer sends is dropped
        WEBSOCKET,
    };
    struct Connection {
        Connection(std::uint64_t connectionId, const Poco::Net::StreamSocket& connectionSocket, std::string address,
                   const HttpRequestReader::Limits& readerLimits)
            : id(connectionId), socket(connectionSocket), fd(socket.impl()->sockfd()), peer(std::move(address)),
              reader(readerLimits)
        {
        }

        std::uint64_t id;
        Poco::Net::StreamSocket socket;
        int fd;
        std::string peer;
        Phase phase = Phase::READING;
        bool dead = false;
        std::string in;  // bytes read, not yet taken by a request
        HttpRequestReader reader;
        bool kept = false;  // idle after an answer, no byte of its next request yet
        bool peerDone = false;
        bool continueSent = false;
        std::string out;             // answer bytes not yet written
        bool answering = false;      // an answer is being written
        bool closeAfter = false;
        bool upgradeAfter = false;
        std::uint64_t discardLeft = 0;
        std::size_t servingBytes = 0;  // of its request at the request threads, or of its answer
        bool shed = false;             // closed softly once for the budget
        Clock::time_point placeSince;  // accepted, or its last request completed
        std::uint64_t acceptedIn = 0;  // the look at the listening socket that accepted it
        Clock::time_point requestDue = Clock::time_point::max();
        Clock::time_point answerDue = Clock::time_point::max();
        Clock::time_point lingerDue = Clock::time_point::max();
        Clock::time_point deadline = Clock::time_point::max();
        std::uint32_t watched = 0;
        std::size_t counted = 0;  // its bytes in the budget
        // WebSocket
        std::shared_ptr<WsSession> session;
        std::unique_ptr<ws::FrameReader> frames;
        std::string message;  // fragments of the message being received
        bool inMessage = false;
        bool closing = false;
        Clock::time_point closeDue = Clock::time_point::max();
        std::uint64_t writtenWhenDue = 0;
        Clock::time_point messageSince = Clock::time_point::max();
        Clock::time_point lastFrame;
    };
    struct Posted {
        std::uint64_t id;
        std::string bytes;
        bool close;
    };

    // stop() without leaving the process's list of loops; may be called again, from any thread.
    void halt(bool abortCurrent);
    void run();
    void takePosted(Clock::time_point now);
    void post(std::uint64_t id, std::string bytes, bool close);
    void wake();
    void wakeFor(std::uint64_t id);
    // Runs the next request still wanted of those handed over; on a request thread.
    void serveNext();

    void acceptAll(Clock::time_point now);
    // Whether a connection waits in the listening socket's backlog.
    static bool newcomerWaits(int listening);
    // Closes a connection idle without a whole request to make room, reading first what waits
    // on the one that would go; false when every one is busy, was accepted in this look at the
    // listening socket or still has bytes waiting once read (`soon` then tells that some were
    // accepted in this look or have bytes waiting: the loop reads them before the next look).
    bool makeRoom(const char* why, Clock::time_point now, bool* soon = nullptr);
    // How many connections one makeRoom reads at most before it leaves the rest to the next look.
    static constexpr int kRoomLooks = 4;
    // Whether the peer's bytes wait in the connection's socket, not yet read.
    static bool bytesWaiting(const Connection& connection);
    void shed();
    void expire(Clock::time_point now);
    void beginStop(Clock::time_point now);

    // Reads what the socket has into mScratch: its size, 0 at the peer's end, kNothingYet, or
    // below 0 when the connection broke.
    ssize_t receive(const Connection& connection);
    static constexpr ssize_t kNothingYet = -2;
    void readHttp(Connection& connection, Clock::time_point now);
    void advanceHttp(Connection& connection, Clock::time_point now);
    void dispatch(Connection& connection, HttpRequest request, Clock::time_point now);
    void startAnswer(Connection& connection, std::string bytes, bool close, Clock::time_point now);
    void writeHttp(Connection& connection, Clock::time_point now);
    void completeAnswer(Connection& connection, Clock::time_point now);
    void linger(Connection& connection, Clock::time_point now);

    void becomeWebSocket(Connection& connection, Clock::time_point now);
    void readWebSocket(Connection& connection, Clock::time_point now);
    void takeFrames(Connection& connection, Clock::time_point now);
    void handleFrame(Connection& connection, ws::Frame& frame, Clock::time_point now);
    void attendWebSocket(Connection& connection, Clock::time_point now);
    void beginClosing(Connection& connection, std::uint16_t status, const std::string& reason, Clock::time_point now);
    void markClosing(Connection& connection, Clock::time_point now);

    // The connection's watched events, deadline and budget count after a change.
    void refresh(Connection& connection);
    std::size_t heldBy(const Connection& connection) const;
    void close(Connection& connection);
    void sweep();

    Poco::Net::ServerSocket mSocket;
    const Limits mLimits;
    const HttpRequestReader::Limits mReaderLimits;
    const RequestHandler mOnRequest;
    const MessageHandler mOnMessage;
    const ClosedHandler mOnClosed;
    int mEpoll = -1;
    int mWakeFd = -1;
    std::atomic<bool> mShedWanted{false};
    ByteBudget mBudget;
    RequestThreads mThreads;
    std::thread mThread;
    // Held while a halt ends the loop's threads, so that two stopping threads do not both.
    std::mutex mHaltMutex;

    std::mutex mMutex;  // guards what other threads hand the loop
    std::vector<Posted> mPosted;
    std::vector<std::uint64_t> mAttention;
    bool mStopping = false;
    bool mAbort = false;

    std::mutex mReadyMutex;  // the requests handed to the request threads, not yet taken
    std::deque<std::uint64_t> mReadyOrder;
    std::unordered_map<std::uint64_t, HttpRequest> mReady;

    // The loop's thread only:
    std::unordered_map<std::uint64_t, Connection> mConnections;
    std::size_t mLive = 0;
    bool mAnyDead = false;
    std::uint64_t mNextId = 2;
    bool mListening = false;
    std::uint64_t mAcceptLook = 0;
    // Every connection is busy at the bound: the newcomers wait in the backlog, the listening
    // socket unwatched, until one completes a request or ends.
    bool mRoomAwaited = false;
    Clock::time_point mAcceptPaused{};
    Clock::time_point mNextDeadline = Clock::time_point::max();
    bool mStopBegun = false;
    Clock::time_point mStopDue = Clock::time_point::max();
    std::vector<char> mScratch;
};

} // namespace kelp::detail
