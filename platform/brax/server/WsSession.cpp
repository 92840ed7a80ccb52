/*
 * Queues encoded frames for one connection and writes them to a non-blocking socket. A frame
 * queued on an empty queue is written at once by the calling thread; what is left goes out through
 * flush. Queue, flags and counters change under mMutex, and the methods ending in Locked expect it
 * to be held. Each queued byte is taken from the shared budget and given back when its frame
 * leaves the queue, sent or dropped.
 */
#include "platform/brax/server/WsSession.h"

#include "platform/brax/core/Log.h"
#include "platform/brax/server/ByteBudget.h"
#include "platform/brax/server/WsFrame.h"

#include <sys/socket.h>

#include <cerrno>

namespace kelp::detail {

// mFd is read from mSocket, so mSocket must stay declared before it.
WsSession::WsSession(const Poco::Net::StreamSocket& socket, std::size_t maxQueuedBytes, ByteBudget& budget,
                     std::function<void()> wake)
    : mSocket(socket), mFd(mSocket.impl()->sockfd()), mMaxQueuedBytes(maxQueuedBytes), mBudget(budget),
      mWake(std::move(wake))
{
    mSocket.setBlocking(false);
}

WsSession::~WsSession()
{
    // The two calls give back what the session still holds of the budget: its queued frames, then
    // its subscriptions. The budget must outlive the session.
    shutdown();
    countSubscriptions(0, 0);
}

void WsSession::countSubscriptions(std::size_t count, std::size_t bytes)
{
    mSubscriptions.store(count, std::memory_order_relaxed);
    const std::size_t before = mSubscriptionBytes.exchange(bytes, std::memory_order_relaxed);
    // Only the difference is booked: going from 300 to 500 bytes takes 200, and going on to 0
    // gives 500 back. The branch keeps the unsigned subtraction from wrapping.
    if (bytes > before) {
        mBudget.take(bytes - before);
    } else {
        mBudget.give(before - bytes);
    }
}

bool WsSession::sendText(const std::string& text)
{
    return queueFrame(ws::encodeFrame(ws::TEXT, text), false);
}

bool WsSession::sendFrame(int opcode, const std::string& payload)
{
    return queueFrame(ws::encodeFrame(opcode, payload), false);
}

void WsSession::close(std::uint16_t status, const std::string& reason)
{
    queueFrame(ws::encodeFrame(ws::CLOSE, ws::closePayload(status, reason)), true);
}

bool WsSession::queueFrame(std::string frame, bool closing)
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (mClosing || mShut || mBroken) {
        return false;
    }
    // An empty queue accepts a frame of any size, so one message larger than the bound can still
    // be sent. With a bound of 1000, a frame of 1500 passes on an empty queue, but 101 bytes on
    // top of 900 overflow. A close frame is exempt. A partly sent head counts in full until it is
    // finished.
    if (!closing && mQueuedBytes > 0 && mQueuedBytes + frame.size() > mMaxQueuedBytes) {
        BRAX_LOG(plumex::kTraceWarning, "subscriber closed: its send queue is full (%zu bytes waiting)", mQueuedBytes);
        const bool wasEmpty = mQueue.empty();
        closeNowLocked("send queue full");
        if (wasEmpty) {
            writeLocked();
        }
        mWake();
        return false;
    }
    const bool wasEmpty = mQueue.empty();
    mQueuedBytes += frame.size();
    mBudget.take(frame.size());
    mQueue.push_back(std::move(frame));
    mClosing = closing;
    if (wasEmpty) {
        writeLocked();
    }
    // Once its queue is not empty the loop writes it when the socket takes more; it needs
    // telling only when the queue begins, or when the connection is to end.
    if ((wasEmpty && !mQueue.empty()) || mClosing || mBroken) {
        mWake();
    }
    // A close frame reports false even though it was queued; close ignores the result.
    return !closing;
}

int WsSession::fd() const
{
    return mFd;
}

bool WsSession::isOpen() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return !mClosing && !mShut && !mBroken;
}

bool WsSession::isClosing() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mClosing;
}

std::uint64_t WsSession::written() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mWritten;
}

bool WsSession::isBroken() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mBroken;
}

bool WsSession::flush()
{
    std::lock_guard<std::mutex> guard(mMutex);
    writeLocked();
    return !mQueue.empty();
}

void WsSession::writeLocked()
{
    while (!mQueue.empty() && !mShut && !mBroken) {
        const std::string& head = mQueue.front();
        const ssize_t sent =
            ::send(mFd, head.data() + mHeadWritten, head.size() - mHeadWritten, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // mHeadWritten keeps the position, so the next call resumes inside the frame. If
                // 600 of 1000 bytes went out, it sends the other 400.
                return;
            }
            if (errno == EINTR) {
                continue;
            }
            // The queue is kept and stays counted until shutdown, so flush goes on returning true;
            // isBroken tells this case from a slow peer.
            mBroken = true;
            return;
        }
        mHeadWritten += static_cast<std::size_t>(sent);
        mWritten += static_cast<std::uint64_t>(sent);
        if (mHeadWritten == head.size()) {
            // This destroys the string that head refers to, so head must not be used afterwards.
            popLocked(true);
            mHeadWritten = 0;
        }
    }
    // Reached with an empty queue, so the close frame is out. Only the sending side is shut, which
    // leaves the peer's own data readable; mWriteShut makes it happen once.
    if (mQueue.empty() && mClosing && !mWriteShut && !mShut) {
        ::shutdown(mFd, SHUT_WR);
        mWriteShut = true;
    }
}

void WsSession::shutdown()
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (mShut) {
        return;
    }
    // Set first and checked by every path that queues or writes, so the descriptor is not used for
    // sending after the close below. The destructor may call this a second time without effect.
    mShut = true;
    while (!mQueue.empty()) {
        popLocked(false);
    }
    try {
        mSocket.close();
    } catch (const Poco::Exception&) {
        // Closed already; nothing is left to release.
    }
}

} // namespace kelp::detail

namespace kelp::detail {

std::size_t WsSession::queuedBytes() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mQueuedBytes;
}

void WsSession::shed()
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (mShut || mBroken) {
        return;
    }
    closeNowLocked("server buffers full");
    writeLocked();
}

void WsSession::closeNowLocked(const char* reason)
{
    // What the peer has not begun to receive is dropped, so that the close frame comes next.
    while (mQueue.size() > (mHeadWritten > 0 ? 1u : 0u)) {
        // A frame already begun must stay, because cutting it off would make the peer read the
        // close frame as its remainder. With three frames queued, one remains if the first is
        // partly sent, and none otherwise.
        popLocked(false);
    }
    if (!mClosing) {
        std::string frame = ws::encodeFrame(ws::CLOSE, ws::closePayload(ws::CLOSE_POLICY_VIOLATION, reason));
        // Booked like any other frame, so that popLocked later gives back exactly what was taken.
        // The queue bound is not applied.
        mQueuedBytes += frame.size();
        mBudget.take(frame.size());
        mQueue.push_back(std::move(frame));
        mClosing = true;
    }
}

void WsSession::popLocked(bool front)
{
    // The size is read before the frame is destroyed. Sent frames leave at the front; dropped ones
    // leave at the back, which spares a head that has been begun.
    const std::size_t size = front ? mQueue.front().size() : mQueue.back().size();
    mQueuedBytes -= size;
    mBudget.give(size);
    if (front) {
        mQueue.pop_front();
    } else {
        mQueue.pop_back();
    }
}

} // namespace kelp::detail
