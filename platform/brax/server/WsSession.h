#pragma once

#include <Poco/Net/StreamSocket.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace kelp::detail {

class ByteBudget;

// The server side of one WebSocket connection after its handshake. Any thread queues whole
// messages; they go out without blocking: what the socket does not take at once waits in the
// connection's own queue, which the server's event loop writes when the socket takes more. A
// peer that lets its queue grow beyond the bound is closed with status 1008, so that it holds
// no memory and delays no one else. Every queue counts against the server's byte budget.
class WsSession {
public:
    // `wake` asks the event loop to look at the connection (to write its queue, or to close
    // it); it may be called with the connection's lock held and must not call back.
    WsSession(const Poco::Net::StreamSocket& socket, std::size_t maxQueuedBytes, ByteBudget& budget,
              std::function<void()> wake);
    ~WsSession();
    WsSession(const WsSession&) = delete;
    WsSession& operator=(const WsSession&) = delete;

    // False when the connection is closing or closed, or the message overflowed its queue.
    bool sendText(const std::string& text);
    bool sendFrame(int opcode, const std::string& payload);
    // Queues a close frame with the status; nothing is sent after it. The event loop closes
    // the connection once the peer has read it, or after a short while.
    void close(std::uint16_t status, const std::string& reason);

    // Neither closing nor closed: messages are still sent.
    bool isOpen() const;

    // The publisher counts the connection's subscriptions and the memory they hold: a
    // connection without one that sends nothing is closed, and what they hold counts against the
    // server's byte budget as its buffers do.
    void countSubscriptions(std::size_t count, std::size_t bytes);
    std::size_t subscriptions() const { return mSubscriptions.load(std::memory_order_relaxed); }
    std::size_t subscriptionBytes() const { return mSubscriptionBytes.load(std::memory_order_relaxed); }

    // For the event loop.
    int fd() const;
    bool isClosing() const;
    // Writes what the socket takes. True while output is left; after the close frame has
    // gone out, the sending side of the socket is shut.
    bool flush();
    // Bytes handed to the socket so far.
    std::uint64_t written() const;
    // True when a send failed: the connection is gone.
    bool isBroken() const;
    // Drops what is queued and closes the socket; later sends do nothing.
    void shutdown();
    // Bytes waiting to go out.
    std::size_t queuedBytes() const;
    // A whole message of the peer was handed to the server's handlers (`bytes` > 0), or they are
    // done with it: the loop reads the connection's next message only then, so that one peer's
    // messages do not queue up before others'.
    void handOver(std::size_t bytes) { mHandedOver.fetch_add(bytes, std::memory_order_relaxed); }
    void handled(std::size_t bytes)
    {
        mHandedOver.fetch_sub(bytes, std::memory_order_relaxed);
        mWake();
    }
    std::size_t handedOver() const { return mHandedOver.load(std::memory_order_relaxed); }
    // Drops what the peer has not begun to receive and closes with status 1008: the server's
    // buffers are full and this connection holds the most.
    void shed();

private:
    bool queueFrame(std::string frame, bool closing);
    // Drops the frames not begun and queues the close frame of `reason`; the caller holds mMutex.
    void closeNowLocked(const char* reason);
    void popLocked(bool front);
    // Writes the queue's head; the caller holds mMutex.
    void writeLocked();

    Poco::Net::StreamSocket mSocket;
    const int mFd;
    const std::size_t mMaxQueuedBytes;
    ByteBudget& mBudget;
    std::atomic<std::size_t> mSubscriptions{0};
    std::atomic<std::size_t> mSubscriptionBytes{0};
    std::atomic<std::size_t> mHandedOver{0};
    const std::function<void()> mWake;
    // Guards the send queue and the state of the connection's write side: taken by the
    // publisher and the request threads as they queue a message and by the loop as it writes.
    mutable std::mutex mMutex;
    std::deque<std::string> mQueue;
    std::size_t mQueuedBytes = 0;
    std::size_t mHeadWritten = 0;  // bytes of mQueue.front() already sent
    std::uint64_t mWritten = 0;
    bool mClosing = false;         // a close frame is queued or sent
    bool mWriteShut = false;
    bool mBroken = false;
    bool mShut = false;
};

} // namespace kelp::detail
