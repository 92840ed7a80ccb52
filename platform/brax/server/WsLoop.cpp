/*
 * Runs an epoll loop on one thread that owns the connections: other threads only queue sockets and
 * ids under mMutex and write to an eventfd, and the loop takes both queues at the start of each
 * turn. Received bytes pass through a connection's FrameReader to handleFrame(), which gives whole
 * messages to mOnMessage; output is flushed in attend(). A connection being closed stays until the
 * peer ends it or a deadline passes, and mOnClosed is called once for it. start() has to come
 * before adopt(), which otherwise closes the socket.
 */
#include "platform/brax/server/WsLoop.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/Log.h"
#include "platform/brax/server/WsSession.h"

#include <Poco/Net/WebSocket.h>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kelp::detail {

namespace {

// Id of the wake-up descriptor among the epoll entries; connections count from 1.
constexpr std::uint64_t kWakeId = 0;
// How long a closing peer may take no data, or keep its side open after the close frame.
constexpr std::chrono::milliseconds kCloseLimit(5000);
// Reads of one connection per turn, so that a busy peer does not hold up the others.
constexpr int kReadsPerTurn = 16;
constexpr std::size_t kReadSize = 64 * 1024;
// Further ready connections are reported by the next wait.
constexpr int kEventsPerWait = 64;

} // namespace

WsLoop::WsLoop(Limits limits, MessageHandler onMessage, ClosedHandler onClosed)
    : mLimits(limits), mOnMessage(std::move(onMessage)), mOnClosed(std::move(onClosed))
{
}

WsLoop::~WsLoop()
{
    stop();
}

void WsLoop::start()
{
    mEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    mWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kWakeId;
    if (mEpoll < 0 || mWakeFd < 0 || ::epoll_ctl(mEpoll, EPOLL_CTL_ADD, mWakeFd, &event) != 0) {
        // Taken before stop(), whose system calls may change errno.
        const std::string reason = std::strerror(errno);
        stop();
        throw BraxException("no WebSocket event loop: " + reason);
    }
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // Set before the thread exists: a socket adopted in between waits in mAdopted for the
        // first turn.
        mRunning = true;
    }
    mThread = std::thread([this] { run(); });
}

void WsLoop::stop()
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // Set before the eventfd is written, so that the woken loop finds it. It is not reset, so
        // a stopped loop cannot be started again.
        mStopping = true;
    }
    if (mWakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(mWakeFd, &one, sizeof one);
    }
    if (mThread.joinable()) {
        // The descriptors may be closed only after the thread that uses them has ended. Both
        // handlers run on that thread, so neither may call stop().
        mThread.join();
    }
    for (int* fd : {&mEpoll, &mWakeFd}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void WsLoop::adopt(const Poco::Net::WebSocket& socket)
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mRunning && !mStopping) {
            const std::uint64_t id = mNextId++;
            mAdopted.emplace_back(id, std::make_shared<WsSession>(socket, mLimits.maxQueuedBytes, [this, id] { wake(id); }));
        } else {
            // The copy shares the underlying socket; it is needed because close() cannot be called
            // on the const reference.
            Poco::Net::WebSocket(socket).close();
            return;
        }
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(mWakeFd, &one, sizeof one);
}

void WsLoop::wake(std::uint64_t id)
{
    {
        // The id may belong to a connection already dropped. Ids are not reused, so takeRequests()
        // finds nothing under it and skips it.
        std::lock_guard<std::mutex> guard(mMutex);
        mAttention.push_back(id);
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(mWakeFd, &one, sizeof one);
}

void WsLoop::run()
{
    epoll_event events[kEventsPerWait];
    bool stopping = false;
    while (true) {
        takeRequests(stopping);
        if (stopping) {
            break;
        }
        const int count = ::epoll_wait(mEpoll, events, kEventsPerWait, nextTimeoutMillis());
        if (count < 0 && errno != EINTR) {
            BRAX_LOG(plumex::kTraceError, "WebSocket event loop failed: %s", std::strerror(errno));
            break;
        }
        for (int i = 0; i < count; ++i) {
            const std::uint64_t id = events[i].data.u64;
            if (id == kWakeId) {
                std::uint64_t ignored = 0;
                // Resets the counter, however many writes it had summed up. The requests
                // themselves are taken at the top of the next turn, so one queued after this read
                // is not lost.
                [[maybe_unused]] const ssize_t read = ::read(mWakeFd, &ignored, sizeof ignored);
                continue;
            }
            auto found = mConnections.find(id);
            // Looked up by id because an earlier event of the same batch may have dropped the
            // connection. Hang-ups and errors go to readFrom() too, where recv() reports them.
            if (found != mConnections.end() && (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) {
                readFrom(id, found->second);
            }
            // Looked up again, since readFrom() may have dropped the connection and left `found`
            // invalid.
            if ((events[i].events & EPOLLOUT) != 0 && mConnections.count(id) != 0) {
                attend(id);
            }
        }
        const auto now = Clock::now();
        // Collected first, because drop() erases from the map being walked.
        std::vector<std::uint64_t> expired;
        for (const auto& [id, connection] : mConnections) {
            if (connection.closing && connection.closeDeadline <= now) {
                expired.push_back(id);
            }
        }
        for (const std::uint64_t id : expired) {
            drop(id);
        }
    }
    dropAll();
}

// Swaps the queues out under the lock and works on them without it, so that a wake() from a
// handler on this thread finds mMutex free. New sockets are registered even when stopping, so that
// dropAll() closes them as well.
void WsLoop::takeRequests(bool& stopping)
{
    std::vector<std::pair<std::uint64_t, std::shared_ptr<WsSession>>> adopted;
    std::vector<std::uint64_t> attention;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        adopted.swap(mAdopted);
        attention.swap(mAttention);
        stopping = mStopping;
    }
    for (auto& [id, session] : adopted) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = id;
        if (::epoll_ctl(mEpoll, EPOLL_CTL_ADD, session->fd(), &event) != 0) {
            BRAX_LOG(plumex::kTraceWarning, "WebSocket connection not served: %s", std::strerror(errno));
            session->shutdown();
            // Reported here because the connection never gets into mConnections, where drop()
            // would find it.
            mOnClosed(session.get());
            continue;
        }
        mConnections.emplace(id, Connection(session, mLimits.maxMessageSize));
        attention.push_back(id);
    }
    // Several wake-ups of one connection become one: 7, 3, 7 is attended as 3, 7.
    std::sort(attention.begin(), attention.end());
    attention.erase(std::unique(attention.begin(), attention.end()), attention.end());
    for (const std::uint64_t id : attention) {
        if (mConnections.count(id) != 0) {
            attend(id);
        }
    }
}

// Writes what is queued and brings the connection's state in line with its session. The id must be
// in mConnections, or at() throws; the connection may be gone on return.
void WsLoop::attend(std::uint64_t id)
{
    Connection& connection = mConnections.at(id);
    WsSession& session = *connection.session;
    const bool pending = session.flush();
    if (session.isBroken()) {
        drop(id);
        return;
    }
    if (session.isClosing()) {
        markClosing(connection);
    }
    watch(id, connection, pending);
}

void WsLoop::watch(std::uint64_t id, Connection& connection, bool writing)
{
    // EPOLLOUT is level-triggered and would end every wait at once on an idle, writable socket, so
    // it is asked for only while output is pending. The flag changes only on success, so a failed
    // change is tried again at the next call.
    if (writing == connection.writing) {
        return;
    }
    epoll_event event{};
    event.events = EPOLLIN | (writing ? EPOLLOUT : 0u);
    event.data.u64 = id;
    if (::epoll_ctl(mEpoll, EPOLL_CTL_MOD, connection.session->fd(), &event) == 0) {
        connection.writing = writing;
    }
}

// Takes at most 16 reads of 64 KiB, 1 MiB, per turn; what is left in the socket is reported again
// by the next wait. After drop() the reference `connection` is invalid, hence the immediate return
// there.
void WsLoop::readFrom(std::uint64_t id, Connection& connection)
{
    char buffer[kReadSize];
    for (int turn = 0; turn < kReadsPerTurn; ++turn) {
        const ssize_t received = ::recv(connection.session->fd(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        if (received <= 0) {
            drop(id);  // the peer closed the connection, or it broke
            return;
        }
        if (connection.closing) {
            continue;  // only the peer's end is awaited
        }
        connection.reader.append(buffer, static_cast<std::size_t>(received));
        ws::Frame frame;
        bool more = true;
        // After an error next() has consumed nothing and would report the same again;
        // beginClosing() sets `closing`, which ends this loop.
        while (more && !connection.closing) {
            switch (connection.reader.next(frame)) {
            case ws::FrameReader::Result::FRAME:
                handleFrame(connection, frame);
                break;
            case ws::FrameReader::Result::NEED_MORE:
                more = false;
                break;
            case ws::FrameReader::Result::TOO_LARGE:
                beginClosing(connection, ws::CLOSE_TOO_BIG, "message too large");
                break;
            case ws::FrameReader::Result::PROTOCOL_ERROR:
                beginClosing(connection, ws::CLOSE_PROTOCOL_ERROR, "protocol error");
                break;
            }
        }
    }
    // The message handler may have closed the session without marking the connection. This comes
    // last because attend() may drop the connection.
    if (connection.closing || connection.session->isClosing()) {
        attend(id);
    }
}

// Control frames return early and leave a message in progress untouched: TEXT "ab" without FIN, a
// PING, then CONTINUATION "cd" with FIN deliver one "abcd".
void WsLoop::handleFrame(Connection& connection, ws::Frame& frame)
{
    switch (frame.opcode) {
    case ws::PING:
        connection.session->sendFrame(ws::PONG, frame.payload);
        return;
    case ws::PONG:
        return;
    case ws::CLOSE: {
        std::uint16_t status = ws::CLOSE_NORMAL;
        if (frame.payload.size() >= 2) {
            // The bytes 0x03 0xE9 give 1001, which is sent back as the status; a payload too short
            // for a status leaves 1000.
            status = static_cast<std::uint16_t>((static_cast<unsigned char>(frame.payload[0]) << 8) |
                                                static_cast<unsigned char>(frame.payload[1]));
        }
        beginClosing(connection, status, "");
        return;
    }
    case ws::CONTINUATION:
        if (!connection.inMessage) {
            beginClosing(connection, ws::CLOSE_PROTOCOL_ERROR, "continuation without a message");
            return;
        }
        connection.message += frame.payload;
        break;
    default:  // text or binary: every message is a JSON text
        if (connection.inMessage) {
            beginClosing(connection, ws::CLOSE_PROTOCOL_ERROR, "message inside a fragmented message");
            return;
        }
        connection.message = std::move(frame.payload);
        connection.inMessage = true;
        break;
    }
    // The reader bounds single frames, this bounds their sum: with a limit of 100, fragments of 60
    // and 50 bytes pass there and are refused here.
    if (connection.message.size() > mLimits.maxMessageSize) {
        beginClosing(connection, ws::CLOSE_TOO_BIG, "message too large");
        return;
    }
    if (frame.fin) {
        connection.inMessage = false;
        mOnMessage(connection.session, std::move(connection.message));
        connection.message.clear();
    }
}

void WsLoop::beginClosing(Connection& connection, std::uint16_t status, const std::string& reason)
{
    connection.session->close(status, reason);
    markClosing(connection);
}

// The deadline moves only when more has been written: set at 0 s it is due at 5 s, progress seen
// at 3 s moves it to 8 s, and a call without progress leaves it.
void WsLoop::markClosing(Connection& connection)
{
    const std::uint64_t written = connection.session->written();
    if (!connection.closing || written != connection.writtenWhenDue) {
        connection.closeDeadline = Clock::now() + kCloseLimit;
        connection.writtenWhenDue = written;
    }
    if (!connection.closing) {
        connection.closing = true;
        mOnClosed(connection.session.get());
    }
}

void WsLoop::drop(std::uint64_t id)
{
    const auto found = mConnections.find(id);
    if (found == mConnections.end()) {
        return;
    }
    // This copy keeps the session alive past the erase for shutdown() and mOnClosed. References to
    // the erased Connection are invalid from then on.
    const std::shared_ptr<WsSession> session = found->second.session;
    const bool closing = found->second.closing;
    ::epoll_ctl(mEpoll, EPOLL_CTL_DEL, session->fd(), nullptr);
    mConnections.erase(found);
    session->shutdown();
    if (!closing) {
        mOnClosed(session.get());
    }
}

void WsLoop::dropAll()
{
    for (auto& [id, connection] : mConnections) {
        connection.session->close(ws::CLOSE_GOING_AWAY, "server stops");
        // The last attempt to write, as no further turn follows.
        connection.session->flush();
        connection.session->shutdown();
        if (!connection.closing) {
            mOnClosed(connection.session.get());
        }
    }
    mConnections.clear();
}

int WsLoop::nextTimeoutMillis() const
{
    // Stays -1, a wait without end, when no connection is closing.
    int timeout = -1;
    const auto now = Clock::now();
    for (const auto& [id, connection] : mConnections) {
        if (connection.closing) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(connection.closeDeadline - now);
            // The cast cuts fractions off, so one is added: 0.3 ms left gives 1, not a run of zero
            // waits until the deadline. A deadline 20 ms past gives -19, raised to 0.
            const int millis = static_cast<int>(std::max<long long>(0, left.count() + 1));
            timeout = timeout < 0 ? millis : std::min(timeout, millis);
        }
    }
    return timeout;
}

} // namespace kelp::detail
