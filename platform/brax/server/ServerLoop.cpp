/*
 * Serves the HTTP and WebSocket connections of one listening socket from a single thread waiting
 * on epoll. An HTTP connection goes from READING to SERVING and back, or on to LINGERING or
 * WEBSOCKET; DISCARDING skips the body of a refused request. Whole requests go to the request
 * threads, which leave their answers with post() and wake the loop; sessions ask for attention by
 * id through wakeFor(). Each step ends in refresh(), which derives the watched events, the
 * deadline and the counted bytes from the connection's state. close() only marks a connection
 * dead, and sweep() erases it once no reference is in use.
 */
#include "platform/brax/server/ServerLoop.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/Log.h"
#include "platform/brax/server/HttpAnswer.h"
#include "platform/brax/server/WsHandshake.h"
#include "platform/brax/server/WsSession.h"

#include <Poco/Net/StreamSocketImpl.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

namespace kelp::detail {

namespace {

// These two share epoll's data field with the connection ids, so a connection must not get the id
// 0 or 1.
constexpr std::uint64_t kWakeId = 0;
constexpr std::uint64_t kListenId = 1;
// How long a peer may take to read a close (a WebSocket's close frame, or an HTTP answer
// after which the connection ends) and end its side.
constexpr std::chrono::milliseconds kCloseLimit(5000);
constexpr std::chrono::milliseconds kLingerLimit(2000);
// Reads of one connection per turn, so that a busy peer does not hold up the others.
constexpr int kReadsPerTurn = 2;
// Sizes mScratch, which all connections share because only the loop thread reads. With two reads a
// turn, one connection takes at most 128 KiB before the others get theirs.
constexpr std::size_t kReadSize = 64 * 1024;
// With more descriptors ready than this, the rest are reported by the next wait.
constexpr int kEventsPerWait = 64;
// A buffer kept between reads; a larger one goes once it is empty.
constexpr std::size_t kKeptBuffer = 4 * 1024;
constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

long long millisOf(std::chrono::milliseconds duration)
{
    return static_cast<long long>(duration.count());
}

// Cuts off the remainder: 2.7 ms become 2. run() adds one for that reason when it works out its
// timeout.
template <typename Duration>
long long millisOf(Duration duration)
{
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

// Swaps with a new string because clearing or erasing keeps the capacity, and refresh() counts
// capacity as memory held. A buffer with bytes in it is left alone, whatever its size.
void release(std::string& buffer)
{
    if (buffer.empty() && buffer.capacity() > kKeptBuffer) {
        std::string().swap(buffer);
    }
}

// The running loops of the process, so that its end stops every one whoever owns it.
struct Running {
    // Guards the loops and the end: taken as a loop starts and stops, and by the process's
    // stop, which halts each loop while it holds it.
    std::mutex mutex;
    // Not owned. A loop takes itself out in stop(), which its destructor calls, so no pointer here
    // outlives its loop.
    std::set<ServerLoop*> loops;
    // Set by stopAll() and not taken back: from then on start() throws.
    bool ended = false;
};

Running& running()
{
    // Never destroyed: a loop may stop while the process's statics go.
    static Running* const loops = new Running();
    return *loops;
}

} // namespace

ServerLoop::ServerLoop(const Poco::Net::ServerSocket& socket, const Limits& limits, RequestHandler onRequest,
                       MessageHandler onMessage, ClosedHandler onClosed)
    : mSocket(socket), mLimits(limits), mReaderLimits{HttpRequestReader::Limits().maxHead, limits.maxBody},
      mOnRequest(std::move(onRequest)), mOnMessage(std::move(onMessage)), mOnClosed(std::move(onClosed)),
      mBudget(limits.maxBuffered,
              [this] {
                  // The budget may call this from a thread other than the loop's, so it just
                  // leaves a flag and a wake; closing connections is left to shed() on the loop
                  // thread.
                  mShedWanted.store(true);
                  wake();
              }),
      mThreads(limits.maxThreads), mScratch(kReadSize)
{
}

// The descriptors go after stop() has joined the loop thread, which waits on mEpoll until then.
// With -1 in mWakeFd, a later wake() does nothing.
ServerLoop::~ServerLoop()
{
    stop(true);
    for (int* fd : {&mEpoll, &mWakeFd}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

// The loop registers before it has a thread, so that a stop of the process either finds it in the
// set or makes it throw here. If a step further down fails, it stays registered until stop() or
// the destructor takes it out.
void ServerLoop::start()
{
    {
        std::lock_guard<std::mutex> guard(running().mutex);
        if (running().ended) {
            throw BraxException("no server loop: the process is stopping");
        }
        running().loops.insert(this);
    }
    mEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    mWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kWakeId;
    if (mEpoll < 0 || mWakeFd < 0 || ::epoll_ctl(mEpoll, EPOLL_CTL_ADD, mWakeFd, &event) != 0) {
        throw BraxException(std::string("no server loop: ") + std::strerror(errno));
    }
    // acceptAll() accepts until the socket has nothing more to give; on a blocking socket its last
    // accept would hold up every connection.
    mSocket.setBlocking(false);
    mThread = std::thread([this] { run(); });
}

// The registry's lock is let go of before the halt, so that waiting for this loop's requests does
// not keep other loops from starting or stopping. While stopAll() runs, the call waits here until
// all loops are halted.
void ServerLoop::stop(bool abortCurrent)
{
    {
        std::lock_guard<std::mutex> guard(running().mutex);
        running().loops.erase(this);
    }
    halt(abortCurrent);
}

// `ended` is set under the same lock that start() takes, so no loop can join the set behind the
// halts. The lock is held throughout: a loop being destroyed meanwhile waits in stop(), and its
// pointer stays valid here.
void ServerLoop::stopAll()
{
    std::lock_guard<std::mutex> guard(running().mutex);
    running().ended = true;
    for (ServerLoop* loop : running().loops) {
        loop->halt(true);
    }
    running().loops.clear();
}

// May run more than once, as the destructor stops again: the thread is then no longer joinable. An
// abort can be added to a stop under way, but not taken back, and it is set before waiting for
// mHaltMutex, so it cuts short the wait of the first caller. Must not be called from the loop
// thread or a request thread, because it waits for both.
void ServerLoop::halt(bool abortCurrent)
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mStopping = true;
        mAbort = mAbort || abortCurrent;
    }
    wake();
    std::lock_guard<std::mutex> halting(mHaltMutex);
    if (mThread.joinable()) {
        mThread.join();
    }
    // Stopped after the loop has ended: while the loop waits for requests being served, their
    // threads must still run and post the answers.
    mThreads.stop();
    {
        std::lock_guard<std::mutex> guard(mReadyMutex);
        // Requests left here had their jobs dropped with the threads, so nothing would take them.
        mReady.clear();
        mReadyOrder.clear();
    }
    mSocket.close();
}

// Callable from any thread. Several wakes before the loop reads the eventfd add up to one, and a
// write refused because the counter is full means a wake is pending already, so the result does
// not matter.
void ServerLoop::wake()
{
    if (mWakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(mWakeFd, &one, sizeof one);
    }
}

// Takes an id and not a reference, because the connection may be gone by the time the loop looks;
// takePosted() then finds nothing and skips it.
void ServerLoop::wakeFor(std::uint64_t id)
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mAttention.push_back(id);
    }
    wake();
}

// The way back from a request thread to the loop. `close` makes the connection end once these
// bytes are sent.
void ServerLoop::post(std::uint64_t id, std::string bytes, bool close)
{
    // Taken before the answer is queued: the loop may pick it up at once, and its give() must not
    // come before this take().
    mBudget.take(bytes.size());
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mPosted.push_back({id, std::move(bytes), close});
    }
    wake();
}

// Runs once per dispatched request but takes the oldest one still waiting, not necessarily its
// own. With 7, 8 and 9 queued and 7 closed meanwhile, close() has erased 7 from mReady but left it
// in mReadyOrder: the first call skips 7 and serves 8, the second serves 9, and the third returns
// with nothing.
void ServerLoop::serveNext()
{
    std::uint64_t id = 0;
    HttpRequest request;
    {
        std::lock_guard<std::mutex> guard(mReadyMutex);
        for (;;) {
            if (mReadyOrder.empty()) {
                return;  // taken by an earlier thread, or its connection closed
            }
            id = mReadyOrder.front();
            mReadyOrder.pop_front();
            const auto found = mReady.find(id);
            if (found != mReady.end()) {
                request = std::move(found->second);
                mReady.erase(found);
                break;
            }
        }
    }
    // Filled in with no lock held, so that a slow handler holds up neither the other threads nor
    // the loop.
    HttpAnswer answer;
    try {
        mOnRequest(request, answer);
    } catch (const std::exception& e) {
        BRAX_LOG(plumex::kTraceWarning, "%s %s failed: %s", request.method.c_str(), request.target.c_str(), e.what());
        // Whatever the handler had filled in before it failed is dropped, so a half-made answer is
        // not sent.
        answer = HttpAnswer();
    }
    // Status 0 stands for an answer left unset. The client still gets one, since its connection
    // stays in SERVING until something is posted.
    if (answer.status == 0) {
        answer = errorAnswer(500, "request not answered");
    }
    post(id, answerBytes(answer, request.keepAlive, request.method), !request.keepAlive);
}

// One turn takes posted work, moves a stop along, waits, accepts, serves the ready connections,
// and then sees to deadlines, budget and dead entries. Connections are touched by this thread
// alone, so they need no lock; sweeping comes last, as the steps before it hold references.
void ServerLoop::run()
{
    epoll_event events[kEventsPerWait];
    for (;;) {
        auto now = Clock::now();
        takePosted(now);
        {
            std::lock_guard<std::mutex> guard(mMutex);
            // The due time is fixed once, on the first turn that sees the stop. An abort makes it
            // due at once; otherwise requests under way get mLimits.bound to finish.
            if (mStopping && !mStopBegun) {
                mStopBegun = true;
                mStopDue = mAbort ? now : now + mLimits.bound;
            }
        }
        if (mStopBegun) {
            beginStop(now);
            const bool busy = std::any_of(mConnections.begin(), mConnections.end(), [](const auto& entry) {
                return !entry.second.dead && (entry.second.phase == Phase::SERVING || entry.second.answering);
            });
            // The loop ends as soon as no request runs and no answer is still being written, or
            // when the time is up.
            if (!busy || now >= mStopDue) {
                break;
            }
        }
        // epoll reports the listening socket for as long as a newcomer waits, so it is taken out
        // of the set while accepting is paused, room is awaited or the server stops.
        const bool listen = !mStopBegun && now >= mAcceptPaused && !mRoomAwaited;
        if (listen != mListening) {
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.u64 = kListenId;
            // mListening changes only when epoll took the change, so a failure is tried again on
            // the next turn.
            if (::epoll_ctl(mEpoll, listen ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, mSocket.impl()->sockfd(), &event) == 0) {
                mListening = listen;
            } else {
                BRAX_LOG(plumex::kTraceError, "listening socket not watched: %s", std::strerror(errno));
            }
        }
        auto until = mNextDeadline;
        if (!listen && !mStopBegun) {
            until = std::min(until, mAcceptPaused);
        }
        if (mStopBegun) {
            until = std::min(until, mStopDue);
        }
        int timeout = -1;
        if (until != Clock::time_point::max()) {
            // One is added because millisOf() cuts off the remainder: with 2.7 ms left the wait is
            // 3 ms and ends past the deadline, not just short of it. A deadline already past gives
            // 0. The cap of an hour merely costs an extra turn.
            timeout = static_cast<int>(std::clamp<long long>(millisOf(until - now) + 1, 0, 3600000));
        }
        const int count = ::epoll_wait(mEpoll, events, kEventsPerWait, timeout);
        // An interrupted wait goes on with a count of -1: no event is read, and the deadlines are
        // still looked at. Other errors end the loop, which closes its connections below.
        if (count < 0 && errno != EINTR) {
            BRAX_LOG(plumex::kTraceError, "server loop wait failed: %s", std::strerror(errno));
            break;
        }
        now = Clock::now();
        // Newcomers first: behind a batch of busy peers they would wait for all of them.
        if (std::any_of(events, events + std::max(count, 0), [](const epoll_event& event) { return event.data.u64 == kListenId; })) {
            acceptAll(now);
        }
        for (int i = 0; i < count; ++i) {
            const std::uint64_t id = events[i].data.u64;
            const std::uint32_t happened = events[i].events;
            // The read sets the counter back to zero, or the eventfd would stay readable. What the
            // wake announced is taken by takePosted() at the top of the next turn.
            if (id == kWakeId) {
                std::uint64_t ignored = 0;
                [[maybe_unused]] const ssize_t read = ::read(mWakeFd, &ignored, sizeof ignored);
                continue;
            }
            if (id == kListenId) {
                continue;
            }
            // Looked up by id, because accepting or an earlier event of this batch may have closed
            // the connection; it then stays in the map, marked dead, until the sweep.
            const auto found = mConnections.find(id);
            if (found == mConnections.end() || found->second.dead) {
                continue;
            }
            Connection& connection = found->second;
            if (connection.phase == Phase::WEBSOCKET) {
                if ((happened & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0) {
                    readWebSocket(connection, now);
                }
                if (!connection.dead && (happened & EPOLLOUT) != 0) {
                    attendWebSocket(connection, now);
                }
                continue;
            }
            if ((happened & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) {
                readHttp(connection, now);
            }
            // epoll reports these two events without being asked. With reading off, nothing else
            // would take notice of them, and each wait would return at once.
            if (!connection.dead && (connection.watched & EPOLLIN) == 0 && (happened & (EPOLLHUP | EPOLLERR)) != 0) {
                // Reset or shut on both sides while its request runs: nobody takes the answer.
                close(connection);
                continue;
            }
            if (!connection.dead && (happened & EPOLLOUT) != 0) {
                writeHttp(connection, now);
            }
        }
        if (now >= mNextDeadline) {
            expire(now);
        }
        // The flag can be out of date by now; shed() looks at the budget itself and does nothing
        // when it is no longer over.
        if (mShedWanted.exchange(false) || mBudget.over()) {
            shed();
        }
        sweep();
    }
    // Reached when a stop is done or the wait failed. WebSocket peers are sent a close frame as
    // far as the socket takes it, without waiting for their reply.
    for (auto& [id, connection] : mConnections) {
        if (!connection.dead && connection.phase == Phase::WEBSOCKET) {
            connection.session->close(ws::CLOSE_GOING_AWAY, "server stops");
            connection.session->flush();
        }
        close(connection);
    }
    mConnections.clear();
    if (mListening) {
        ::epoll_ctl(mEpoll, EPOLL_CTL_DEL, mSocket.impl()->sockfd(), nullptr);
        mListening = false;
    }
}

// Both lists are swapped out under the lock and worked on without it: the posting threads wait
// only for the swap, and a session may call wakeFor(), which takes the same lock, while its
// connection is attended to.
void ServerLoop::takePosted(Clock::time_point now)
{
    std::vector<Posted> posted;
    std::vector<std::uint64_t> attention;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        posted.swap(mPosted);
        attention.swap(mAttention);
    }
    for (Posted& answer : posted) {
        // Given back whether or not the connection still lives. If it does, the bytes move to its
        // `out` buffer, and refresh() counts them there.
        mBudget.give(answer.bytes.size());
        const auto found = mConnections.find(answer.id);
        if (found == mConnections.end() || found->second.dead || found->second.phase != Phase::SERVING) {
            continue;  // closed while its request ran
        }
        Connection& connection = found->second;
        connection.servingBytes = 0;
        // Once a stop has begun, an answer also ends its connection.
        startAnswer(connection, std::move(answer.bytes), answer.close || mStopBegun, now);
    }
    // A session can ask many times between two turns: ids 5, 3, 5 become 3, 5, and each connection
    // is attended to once.
    std::sort(attention.begin(), attention.end());
    attention.erase(std::unique(attention.begin(), attention.end()), attention.end());
    for (const std::uint64_t id : attention) {
        const auto found = mConnections.find(id);
        if (found != mConnections.end() && !found->second.dead && found->second.phase == Phase::WEBSOCKET) {
            attendWebSocket(found->second, now);
        }
    }
    sweep();
}

// Runs on each turn once the stop has begun, so an abort that comes later still closes the
// connections spared so far. HTTP connections with a request or an answer under way are kept
// unless aborting, and marked to close; once the answer is out they linger, and the next pass
// closes them.
void ServerLoop::beginStop(Clock::time_point now)
{
    for (auto& [id, connection] : mConnections) {
        if (connection.dead) {
            continue;
        }
        if (connection.phase == Phase::WEBSOCKET) {
            connection.session->close(ws::CLOSE_GOING_AWAY, "server stops");
            connection.session->flush();
            close(connection);
        } else if (mAbort || !(connection.phase == Phase::SERVING || connection.answering)) {
            close(connection);
        } else {
            connection.closeAfter = true;
        }
    }
    (void)now;
    sweep();
}

void ServerLoop::acceptAll(Clock::time_point now)
{
    const int listening = mSocket.impl()->sockfd();
    // Numbers this look. Each connection keeps the number it was accepted under, by which
    // makeRoom() tells newcomers that have had no time to send anything.
    ++mAcceptLook;
    for (;;) {
        if (mLive >= mLimits.maxConnections) {
            // At the bound a connection is accepted only once room is made for it: one that came
            // after this look is seen by the next (the listening socket stays readable).
            if (!newcomerWaits(listening)) {
                return;
            }
            bool soon = false;
            if (!makeRoom("connections at their bound", now, &soon)) {
                // The newcomers wait in the backlog: for the next look when connections accepted
                // in this one, or with bytes waiting, could make room once read, otherwise until
                // a connection completes its request or ends.
                if (!soon) {
                    BRAX_LOG(plumex::kTraceWarning, "%zu connections all busy: newcomers wait", mLive);
                    mRoomAwaited = true;
                }
                return;
            }
        }
        const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return;
            }
            // The call was interrupted, or that one newcomer failed; others may be waiting behind
            // it.
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) {
                continue;
            }
            // Out of descriptors (or of memory): a connection makes room, and the listening
            // socket, which stays readable, rests a while instead of turning the loop into a spin.
            BRAX_LOG(plumex::kTraceWarning, "connection not accepted: %s; accepting again in %lld ms",
                     std::strerror(errno), millisOf(kAcceptBackOff));
            makeRoom("no descriptor left", now);
            mAcceptPaused = now + kAcceptBackOff;
            return;
        }
        // The socket object owns the descriptor from here on, so each `continue` below closes it.
        Poco::Net::StreamSocket socket(new Poco::Net::StreamSocketImpl(fd));
        std::string peer;
        try {
            peer = socket.peerAddress().toString();
        } catch (const Poco::Exception&) {
            continue;  // gone meanwhile
        }
        if (mLive >= mLimits.maxConnections) {
            BRAX_LOG(plumex::kTraceWarning, "%zu connections at their bound, %s closed", mLive, peer.c_str());
            continue;
        }
        // Without this, a small answer or frame could be held back until the peer acknowledges
        // earlier bytes.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const std::uint64_t id = mNextId++;
        auto [entry, added] = mConnections.try_emplace(id, id, socket, peer, mReaderLimits);
        Connection& connection = entry->second;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = id;
        if (::epoll_ctl(mEpoll, EPOLL_CTL_ADD, fd, &event) != 0) {
            BRAX_LOG(plumex::kTraceWarning, "connection of %s not watched: %s", peer.c_str(), std::strerror(errno));
            // Erased directly and not through close(), which would lower mLive for a connection
            // not yet counted.
            mConnections.erase(entry);
            continue;
        }
        ++mLive;
        connection.watched = EPOLLIN;
        connection.placeSince = now;
        connection.acceptedIn = mAcceptLook;
        connection.requestDue = now + mLimits.bound;
        // A request sent with the connection is taken at once: being served, it is not made
        // room for by the newcomers behind it.
        readHttp(connection, now);
    }
}

// Asks with a zero timeout and without accepting, so that no connection is closed for a newcomer
// that does not exist.
bool ServerLoop::newcomerWaits(int listening)
{
    pollfd waiting{listening, POLLIN, 0};
    return ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0;
}

// Counts data only: a peer that just ended its side has 0 bytes waiting. A failing ioctl counts as
// none.
bool ServerLoop::bytesWaiting(const Connection& connection)
{
    int waiting = 0;
    return ::ioctl(connection.fd, FIONREAD, &waiting) == 0 && waiting > 0;
}

// True once a connection has gone, closed here or ended by its own bytes; false when none could
// go. `soon`, which may be null, is set when another look might succeed shortly, and tells the
// caller not to stop listening.
bool ServerLoop::makeRoom(const char* why, Clock::time_point now, bool* soon)
{
    // Only a connection idle without a whole request makes room: lingering ones, done with,
    // first; then whichever has waited longest without a request completed; a WebSocket
    // connection with subscriptions is served all the while, so it goes only when nothing else
    // can. None whose request (or message) runs; one with bytes waiting is read first, as its
    // bytes may complete its request (then it is served) or end the connection, and goes only
    // if it is still idle without a whole request then. At the bound this runs once per
    // newcomer, over every connection: each look finds the first in that order plainly, and
    // only its socket is asked whether bytes wait.
    std::vector<const Connection*> spared;  // read, and still busy or with bytes waiting
    for (int look = 0; look < kRoomLooks; ++look) {
        Connection* victim = nullptr;
        // Above all tiers, so the first candidate wins on its tier alone and `victim` is not read
        // while it is null.
        int victimTier = 3;
        // Nearly always none: the look over hundreds of connections stays as plain as it can.
        const bool anySpared = !spared.empty();
        for (auto& [id, connection] : mConnections) {
            if (connection.dead) {
                continue;
            }
            if (connection.phase == Phase::SERVING || connection.answering ||
                (connection.phase == Phase::WEBSOCKET && connection.session->handedOver() > 0)) {
                continue;
            }
            if (connection.acceptedIn == mAcceptLook && connection.phase != Phase::LINGERING) {
                // Just accepted and read: it has had no time to send its request.
                if (soon != nullptr) {
                    *soon = true;
                }
                continue;
            }
            // The tier outweighs the age: a connection lingering for 10 ms goes before one that
            // has been idle in READING for a minute, and a subscribed WebSocket goes after both.
            int tier = 1;
            if (connection.phase == Phase::LINGERING) {
                tier = 0;
            } else if (connection.phase == Phase::WEBSOCKET && connection.session->subscriptions() > 0) {
                tier = 2;
            }
            // Of those accepted in one look, the first accepted is the oldest.
            if (tier < victimTier ||
                (tier == victimTier && (connection.placeSince < victim->placeSince ||
                                        (connection.placeSince == victim->placeSince && connection.id < victim->id)))) {
                // Asked only of a connection that would win, which keeps the search through
                // `spared` out of the common path. The pointers stay valid because nothing is
                // swept during the looks.
                if (anySpared && std::find(spared.begin(), spared.end(), &connection) != spared.end()) {
                    continue;
                }
                victim = &connection;
                victimTier = tier;
            }
        }
        if (victim == nullptr) {
            return false;
        }
        if (bytesWaiting(*victim)) {
            if (victim->phase == Phase::WEBSOCKET) {
                readWebSocket(*victim, now);
            } else {
                readHttp(*victim, now);
            }
            if (victim->dead) {
                return true;  // the peer's end was among its bytes
            }
            if (victim->phase == Phase::SERVING || victim->answering ||
                (victim->phase == Phase::WEBSOCKET && victim->session->handedOver() > 0)) {
                spared.push_back(victim);  // its request (or message) runs now
                continue;
            }
            if (bytesWaiting(*victim)) {
                // More than a turn's reads: the loop reads on, and the next look judges it again.
                if (soon != nullptr) {
                    *soon = true;
                }
                spared.push_back(victim);
                continue;
            }
        }
        // A lingering connection has had its answer, so its end is not worth a warning.
        if (victimTier > 0) {
            BRAX_LOG(plumex::kTraceWarning, "%s: %s, %lld ms without a completed request, closed", why,
                     victim->peer.c_str(), millisOf(now - victim->placeSince));
        }
        if (victim->phase == Phase::WEBSOCKET) {
            victim->session->close(ws::CLOSE_POLICY_VIOLATION, "connections at their bound");
            victim->session->flush();
        }
        close(*victim);
        return true;
    }
    // As many were read without one that could go: the next look goes on.
    if (soon != nullptr) {
        *soon = true;
    }
    return false;
}

// The session's bytes are added here because refresh() leaves them out of `counted`.
std::size_t ServerLoop::heldBy(const Connection& connection) const
{
    return connection.counted + (connection.session != nullptr
                                     ? connection.session->queuedBytes() + connection.session->subscriptionBytes()
                                     : 0);
}

// Closes the connection holding the most, again and again, until the budget fits. It gives up when
// no connection holds anything: what is left then is counted elsewhere, such as answers posted but
// not yet taken.
void ServerLoop::shed()
{
    while (mBudget.over()) {
        Connection* heaviest = nullptr;
        std::size_t most = 0;
        for (auto& [id, connection] : mConnections) {
            const std::size_t held = connection.dead ? 0 : heldBy(connection);
            if (held > most) {
                most = held;
                heaviest = &connection;
            }
        }
        if (heaviest == nullptr) {
            return;
        }
        BRAX_LOG(plumex::kTraceWarning, "buffers of all connections at %zu of %zu bytes: %s holding %zu closed",
                 mBudget.used(), mBudget.total(), heaviest->peer.c_str(), most);
        // A WebSocket connection is spared once: the first pick empties it and starts its closing,
        // a second pick closes it. Each pass thus uses up a connection or its one reprieve, so the
        // loop ends.
        if (heaviest->phase == Phase::WEBSOCKET && !heaviest->shed) {
            // What it was receiving goes, what it was sent not begun goes, and its close frame
            // tells it why.
            heaviest->shed = true;
            heaviest->frames = std::make_unique<ws::FrameReader>(mLimits.maxMessageSize);
            std::string().swap(heaviest->message);
            heaviest->inMessage = false;
            heaviest->session->shed();
            // Also reports the session as closed, so that its subscriptions go.
            markClosing(*heaviest, Clock::now());
            refresh(*heaviest);
        } else {
            close(*heaviest);
        }
    }
}

// Builds mNextDeadline anew from the living connections. refresh() only lowers that value, so it
// can be earlier than any real deadline; the cost is one look that finds nothing due. A connection
// holds just the earliest of its due times, and the branches find out which one it was.
void ServerLoop::expire(Clock::time_point now)
{
    mNextDeadline = Clock::time_point::max();
    for (auto& [id, connection] : mConnections) {
        if (connection.dead || connection.deadline > now) {
            if (!connection.dead) {
                mNextDeadline = std::min(mNextDeadline, connection.deadline);
            }
            continue;
        }
        if (connection.phase == Phase::WEBSOCKET) {
            if (connection.closing && connection.closeDue <= now) {
                close(connection);
                continue;
            }
            // max() means that no message is under way. It is ruled out first, since adding the
            // bound to it would overflow.
            if (!connection.closing && connection.messageSince != Clock::time_point::max() &&
                connection.messageSince + mLimits.bound <= now) {
                BRAX_LOG(plumex::kTraceWarning, "WebSocket message of %s not whole within %lld ms, connection closed",
                         connection.peer.c_str(), millisOf(mLimits.bound));
                beginClosing(connection, ws::CLOSE_POLICY_VIOLATION, "message not whole in time", now);
            } else if (!connection.closing && connection.session->subscriptions() == 0 &&
                       connection.lastFrame + mLimits.keepAlive <= now) {
                BRAX_LOG(plumex::kTraceInfo, "WebSocket connection of %s without a subscription idle for %lld ms, closed",
                         connection.peer.c_str(), millisOf(mLimits.keepAlive));
                beginClosing(connection, ws::CLOSE_NORMAL, "idle", now);
            } else if (connection.session->subscriptions() > 0 && connection.lastFrame + mLimits.keepAlive <= now) {
                // Served while it has subscriptions: looked at again an idle time later.
                connection.lastFrame = now;
            }
            // Works out the next deadline and enters it in mNextDeadline, which was reset above;
            // without this the connection would not be woken for.
            if (!connection.dead) {
                refresh(connection);
            }
            continue;
        }
        if (connection.answering && !connection.out.empty() && connection.answerDue <= now) {
            BRAX_LOG(plumex::kTraceWarning, "answer to %s not taken within %lld ms, connection closed",
                     connection.peer.c_str(), millisOf(mLimits.bound));
            close(connection);
        } else if ((connection.phase == Phase::READING || connection.phase == Phase::DISCARDING) &&
                   connection.requestDue <= now) {
            // A kept connection is merely idle between requests, which is ordinary; otherwise a
            // request was begun or awaited and did not come in time.
            if (connection.kept) {
                BRAX_LOG(plumex::kTraceDebug, "kept connection of %s idle for %lld ms, closed", connection.peer.c_str(),
                         millisOf(mLimits.keepAlive));
            } else {
                BRAX_LOG(plumex::kTraceWarning, "request of %s not whole within %lld ms, connection closed",
                         connection.peer.c_str(), millisOf(mLimits.bound));
            }
            close(connection);
        } else if (connection.phase == Phase::LINGERING && connection.lingerDue <= now) {
            close(connection);
        } else {
            refresh(connection);
        }
    }
}

// Leaves the bytes in mScratch, where they last until the next call for any connection. Returns
// their number, 0 when the peer has ended its side, or kNothingYet when there are none; callers
// must test for kNothingYet before treating the rest as an end or an error.
ssize_t ServerLoop::receive(const Connection& connection)
{
    for (;;) {
        const ssize_t received = ::recv(connection.fd, mScratch.data(), mScratch.size(), MSG_DONTWAIT);
        if (received >= 0 || errno != EINTR) {
            return received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? kNothingYet : received;
        }
    }
}

// What becomes of the bytes depends on the phase: LINGERING drops them, DISCARDING counts them
// off, READING adds them to `in` and parses. Each read can change the phase or close the
// connection, so both are tested again before the next.
void ServerLoop::readHttp(Connection& connection, Clock::time_point now)
{
    for (int turn = 0; turn < kReadsPerTurn && !connection.dead; ++turn) {
        const bool wanted = (connection.phase == Phase::READING && !connection.answering) ||
                            connection.phase == Phase::DISCARDING || connection.phase == Phase::LINGERING;
        if (!wanted) {
            // Served meanwhile: the rest waits in the socket. A peer gone for good is seen by
            // the answer's write.
            break;
        }
        const ssize_t received = receive(connection);
        if (received == kNothingYet) {
            break;
        }
        if (received <= 0) {
            if (received == 0 && connection.phase == Phase::READING && !connection.in.empty()) {
                // The peer is done sending: what it sent whole is still answered.
                connection.peerDone = true;
                advanceHttp(connection, now);
                if (connection.phase == Phase::SERVING) {
                    connection.closeAfter = true;
                    refresh(connection);
                    return;
                }
            }
            close(connection);
            return;
        }
        const auto size = static_cast<std::size_t>(received);
        if (connection.phase == Phase::LINGERING) {
            continue;
        }
        std::size_t from = 0;
        if (connection.phase == Phase::DISCARDING) {
            // With 100 bytes left to discard and 300 received, 100 are skipped and 200 begin the
            // next request. With 60 received, 40 stay to be discarded and nothing is kept.
            from = static_cast<std::size_t>(std::min<std::uint64_t>(connection.discardLeft, size));
            connection.discardLeft -= from;
            if (connection.discardLeft > 0) {
                continue;
            }
            // The refused request is done once its answer is out too.
            connection.phase = Phase::READING;
            connection.in.append(mScratch.data() + from, size - from);
            // An answer that went out during the discarding was left uncompleted by writeHttp(),
            // so it is completed here. If bytes remain in `out`, writeHttp() does it once they are
            // sent.
            if (connection.out.empty()) {
                completeAnswer(connection, now);
            }
            continue;
        }
        connection.in.append(mScratch.data() + from, size - from);
        advanceHttp(connection, now);
    }
    if (!connection.dead) {
        refresh(connection);
    }
}

// Parses what `in` holds, but only while reading with no answer under way: a connection's requests
// are served one at a time, and a next one sent early stays in `in` until completeAnswer() comes
// back here.
void ServerLoop::advanceHttp(Connection& connection, Clock::time_point now)
{
    if (connection.dead || connection.phase != Phase::READING || connection.answering) {
        return;
    }
    if (connection.in.empty() && !connection.reader.begun()) {
        refresh(connection);
        return;
    }
    if (connection.kept) {
        // The next request's first byte: its bound starts.
        connection.kept = false;
        connection.requestDue = now + mLimits.bound;
    }
    const HttpRequestReader::Result result = connection.reader.read(connection.in);
    release(connection.in);
    switch (result) {
    case HttpRequestReader::Result::NEED_MORE:
        // Sent once per request, however many reads its body takes. `answering` stays false, so
        // writeHttp() does not mistake these bytes for the answer.
        if (connection.reader.continueWanted() && !connection.continueSent) {
            connection.continueSent = true;
            connection.out += kContinue;
            writeHttp(connection, now);
        }
        break;
    case HttpRequestReader::Result::WHOLE:
        connection.continueSent = false;
        dispatch(connection, connection.reader.take(), now);
        break;
    case HttpRequestReader::Result::REFUSED: {
        // Taken as a copy, since the reader is reset before the refusal is used.
        const HttpRequestReader::Refusal refusal = connection.reader.refusal();
        connection.reader.reset();
        connection.continueSent = false;
        BRAX_LOG(plumex::kTraceWarning, "request of %s refused with %d: %s", connection.peer.c_str(), refusal.status,
                 refusal.reason.c_str());
        const std::string bytes =
            answerBytes(errorAnswer(refusal.status, refusal.reason), refusal.discard > 0, refusal.method);
        // With bytes to discard the connection lives on, and they must be skipped or they would be
        // read as the next request. For a discard of 1000 with 300 in the buffer, 700 are left and
        // the phase is DISCARDING; with 1200 in the buffer, the last 200 stay as the next request.
        // With nothing to discard, the connection ends after the answer.
        if (refusal.discard > 0) {
            const std::size_t dropped = static_cast<std::size_t>(std::min<std::uint64_t>(refusal.discard, connection.in.size()));
            connection.in.erase(0, dropped);
            connection.discardLeft = refusal.discard - dropped;
            connection.phase = connection.discardLeft > 0 ? Phase::DISCARDING : Phase::SERVING;
            startAnswer(connection, bytes, false, now);
        } else {
            connection.in.clear();
            connection.phase = Phase::SERVING;
            startAnswer(connection, bytes, true, now);
        }
        break;
    }
    }
    if (!connection.dead) {
        refresh(connection);
    }
}

// From here until completeAnswer() the connection reads no further request.
void ServerLoop::dispatch(Connection& connection, HttpRequest request, Clock::time_point now)
{
    connection.phase = Phase::SERVING;
    release(connection.in);
    if (request.upgradesToWebSocket()) {
        // Answered here: the handshake needs no handler, and the connection stays with the loop.
        const HttpAnswer answer = webSocketHandshake(request);
        // Only a 101 turns the connection into a WebSocket; with any other status it closes after
        // the answer.
        connection.upgradeAfter = answer.status == 101;
        startAnswer(connection, answerBytes(answer, connection.upgradeAfter, request.method), !connection.upgradeAfter,
                    now);
        return;
    }
    // Measured before the request is moved away. The bytes have left the connection's buffers but
    // are still memory held for it, so refresh() counts them until the answer is taken.
    connection.servingBytes = request.body.size() + request.target.size();
    {
        std::lock_guard<std::mutex> guard(mReadyMutex);
        mReadyOrder.push_back(connection.id);
        mReady[connection.id] = std::move(request);
    }
    refresh(connection);
    // Called after the request is queued, since a thread may look for it at once. False means that
    // the threads have stopped and no answer would come.
    if (!mThreads.run([this] { serveNext(); })) {
        close(connection);
    }
}

// Appends to `out`, where a "100 Continue" may still be waiting to go first. A wish to close, once
// set, is kept. The write may finish at once and take the connection on to its next request or
// close it, so callers must look at `dead` afterwards.
void ServerLoop::startAnswer(Connection& connection, std::string bytes, bool close, Clock::time_point now)
{
    connection.out += bytes;
    connection.answering = true;
    connection.closeAfter = connection.closeAfter || close;
    connection.answerDue = now + mLimits.bound;
    writeHttp(connection, now);
}

// Sends what the socket takes and leaves the rest to refresh(), which asks for EPOLLOUT.
// MSG_NOSIGNAL makes a vanished peer an error to handle here instead of a signal that ends the
// process.
void ServerLoop::writeHttp(Connection& connection, Clock::time_point now)
{
    while (!connection.out.empty()) {
        const ssize_t sent =
            ::send(connection.fd, connection.out.data(), connection.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                break;
            }
            close(connection);  // the peer is gone
            return;
        }
        connection.out.erase(0, static_cast<std::size_t>(sent));
    }
    release(connection.out);
    // While a refused body is still being discarded the answer is not complete, even when fully
    // sent: readHttp() finishes it after the last of those bytes.
    if (connection.out.empty() && connection.answering && connection.phase != Phase::DISCARDING) {
        completeAnswer(connection, now);
        return;
    }
    refresh(connection);
}

// Takes the connection on once its answer is out: to its end, to the WebSocket the answer agreed
// to, or to its next request. Ending comes first, so a peer that is done sending is not upgraded.
void ServerLoop::completeAnswer(Connection& connection, Clock::time_point now)
{
    mRoomAwaited = false;  // it can make room now
    connection.answering = false;
    connection.answerDue = Clock::time_point::max();
    if (connection.closeAfter || connection.peerDone) {
        linger(connection, now);
        return;
    }
    if (connection.upgradeAfter) {
        becomeWebSocket(connection, now);
        return;
    }
    connection.phase = Phase::READING;
    connection.placeSince = now;
    // With nothing buffered the peer may idle for keepAlive; bytes already there have begun a
    // request, which gets the request bound.
    connection.kept = connection.in.empty();
    connection.requestDue = now + (connection.kept ? mLimits.keepAlive : mLimits.bound);
    // A request sent right behind is read now, and waits its turn at the request threads.
    advanceHttp(connection, now);
    if (!connection.dead) {
        refresh(connection);
    }
}

void ServerLoop::linger(Connection& connection, Clock::time_point now)
{
    // The sending side ends after the answer; what the peer still sends is dropped until it
    // ends too, so that a reset does not take the answer with it.
    ::shutdown(connection.fd, SHUT_WR);
    connection.phase = Phase::LINGERING;
    connection.placeSince = now;
    connection.in.clear();
    release(connection.in);
    // Not moved by bytes that still arrive: a peer that goes on sending is closed 2000 ms after
    // its answer all the same.
    connection.lingerDue = now + kLingerLimit;
    refresh(connection);
}

void ServerLoop::becomeWebSocket(Connection& connection, Clock::time_point now)
{
    connection.phase = Phase::WEBSOCKET;
    connection.placeSince = now;
    connection.lastFrame = now;
    const std::uint64_t id = connection.id;
    // The callback holds the id and not the connection, because others share the session and may
    // use it after the connection has been erased.
    connection.session = std::make_shared<WsSession>(connection.socket, mLimits.maxSendQueue, mBudget,
                                                     [this, id] { wakeFor(id); });
    connection.frames = std::make_unique<ws::FrameReader>(mLimits.maxMessageSize);
    // Bytes that came in right behind the handshake request are the first frames, and epoll will
    // not report them again.
    if (!connection.in.empty()) {
        connection.frames->append(connection.in.data(), connection.in.size());
        std::string().swap(connection.in);
        takeFrames(connection, now);
    }
    if (!connection.dead) {
        refresh(connection);
    }
}

// Bytes go to the frame reader until closing begins; after that they are read and dropped, so that
// the peer's end is reached behind them.
void ServerLoop::readWebSocket(Connection& connection, Clock::time_point now)
{
    for (int turn = 0; turn < kReadsPerTurn && !connection.dead; ++turn) {
        const ssize_t received = receive(connection);
        if (received == kNothingYet) {
            break;
        }
        if (received <= 0) {
            close(connection);  // the peer closed the connection, or it broke
            return;
        }
        if (connection.closing) {
            continue;  // only the peer's end is awaited
        }
        connection.frames->append(mScratch.data(), static_cast<std::size_t>(received));
        takeFrames(connection, now);
    }
    if (connection.dead) {
        return;
    }
    // The session may have been closed by its user and not by this loop; attendWebSocket() then
    // sends what is queued and starts the time limit.
    if (connection.closing || connection.session->isClosing()) {
        attendWebSocket(connection, now);
    } else {
        refresh(connection);
    }
}

// Stops as soon as a message is handed over, so that a connection's messages are handled one at a
// time; later frames stay in the reader until attendWebSocket() calls again. In the switch,
// `continue` goes on to the next frame, while `break` reaches the one behind it and leaves the
// loop.
void ServerLoop::takeFrames(Connection& connection, Clock::time_point now)
{
    ws::Frame frame;
    while (!connection.closing && !connection.dead && connection.session->handedOver() == 0) {
        switch (connection.frames->next(frame)) {
        case ws::FrameReader::Result::FRAME:
            connection.lastFrame = now;
            handleFrame(connection, frame, now);
            continue;
        case ws::FrameReader::Result::NEED_MORE:
            break;
        case ws::FrameReader::Result::TOO_LARGE:
            beginClosing(connection, ws::CLOSE_TOO_BIG, "message too large", now);
            break;
        case ws::FrameReader::Result::PROTOCOL_ERROR:
            beginClosing(connection, ws::CLOSE_PROTOCOL_ERROR, "protocol error", now);
            break;
        }
        break;
    }
    if (connection.dead) {
        return;
    }
    // Frames waiting behind a message being handled wait for the server, not for the peer.
    const bool partial =
        connection.inMessage || (connection.frames->pending() > 0 && connection.session->handedOver() == 0);
    // The time runs from the first byte of an unfinished message and is not moved by later ones,
    // so a peer that trickles bytes gains no time.
    if (!partial) {
        connection.messageSince = Clock::time_point::max();
    } else if (connection.messageSince == Clock::time_point::max()) {
        connection.messageSince = now;
    }
}

// Control frames may arrive between the fragments of a message, so they return before `message` is
// touched. The others gather in it: "ab" without fin, then a continuation "cd" with fin, is handed
// over as "abcd".
void ServerLoop::handleFrame(Connection& connection, ws::Frame& frame, Clock::time_point now)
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
            // The status is the payload's first two bytes, high byte first: 3 and 232 give 3 * 256
            // + 232 = 1000. The casts keep a byte above 127 from turning negative.
            status = static_cast<std::uint16_t>((static_cast<unsigned char>(frame.payload[0]) << 8) |
                                                static_cast<unsigned char>(frame.payload[1]));
        }
        beginClosing(connection, status, "", now);
        return;
    }
    case ws::CONTINUATION:
        if (!connection.inMessage) {
            beginClosing(connection, ws::CLOSE_PROTOCOL_ERROR, "continuation without a message", now);
            return;
        }
        connection.message += frame.payload;
        break;
    default:  // text or binary: every message is a JSON text
        if (connection.inMessage) {
            beginClosing(connection, ws::CLOSE_PROTOCOL_ERROR, "message inside a fragmented message", now);
            return;
        }
        connection.message = std::move(frame.payload);
        connection.inMessage = true;
        break;
    }
    // Checked on the sum, as fragments that each fit can exceed the limit together: with a limit
    // of 100, two of 60 make 120.
    if (connection.message.size() > mLimits.maxMessageSize) {
        beginClosing(connection, ws::CLOSE_TOO_BIG, "message too large", now);
        return;
    }
    if (frame.fin) {
        connection.inMessage = false;
        // A whole message counts as a completed request, which makes this connection a later
        // choice for makeRoom().
        connection.placeSince = now;
        mRoomAwaited = false;
        // Counted while it waits to be handled; one more than its size, so that an empty one
        // counts too.
        const std::size_t size = connection.message.size();
        mBudget.take(size);
        connection.session->handOver(size + 1);
        // Holds no object, only a deleter that runs when the last copy goes, on whichever thread
        // that is. For a message of 10 bytes it gives back the 10 taken from the budget and the 11
        // handed over. The session is held weakly, so that a waiting message does not keep it
        // alive through this.
        std::shared_ptr<void> handling(nullptr, [budget = &mBudget, session = std::weak_ptr<WsSession>(connection.session),
                                                 size](void*) {
            budget->give(size);
            if (const auto open = session.lock()) {
                open->handled(size + 1);
            }
        });
        mOnMessage(connection.session, std::move(connection.message), std::move(handling));
        std::string().swap(connection.message);
    }
}

// Called when the session asks for attention, when the socket can take more, and while closing.
// Frames held back behind a handled message are taken before the flush, so that replies they
// cause, such as a pong, go out with it.
void ServerLoop::attendWebSocket(Connection& connection, Clock::time_point now)
{
    WsSession& session = *connection.session;
    if (!connection.closing && session.handedOver() == 0 && connection.frames->pending() > 0) {
        takeFrames(connection, now);  // the message before was handled
        if (connection.dead) {
            return;
        }
    }
    session.flush();
    if (session.isBroken()) {
        close(connection);
        return;
    }
    if (session.isClosing()) {
        markClosing(connection, now);
    }
    refresh(connection);
}

// Starts the closing from this side, or answers the peer's close frame. The connection stays open
// until the peer ends its side or closeDue passes.
void ServerLoop::beginClosing(Connection& connection, std::uint16_t status, const std::string& reason,
                              Clock::time_point now)
{
    connection.session->close(status, reason);
    markClosing(connection, now);
}

// The limit starts anew whenever bytes went out since it was set: a peer still taking its backlog
// is given another 5000 ms, while one that takes nothing is closed when the first 5000 ms are
// over. mOnClosed runs only on the first call, and close() tests the same flag so as not to repeat
// it.
void ServerLoop::markClosing(Connection& connection, Clock::time_point now)
{
    const std::uint64_t written = connection.session->written();
    if (!connection.closing || written != connection.writtenWhenDue) {
        connection.closeDue = now + kCloseLimit;
        connection.writtenWhenDue = written;
    }
    if (!connection.closing) {
        connection.closing = true;
        mOnClosed(connection.session.get());
    }
}

// Must follow any change to the phase, the buffers or the due times: otherwise epoll goes on
// watching for the old events, or a deadline is missed.
void ServerLoop::refresh(Connection& connection)
{
    if (connection.dead) {
        return;
    }
    std::uint32_t events = 0;
    Clock::time_point deadline = Clock::time_point::max();
    // As memory: what a buffer has room for is held as much as what it holds.
    std::size_t held =
        connection.in.capacity() + connection.out.capacity() + connection.reader.held() + connection.servingBytes;
    if (connection.phase == Phase::WEBSOCKET) {
        // While a message is being handled the next ones wait in the socket; a closing
        // connection is read for its end.
        // The peer's end is seen all the same.
        events = EPOLLRDHUP | (connection.closing || connection.session->handedOver() == 0 ? EPOLLIN : 0u);
        if (connection.session->flush()) {
            events |= EPOLLOUT;
        }
        held += connection.frames->held() + connection.message.capacity();
        if (connection.closing) {
            deadline = connection.closeDue;
        } else {
            // A messageSince of max() is not added to, as the sum would overflow; only the idle
            // limit counts then.
            deadline = std::min(connection.messageSince == Clock::time_point::max()
                                    ? Clock::time_point::max()
                                    : connection.messageSince + mLimits.bound,
                                connection.lastFrame + mLimits.keepAlive);
        }
    } else {
        // While a request is served or its answer is going out, further bytes stay in the socket,
        // so a peer sending ahead does not fill this side's memory.
        const bool reading = (connection.phase == Phase::READING && !connection.answering) ||
                             connection.phase == Phase::DISCARDING || connection.phase == Phase::LINGERING;
        events = (reading ? EPOLLIN : 0u) | (connection.out.empty() ? 0u : EPOLLOUT);
        // The answer's limit applies to sending only. While the handler still runs, the connection
        // has no deadline.
        if (connection.answering && !connection.out.empty()) {
            deadline = connection.answerDue;
        }
        if (connection.phase == Phase::READING || connection.phase == Phase::DISCARDING) {
            deadline = std::min(deadline, connection.requestDue);
        } else if (connection.phase == Phase::LINGERING) {
            deadline = std::min(deadline, connection.lingerDue);
        }
    }
    if (events != connection.watched) {
        epoll_event event{};
        event.events = events;
        event.data.u64 = connection.id;
        if (::epoll_ctl(mEpoll, EPOLL_CTL_MOD, connection.fd, &event) == 0) {
            // Recorded only when epoll took the change, so that the next refresh tries again after
            // a failure.
            connection.watched = events;
        }
    }
    connection.deadline = deadline;
    // Lowered here and never raised; expire() works it out anew.
    mNextDeadline = std::min(mNextDeadline, deadline);
    mBudget.recount(connection.counted, held);
}

// Leaves the entry in the map, since callers up the stack still hold references to it; they must
// look at `dead` before going on. A second call does nothing, so mLive goes down once per
// connection.
void ServerLoop::close(Connection& connection)
{
    if (connection.dead) {
        return;
    }
    connection.dead = true;
    mAnyDead = true;
    --mLive;
    mRoomAwaited = false;
    ::epoll_ctl(mEpoll, EPOLL_CTL_DEL, connection.fd, nullptr);
    if (connection.phase == Phase::SERVING) {
        // A request not yet taken by a request thread is dropped with its bytes.
        std::lock_guard<std::mutex> guard(mReadyMutex);
        mReady.erase(connection.id);
    }
    // A message being handled may still hold the session, so the session is shut down instead of
    // the socket being closed beneath it. Its end is reported here unless markClosing() has done
    // so.
    if (connection.session != nullptr) {
        connection.session->shutdown();
        if (!connection.closing) {
            mOnClosed(connection.session.get());
        }
    } else {
        try {
            connection.socket.close();
        } catch (const Poco::Exception&) {
            // Closed already.
        }
    }
    mBudget.recount(connection.counted, 0);
}

// Destroys the dead connections, so it may run only where no reference to one is in use: after the
// posted work, after a stop's pass and at the end of a turn. The flag spares the walk over all
// connections when none has died.
void ServerLoop::sweep()
{
    if (!mAnyDead) {
        return;
    }
    mAnyDead = false;
    for (auto entry = mConnections.begin(); entry != mConnections.end();) {
        entry = entry->second.dead ? mConnections.erase(entry) : std::next(entry);
    }
}

} // namespace kelp::detail
