#include "platform/brax/server/RequestGate.h"

#include "platform/brax/core/Log.h"

#include <Poco/Net/NetException.h>
#include <Poco/Net/StreamSocketImpl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelp::detail {

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The value of a header of the head (the lines before the empty one), or "". The gate looks at
// every request's bytes each time more of them come, so nothing here is copied.
std::string_view headerValue(std::string_view head, std::string_view name)
{
    std::size_t start = head.find("\r\n");
    while (start != std::string_view::npos && start + 2 < head.size()) {
        const std::size_t lineStart = start + 2;
        const std::size_t lineEnd = head.find("\r\n", lineStart);
        const std::string_view line = head.substr(lineStart, lineEnd == std::string_view::npos
                                                                 ? std::string_view::npos
                                                                 : lineEnd - lineStart);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && sameIgnoringCase(trimmed(line.substr(0, colon)), name)) {
            return trimmed(line.substr(colon + 1));
        }
        start = lineEnd;
    }
    return {};
}

} // namespace

bool requestArrived(std::string_view bytes, std::size_t window)
{
    if (bytes.size() >= window) {
        return true;
    }
    const std::size_t headEnd = bytes.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) {
        return false;
    }
    const std::string_view head = bytes.substr(0, headEnd + 2);
    const std::size_t bodyStart = headEnd + 4;
    if (sameIgnoringCase(headerValue(head, "Expect"), "100-continue")) {
        // The client sends its body once the request thread has told it to go on.
        return true;
    }
    if (sameIgnoringCase(headerValue(head, "Transfer-Encoding"), "chunked")) {
        // The last chunk, of size 0, then the empty line after the (absent) trailers.
        const bool last = bytes.find("\r\n0\r\n\r\n", bodyStart - 2) != std::string_view::npos ||
                          bytes.substr(bodyStart, 5) == "0\r\n\r\n";
        return last;
    }
    const std::string_view length = headerValue(head, "Content-Length");
    if (length.empty()) {
        return true;
    }
    unsigned long long declared = 0;
    const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), declared);
    if (error != std::errc() || end != length.data() + length.size()) {
        // The request thread refuses it.
        return true;
    }
    return bytes.size() - bodyStart >= declared;
}

RequestGate::RequestGate(const Poco::Net::ServerSocket& socket, const Limits& limits, Ready ready, Promote promote)
    : mSocket(socket), mLimits(limits), mReady(std::move(ready)), mPromote(std::move(promote)), mPeeked(kWindow)
{
    if (::pipe2(mWake, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw Poco::Net::NetException("no wake pipe for the request gate");
    }
    mEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = mWake[0];
    if (mEpoll < 0 || ::epoll_ctl(mEpoll, EPOLL_CTL_ADD, mWake[0], &event) != 0) {
        const int error = errno;
        if (mEpoll >= 0) {
            ::close(mEpoll);
        }
        ::close(mWake[0]);
        ::close(mWake[1]);
        throw Poco::Net::NetException(std::string("no descriptor set for the request gate: ") + std::strerror(error));
    }
    mSocket.setBlocking(false);
}

RequestGate::~RequestGate()
{
    stop(true);
    ::close(mEpoll);
    ::close(mWake[0]);
    ::close(mWake[1]);
}

bool RequestGate::watch(int fd, const std::string& peer, bool add)
{
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    event.data.fd = fd;
    if (::epoll_ctl(mEpoll, add ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &event) != 0 &&
        (add || errno != ENOENT || ::epoll_ctl(mEpoll, EPOLL_CTL_ADD, fd, &event) != 0)) {
        BRAX_LOG(plumex::kTraceWarning, "connection of %s not watched: %s, closed", peer.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

void RequestGate::start()
{
    if (!mPromote()) {
        throw Poco::Net::NetException("no thread for the request gate");
    }
}

std::optional<Poco::Net::StreamSocket> RequestGate::lead()
{
    if (!takeGate(true)) {
        return std::nullopt;
    }
    for (;;) {
        std::optional<Whole> found;
        try {
            found = run();
        } catch (...) {
            leaveGate();  // a stop never waits for a thread that is gone
            throw;
        }
        // Left before the promotion, so that the promoted thread takes the gate at once instead
        // of waiting for this one.
        leaveGate();
        if (!found) {
            return std::nullopt;
        }
        if (mPromote()) {
            Poco::Net::StreamSocket own = found->socket;
            std::lock_guard<std::mutex> guard(mMutex);
            found->socket = Poco::Net::StreamSocket();
            return own;
        }
        // No thread can take the gate over: this one runs it on, and the request is queued.
        const bool again = takeGate(false);
        handOver(*found);
        if (!again) {
            return std::nullopt;
        }
    }
}

bool RequestGate::takeGate(bool wait)
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (wait) {
        // The thread that handed the gate over may not have left it yet.
        mRoleFree.wait(lock, [this] { return mStopped || !mLeading; });
    }
    if (mStopped || mLeading) {
        return false;
    }
    mLeading = true;
    return true;
}

void RequestGate::leaveGate()
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mLeading = false;
    }
    mRoleFree.notify_all();
}

void RequestGate::wake()
{
    const char wake = 1;
    if (::write(mWake[1], &wake, 1) < 0 && errno != EAGAIN) {
        BRAX_LOG(plumex::kTraceWarning, "request gate not woken: %d", errno);
    }
}

void RequestGate::stop(bool abortCurrent)
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mStopped) {
            return;
        }
        mStopped = true;
        // A request still arriving has run nothing yet: it goes at once. One being answered
        // is cut only when asked to.
        for (auto served = mServed.begin(); served != mServed.end();) {
            if (abortCurrent || served->second.deadline != Clock::time_point::max()) {
                ::shutdown(served->first, SHUT_RDWR);
                served = mServed.erase(served);
            } else {
                ++served;
            }
        }
        mHeld.clear();
        mGivenBack.clear();
    }
    mRoleFree.notify_all();
    wake();
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mRoleFree.wait(lock, [this] { return !mLeading; });
    }
    mWaiting.clear();
    mSocket.close();
}

bool RequestGate::stopping() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mStopped;
}

bool RequestGate::arrived(const Poco::Net::StreamSocket& socket)
{
    std::lock_guard<std::mutex> guard(mMutex);
    const auto served = mServed.find(socket.impl()->sockfd());
    if (served == mServed.end()) {
        return false;
    }
    served->second.deadline = Clock::time_point::max();
    return true;
}

void RequestGate::rearm(int fd)
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        const auto served = mServed.find(fd);
        if (served == mServed.end()) {
            return;
        }
        served->second.deadline = Clock::now() + mLimits.bound;
        // The gate sleeps until a time no later than this deadline anyway, and looks at every
        // deadline then: waking it on every request of a busy connection is a switch for
        // nothing.
        if (served->second.deadline >= mGateWakes) {
            return;
        }
    }
    wake();
}

void RequestGate::release(int fd)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mServed.erase(fd);
}

void RequestGate::hold(int fd, const Poco::Net::StreamSocket& socket)
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        const auto served = mServed.find(fd);
        std::string peer = served != mServed.end() ? served->second.peer : std::string();
        if (served != mServed.end()) {
            mServed.erase(served);
        }
        if (!mStopped) {
            mGivenBack[std::this_thread::get_id()].push_back({socket, std::move(peer), Clock::now()});
        }
    }
}

void RequestGate::heldDone()
{
    bool wakeGate = false;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        const auto given = mGivenBack.find(std::this_thread::get_id());
        if (given == mGivenBack.end()) {
            return;
        }
        if (!mStopped) {
            // Watched before the gate can know of it (it takes mHeld under this lock), so a
            // connection the gate closes is never added after its descriptor went to another.
            for (Held& held : given->second) {
                if (watch(held.socket.impl()->sockfd(), held.peer, false)) {
                    mHeld.push_back(std::move(held));
                }
            }
            // The gate sleeps no longer than its idle time while it has connections out (see
            // run()), so only a gate asleep past it must be woken to look at the new one.
            wakeGate = Clock::now() + mLimits.keepAlive < mGateWakes;
        }
        mGivenBack.erase(given);
    }
    if (wakeGate) {
        wake();
    }
}

std::optional<RequestGate::Whole> RequestGate::run()
{
    std::vector<epoll_event> events(64);
    std::vector<std::pair<int, std::uint32_t>> ready;
    for (;;) {
        auto now = Clock::now();
        auto next = now + std::chrono::hours(1);
        {
            std::lock_guard<std::mutex> guard(mMutex);
            if (mStopped) {
                return std::nullopt;
            }
            // Awake: a deadline set from now on is looked at only if the gate is woken for it.
            mGateWakes = Clock::time_point::min();
            // A request that a request thread still reads past its bound: the thread's read
            // ends, and nothing of the request runs.
            for (auto served = mServed.begin(); served != mServed.end();) {
                if (served->second.deadline <= now) {
                    BRAX_LOG(plumex::kTraceWarning, "request of %s not whole within %lld ms, connection closed",
                             served->second.peer.c_str(), static_cast<long long>(mLimits.bound.count()));
                    ::shutdown(served->first, SHUT_RDWR);
                    served = mServed.erase(served);
                    continue;
                }
                next = std::min(next, served->second.deadline);
                ++served;
            }
            // A connection out at the request threads gets its next deadline, a request's bound
            // or a kept connection's idle time, from now on: a gate that sleeps no longer than
            // the shorter of the two looks at it in time without being woken for it, however
            // often the connection comes and goes.
            if (!mServed.empty() || !mGivenBack.empty() || !mHeld.empty()) {
                next = std::min(next, now + std::min(mLimits.bound, mLimits.keepAlive));
            }
        }
        takeHeld(now);
        const bool listening = now >= mAcceptPaused;
        if (listening != mListening) {
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = mSocket.impl()->sockfd();
            if (::epoll_ctl(mEpoll, listening ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, event.data.fd, &event) == 0) {
                mListening = listening;
            } else {
                BRAX_LOG(plumex::kTraceError, "listening socket not watched: %s", std::strerror(errno));
            }
        }
        if (!listening) {
            next = std::min(next, mAcceptPaused);
        }
        for (const Waiting& waiting : mWaiting) {
            next = std::min(next, waiting.deadline);
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
        {
            std::lock_guard<std::mutex> guard(mMutex);
            mGateWakes = next;
        }
        const int count = ::epoll_wait(mEpoll, events.data(), static_cast<int>(events.size()),
                                       static_cast<int>(std::max<long long>(wait, 0)));
        if (count < 0 && errno != EINTR) {
            BRAX_LOG(plumex::kTraceError, "request gate wait failed: %d", errno);
            return std::nullopt;
        }
        ready.clear();
        bool accepting = false;
        for (int i = 0; i < count; ++i) {
            const int fd = events[i].data.fd;
            if (fd == mWake[0]) {
                char drained[64];
                while (::read(mWake[0], drained, sizeof(drained)) > 0) {
                }
            } else if (mListening && fd == mSocket.impl()->sockfd()) {
                accepting = true;
            } else {
                const std::uint32_t happened = events[i].events;
                ready.emplace_back(fd, happened);
            }
        }
        std::sort(ready.begin(), ready.end());
        // Connections given back while the gate waited may be among those that have sent.
        now = Clock::now();
        takeHeld(now);
        std::vector<Waiting> kept;
        kept.reserve(mWaiting.size());
        for (Waiting& waiting : mWaiting) {
            const auto event = std::lower_bound(ready.begin(), ready.end(),
                                                std::make_pair(waiting.socket.impl()->sockfd(), std::uint32_t{0}));
            const std::uint32_t happened =
                event != ready.end() && event->first == waiting.socket.impl()->sockfd() ? event->second : 0;
            if ((happened != 0 || waiting.deadline <= now) &&
                settle(waiting, now, (happened & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0)) {
                continue;
            }
            if (happened != 0 && !watch(waiting.socket.impl()->sockfd(), waiting.peer, false)) {
                waiting.socket.close();
                continue;
            }
            kept.push_back(std::move(waiting));
        }
        mWaiting.swap(kept);
        if (accepting) {
            acceptAll(now);
        }
        if (mWhole.empty()) {
            continue;
        }
        for (std::size_t i = 0; i + 1 < mWhole.size(); ++i) {
            handOver(mWhole[i]);
        }
        // The last request found whole is for this thread, the one its bytes woke, to answer
        // while a promoted thread runs the gate on (lead()): a hand-over would wake a second
        // thread for it.
        Whole last = mWhole.back();
        {
            std::lock_guard<std::mutex> guard(mMutex);
            mWhole.back().socket = Poco::Net::StreamSocket();
        }
        mWhole.clear();
        return last;
    }
}

void RequestGate::handOver(Whole& whole)
{
    // Woken while the gate holds no lock, the request thread does not have to wait for it.
    const bool queued = mReady(whole.socket);
    // The gate lets go of its copy of a served connection under the lock the request thread
    // takes when it is done with it, so the socket is freed after every use of it there in an
    // order the threads see (its count is the socket library's own).
    std::lock_guard<std::mutex> guard(mMutex);
    if (!queued) {
        BRAX_LOG(plumex::kTraceWarning, "request threads' queue full, %s closed", whole.peer.c_str());
        whole.socket.close();
        mServed.erase(whole.fd);
    }
    whole.socket = Poco::Net::StreamSocket();
}

void RequestGate::takeHeld(Clock::time_point now)
{
    std::vector<Held> held;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        held.swap(mHeld);
    }
    for (Held& kept : held) {
        // Taken when the gate next looks, which may be up to the shorter of the bound and the idle
        // time after the give-back (the gate is not woken for it): the idle time is the peer's
        // since its answer ended.
        const Clock::time_point since = std::min(kept.givenBack, now);
        admit({kept.socket, since + mLimits.keepAlive, since, std::move(kept.peer), true, 0, 1});
    }
}

void RequestGate::acceptAll(Clock::time_point now)
{
    const int listening = mSocket.impl()->sockfd();
    for (;;) {
        const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return;
            }
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) {
                continue;
            }
            // Out of descriptors (or of memory): the waiting connection silent for the longest
            // makes room, and the listening socket, which stays readable, rests a while instead
            // of turning the gate into a spin.
            BRAX_LOG(plumex::kTraceWarning, "connection not accepted: %s; accepting again in %lld ms",
                     std::strerror(errno), static_cast<long long>(kAcceptBackOff.count()));
            dropOldestSilent("no descriptor left");
            mAcceptPaused = now + kAcceptBackOff;
            return;
        }
        Poco::Net::StreamSocket socket(new Poco::Net::StreamSocketImpl(fd));
        std::string peer;
        try {
            peer = socket.peerAddress().toString();
        } catch (const Poco::Exception&) {
            continue;  // gone meanwhile
        }
        if (!watch(fd, peer, true)) {
            socket.close();
            continue;
        }
        admit({socket, now + mLimits.bound, now, peer, false, 0, 1});
    }
}

void RequestGate::admit(Waiting waiting)
{
    if (mWaiting.size() >= mLimits.maxConnections && !dropOldestSilent("connections at their bound")) {
        BRAX_LOG(plumex::kTraceWarning, "%zu connections still sending, %s closed", mWaiting.size(),
                 waiting.peer.c_str());
        waiting.socket.close();
        return;
    }
    mWaiting.push_back(std::move(waiting));
}

bool RequestGate::dropOldestSilent(const char* why)
{
    auto oldest = mWaiting.end();
    for (auto waiting = mWaiting.begin(); waiting != mWaiting.end(); ++waiting) {
        if (waiting->seen == 0 && (oldest == mWaiting.end() || waiting->silentSince < oldest->silentSince)) {
            oldest = waiting;
        }
    }
    if (oldest == mWaiting.end()) {
        return false;
    }
    BRAX_LOG(plumex::kTraceWarning, "%s: %s, silent for %lld ms, closed", why, oldest->peer.c_str(),
             static_cast<long long>(
                 std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - oldest->silentSince).count()));
    oldest->socket.close();
    mWaiting.erase(oldest);
    return true;
}

bool RequestGate::settle(Waiting& waiting, Clock::time_point now, bool hungUp)
{
    const int fd = waiting.socket.impl()->sockfd();
    const ssize_t peeked = ::recv(fd, mPeeked.data(), mPeeked.size(), MSG_PEEK | MSG_DONTWAIT);
    if (peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        // Closed by the client before a request was whole.
        waiting.socket.close();
        return true;
    }
    const std::string_view bytes(mPeeked.data(), peeked > 0 ? static_cast<std::size_t>(peeked) : 0);
    if (!bytes.empty() && waiting.kept) {
        // The next request's first byte: its bound starts.
        waiting.kept = false;
        waiting.deadline = now + mLimits.bound;
    }
    waiting.seen = bytes.size();
    if (requestArrived(bytes, kWindow)) {
        // The request thread reads it all now (the gate watches it no more: it has sent).
        if (waiting.lowWater != 1) {
            const int one = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &one, sizeof(one));
        }
        // Handed over once every connection that has sent was looked at (run()).
        std::lock_guard<std::mutex> guard(mMutex);
        mServed[fd] = {waiting.socket, Clock::time_point::max(), waiting.peer};
        mWhole.push_back({waiting.socket, waiting.peer, fd});
        waiting.socket = Poco::Net::StreamSocket();
        return true;
    }
    if (hungUp) {
        waiting.socket.close();
        return true;
    }
    if (waiting.deadline <= now) {
        if (waiting.kept) {
            BRAX_LOG(plumex::kTraceDebug, "kept connection of %s idle for %lld ms, closed", waiting.peer.c_str(),
                     static_cast<long long>(mLimits.keepAlive.count()));
        } else {
            BRAX_LOG(plumex::kTraceWarning, "request of %s not whole within %lld ms, connection closed",
                     waiting.peer.c_str(), static_cast<long long>(mLimits.bound.count()));
        }
        waiting.socket.close();
        return true;
    }
    // The bytes stay in the socket for the request thread: the connection is polled again only
    // once more of them have come.
    const int more = static_cast<int>(bytes.size() + 1);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &more, sizeof(more));
    waiting.lowWater = more;
    return false;
}

} // namespace kelp::detail
