// The switch's server thread: the socket, the clients' connections and their framing.
#include "libwhorl/Sources/Receiver.h"

#include "libtundra/Sources/LOG/iAP2Log.h"
#include "libtundra/Sources/UTILS/iAP2Status.h"
#include "libtundra/Sources/UTILS/iAP2Utils.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <new>
#include <stdexcept>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace whorl {

namespace {

constexpr int kListenBacklog = 50;
constexpr int kWaitMillis = 250;
constexpr mode_t kSocketMode = 0660;
// Whole messages taken from one client in one pass, so that a client that floods the socket
// cannot starve the others; what is left is read in the next pass.
constexpr int kMessagesPerPass = 16;
// What one read may take: many messages of the usual sizes, so that a busy client costs a few
// calls per pass instead of two per message. A longer message grows its client's inbox as its
// bytes arrive, for as long as it is under reassembly.
constexpr std::size_t kInboxBytes = 64 * 1024;
constexpr int kAcceptsPerPass = 16;
constexpr int kEventsPerWait = 64;

bool groupId(const std::string& group, gid_t& gid)
{
    char* end = nullptr;
    const unsigned long number = std::strtoul(group.c_str(), &end, 10);
    if (end != nullptr && *end == '\0' && !group.empty()) {
        gid = static_cast<gid_t>(number);
        return true;
    }
    long suggested = sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    struct group entry {};
    struct group* found = nullptr;
    int error = 0;
    while ((error = getgrnam_r(group.c_str(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0 || found == nullptr) {
        return false;
    }
    gid = found->gr_gid;
    return true;
}

} // namespace

Receiver::Receiver(ClientManager* clientManager, Forwarder* forwarder, WhorlSettings settings)
    : mClientManager(clientManager), mForwarder(forwarder), mSettings(std::move(settings))
{
}

Receiver::~Receiver()
{
    stopReceiveMsg();
}

void Receiver::startReceiveMsg()
{
    if (mThread.joinable()) {
        return;
    }
    mStopRequested = false;
    std::unique_lock<std::mutex> lock(mStartMutex);
    mThreadStarted = false;
    mWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    try {
        mThread = std::thread([this] {
            setiAP2ThreadName("Whorl");
            receiveMsg();
        });
    } catch (const std::system_error&) {
        IAP2_LOGE("%s: iAP2 Receiver thread cannot created!!\n", __func__);
        return;
    }
    IAP2_LOGD("Wait cond signal .... ");
    mStartCondition.wait(lock, [this] { return mThreadStarted; });
    IAP2_LOGD("Recive cond sigal");
}

void Receiver::stopReceiveMsg()
{
    IAP2_LOGD("%s", __func__);
    mStopRequested = true;
    if (mWakeFd >= 0) {
        const uint64_t one = 1;
        // The wait ends at once instead of at its next time-out.
        if (write(mWakeFd, &one, sizeof(one)) < 0) {
            IAP2_LOGW("    wake of the server thread failed error[%d][%s]", errno, strerror(errno));
        }
    }
    if (mThread.joinable()) {
        mThread.join();
    }
    closeAll();
    if (mWakeFd >= 0) {
        close(mWakeFd);
        mWakeFd = -1;
    }
}

void Receiver::closeAll()
{
    for (auto& entry : mConnections) {
        if (close(entry.first) != 0) {
            IAP2_LOGE("    ERROR : fail to close  mSockFdVector[%d]=>[%d] error[%d][%s]", 0, entry.first, errno,
                      strerror(errno));
        }
        mForwarder->forget(entry.first);
    }
    if (!mConnections.empty()) {
        IAP2_LOGD("Receiver::terminate end ");
    }
    mConnections.clear();
    mBacklogged.clear();
    mPendingBytes = 0;
    if (mServerSockFd >= 0) {
        close(mServerSockFd);
        mServerSockFd = -1;
    }
    if (mEpollFd >= 0) {
        close(mEpollFd);
        mEpollFd = -1;
    }
}

void Receiver::setReuseAddressOption(int fd)
{
    const int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) {
        IAP2_LOGE("    sockFd[%d] Error no[%d][%s]", fd, errno, strerror(errno));
    }
}

void Receiver::setLingerOption(int fd)
{
    const linger option{1, 0};
    if (setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof(option)) != 0) {
        IAP2_LOGE("    sockFd[%d] Error no[%d][%s]", fd, errno, strerror(errno));
    }
}

bool Receiver::clearSocketPath()
{
    const char* path = mSettings.socketPath.c_str();
    struct stat status {};
    if (lstat(path, &status) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISSOCK(status.st_mode)) {
        IAP2_LOGE("    ERROR : %s exists and is not a socket; it is left in place and the server does not start", path);
        return false;
    }
    // A socket that still takes connections belongs to a running server.
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path, mSettings.socketPath.size());
    const bool live = probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (probe >= 0) {
        close(probe);
    }
    if (live) {
        IAP2_LOGE("    ERROR : %s is served by another process; the server does not start", path);
        return false;
    }
    if (unlink(path) != 0 && errno != ENOENT) {
        IAP2_LOGE("    ERROR : stale socket %s cannot be removed error[%d][%s]", path, errno, strerror(errno));
        return false;
    }
    return true;
}

bool Receiver::applySocketAccess()
{
    const char* path = mSettings.socketPath.c_str();
    // Nobody can connect before listen(), so the file is never reachable with other rights.
    if (chmod(path, kSocketMode) != 0) {
        IAP2_LOGE("    ERROR : socket mode of %s cannot be set error[%d][%s]", path, errno, strerror(errno));
        return false;
    }
    if (mSettings.socketGroup.empty()) {
        return true;
    }
    gid_t gid = 0;
    if (!groupId(mSettings.socketGroup, gid)) {
        IAP2_LOGE("    ERROR : socket group [%s] is unknown", mSettings.socketGroup.c_str());
        return false;
    }
    if (chown(path, static_cast<uid_t>(-1), gid) != 0) {
        IAP2_LOGE("    ERROR : socket group of %s cannot be set error[%d][%s]", path, errno, strerror(errno));
        return false;
    }
    return true;
}

int Receiver::listenClient()
{
    IAP2_LOGD("listenClient()");
    const std::string& path = mSettings.socketPath;
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        IAP2_LOGE("    ERROR : socket path [%s] does not fit a socket address", path.c_str());
        return kIAP2BadSocketErr;
    }
    if (!clearSocketPath()) {
        return kIAP2BadSocketErr;
    }
    mServerSockFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (mServerSockFd < 0) {
        IAP2_LOGE("    ERROR : socket open failed. mServerSockFd[%d] error[%d][%s]", mServerSockFd, errno,
                  strerror(errno));
        return kIAP2BadSocketErr;
    }
    setReuseAddressOption(mServerSockFd);
    setLingerOption(mServerSockFd);
    IAP2_LOGD("SOCKET_FILE_PATH : %s, MAX_CLIENT[%d]", path.c_str(), kListenBacklog);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    if (bind(mServerSockFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        IAP2_LOGE("    ERROR : socket bind failed. mServerSockFd[%d] error[%d][%s]", mServerSockFd, errno,
                  strerror(errno));
        return kIAP2BadSocketErr;
    }
    if (!applySocketAccess()) {
        unlink(path.c_str());
        return kIAP2BadSocketErr;
    }
    if (listen(mServerSockFd, kListenBacklog) != 0) {
        IAP2_LOGE("    ERROR : socket listen failed. mServerSockFd[%d] error[%d][%s]", mServerSockFd, errno,
                  strerror(errno));
        return kIAP2BadSocketErr;
    }
    mEpollFd = epoll_create1(EPOLL_CLOEXEC);
    epoll_event listening{};
    listening.events = EPOLLIN;
    listening.data.fd = mServerSockFd;
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = mWakeFd;
    if (mEpollFd < 0 || epoll_ctl(mEpollFd, EPOLL_CTL_ADD, mServerSockFd, &listening) != 0 ||
        epoll_ctl(mEpollFd, EPOLL_CTL_ADD, mWakeFd, &wake) != 0) {
        IAP2_LOGE("    ERROR : readiness wait cannot be set up error[%d][%s]", errno, strerror(errno));
        return kIAP2BadSocketErr;
    }
    IAP2_LOGD("    mServerSockFd[%d]", mServerSockFd);
    return 0;
}

void Receiver::receiveMsg()
{
    {
        std::lock_guard<std::mutex> lock(mStartMutex);
        mThreadStarted = true;
    }
    mStartCondition.notify_all();
    if (listenClient() != 0) {
        IAP2_LOGE("    ERROR : listenClient failed");
        return;
    }
    try {
        mReadBuffer.resize(kInboxBytes);
    } catch (const std::bad_alloc&) {
        IAP2_LOGE("    ERROR : pRxData is NULL");
        return;
    }
    IAP2_LOGI("%s: iAP2 Receiver thread started!!\n", __func__);
    epoll_event events[kEventsPerWait];
    while (!mStopRequested) {
        // A backlogged client is served again at once, after whatever else is ready.
        const int count = epoll_wait(mEpollFd, events, kEventsPerWait, mBacklogged.empty() ? kWaitMillis : 0);
        if (count < 0) {
            if (errno == EINTR) {
                continue;  // a signal is no reason to stop serving
            }
            IAP2_LOGE("    ERROR : select failed. error[%d][%s]", errno, strerror(errno));
            return;
        }
        serveReadyClients(events, count);
    }
}

void Receiver::serveReadyClients(const epoll_event* events, int count)
{
    // Clients in descending descriptor order, then the listening socket.
    std::vector<std::pair<int, uint32_t>> ready;
    bool listening = false;
    for (int i = 0; i < count; ++i) {
        if (events[i].data.fd == mServerSockFd) {
            listening = true;
        } else if (events[i].data.fd != mWakeFd) {
            ready.emplace_back(events[i].data.fd, events[i].events);
        }
    }
    std::set<int> backlogged;
    backlogged.swap(mBacklogged);
    for (int fd : backlogged) {
        auto same = std::find_if(ready.begin(), ready.end(), [fd](const auto& entry) { return entry.first == fd; });
        if (same == ready.end()) {
            ready.emplace_back(fd, EPOLLIN);
        } else {
            same->second |= EPOLLIN;
        }
    }
    std::sort(ready.begin(), ready.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [fd, flags] : ready) {
        serveClient(fd, flags);
    }
    enforceTimeBounds();
    for (int fd : mForwarder->takeFailedClients()) {
        if (mConnections.count(fd) != 0) {
            closeClient(fd, 0);
        }
    }
    updateWritableInterest();
    if (listening) {
        acceptClients();
    }
}

void Receiver::serveClient(int fd, uint32_t flags)
{
    auto found = mConnections.find(fd);
    if (found == mConnections.end()) {
        return;  // closed earlier in this pass
    }
    try {
        int errnum = 0;
        if ((flags & EPOLLOUT) != 0 && !mForwarder->flushOutbox(fd)) {
            closeClient(fd, errno);
            return;
        }
        if ((flags & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0 && !readFrom(fd, found->second, errnum)) {
            closeClient(fd, errnum);
        }
    } catch (const std::exception& failure) {
        IAP2_LOGE("    ERROR : fd[%d] cannot be served [%s]; disconnecting", fd, failure.what());
        closeClient(fd, 0);
    }
}

void Receiver::acceptClients()
{
    for (int i = 0; i < kAcceptsPerPass; ++i) {
        const int client = accept4(mServerSockFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                IAP2_LOGE("    ERROR : socket accept failed mServerSockFd[%d] error[%d][%s]", mServerSockFd, errno,
                          strerror(errno));
            }
            return;
        }
        if (mConnections.size() >= mSettings.maxClients && !makeRoomFor(client)) {
            IAP2_LOGE("    ERROR : client fd[%d] refused: %zu clients are connected, the limit, all registered", client,
                      mConnections.size());
            close(client);
            continue;
        }
        epoll_event interest{};
        interest.events = EPOLLIN;
        interest.data.fd = client;
        if (epoll_ctl(mEpollFd, EPOLL_CTL_ADD, client, &interest) != 0) {
            IAP2_LOGE("    ERROR : client fd[%d] cannot be watched error[%d][%s]", client, errno, strerror(errno));
            close(client);
            continue;
        }
        try {
            Connection& added = mConnections[client];
            added.connectedAt = mSettings.clock();
            added.heard = ++mArrivals;
        } catch (const std::bad_alloc&) {
            IAP2_LOGE("    ERROR : client fd[%d] refused: no memory for it", client);
            epoll_ctl(mEpollFd, EPOLL_CTL_DEL, client, nullptr);
            close(client);
            continue;
        }
        IAP2_LOGI("    added new client. clientSockFd[%d] mSockFdVector size[%zu]", client, mConnections.size() + 1);
    }
}

ssize_t Receiver::receiveSome(int fd, uint8_t* into, std::size_t length)
{
    ssize_t received = 0;
    do {
        received = recv(fd, into, length, MSG_DONTWAIT);
    } while (received < 0 && errno == EINTR);
    return received;
}

bool Receiver::routeWhole(int fd, Connection& connection, int& handled)
{
    while (handled < kMessagesPerPass && connection.inbox.size() - connection.start >= kHeaderSize) {
        const uint8_t* message = connection.inbox.data() + connection.start;
        uint32_t totalLength = 0;
        std::memcpy(&totalLength, message + offsetof(iAp2IpcHeader, totalLength), sizeof(totalLength));
        const std::size_t limit = mSettings.messageLimit();
        if (totalLength > limit) {
            IAP2_LOGE("    ERROR : fd[%d] announces totalLength[%u] above the limit[%zu]; disconnecting", fd,
                      totalLength, limit);
            return false;
        }
        // A message shorter than its header is taken as a header-only message.
        const std::size_t size = std::max<std::size_t>(totalLength, kHeaderSize);
        if (connection.inbox.size() - connection.start < size) {
            break;
        }
        dispatch(fd, message, size);
        connection.start += size;
        ++handled;
    }
    if (connection.start == connection.inbox.size()) {
        connection.start = 0;
        if (connection.inbox.capacity() > kInboxBytes) {
            std::vector<uint8_t>().swap(connection.inbox);  // a long message's room is given back
        } else {
            connection.inbox.clear();
        }
    }
    return true;
}

std::size_t Receiver::partialOf(const Connection& connection)
{
    std::size_t at = connection.start;
    while (connection.inbox.size() - at >= kHeaderSize) {
        uint32_t totalLength = 0;
        std::memcpy(&totalLength, connection.inbox.data() + at + offsetof(iAp2IpcHeader, totalLength),
                    sizeof(totalLength));
        const std::size_t size = std::max<std::size_t>(totalLength, kHeaderSize);
        if (connection.inbox.size() - at < size) {
            break;
        }
        at += size;
    }
    return connection.inbox.size() - at;
}

bool Receiver::keep(int fd, Connection& connection, const uint8_t* data, std::size_t length)
{
    try {
        // What is left of the routed part goes first: at most one message under reassembly
        // moves to the front.
        connection.inbox.erase(connection.inbox.begin(),
                               connection.inbox.begin() + static_cast<std::ptrdiff_t>(connection.start));
        connection.start = 0;
        connection.inbox.insert(connection.inbox.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        IAP2_LOGE("    ERROR : fd[%d] no memory for [%zu] more bytes of its message; disconnecting", fd,
                  connection.inbox.size() + length);
        return false;
    }
    connection.heard = ++mArrivals;
    const std::size_t partial = partialOf(connection);
    if (partial > 0) {
        connection.partialMovedAt = mSettings.clock();
        connection.partialMoved = connection.heard;
    }
    mPendingBytes = mPendingBytes - connection.partial + partial;
    connection.partial = partial;
    while (mPendingBytes > mSettings.maxPendingBytes) {
        auto stalest = mConnections.end();
        for (auto candidate = mConnections.begin(); candidate != mConnections.end(); ++candidate) {
            if (candidate->second.partial > 0 && candidate->first != fd &&
                (stalest == mConnections.end() || dropsBefore(candidate->second, stalest->second))) {
                stalest = candidate;
            }
        }
        if (stalest == mConnections.end()) {
            IAP2_LOGE("    ERROR : fd[%d] holds [%zu] bytes of an unfinished message, more than the limit[%zu] for the "
                      "unfinished messages of all clients; disconnecting",
                      fd, connection.partial, mSettings.maxPendingBytes);
            return false;
        }
        IAP2_LOGE("    ERROR : fd[%d] holds [%zu] bytes of an unfinished message that has had no byte for %lld ms, the "
                  "stalest of all; the unfinished messages of all clients pass the limit[%zu]; disconnecting",
                  stalest->first, stalest->second.partial,
                  static_cast<long long>((mSettings.clock() - stalest->second.partialMovedAt).count()),
                  mSettings.maxPendingBytes);
        closeClient(stalest->first, 0);
    }
    return true;
}

bool Receiver::dropsBefore(const Connection& a, const Connection& b)
{
    // The registered device's message carries what the phone sends: it is the last to go.
    const bool aDevice = a.clientType == DEVICE_TYPE;
    const bool bDevice = b.clientType == DEVICE_TYPE;
    if (aDevice != bDevice) {
        return bDevice;
    }
    return a.partialMoved < b.partialMoved;
}

bool Receiver::readFrom(int fd, Connection& connection, int& errnum)
{
    int handled = 0;
    errnum = 0;
    if (!routeWhole(fd, connection, handled)) {
        return false;
    }
    if (handled == kMessagesPerPass) {
        mBacklogged.insert(fd);
        return true;
    }
    // The inbox holds no whole message now. One read per pass: what is left in the socket
    // makes it ready again at the next wait, after the readers' sockets were written.
    const ssize_t received = receiveSome(fd, mReadBuffer.data(), mReadBuffer.size());
    if (received < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return true;
        }
        errnum = errno;
        return false;
    }
    if (received == 0 || !keep(fd, connection, mReadBuffer.data(), static_cast<std::size_t>(received)) ||
        !routeWhole(fd, connection, handled)) {
        return false;
    }
    if (handled == kMessagesPerPass) {
        mBacklogged.insert(fd);
    }
    return true;
}

void Receiver::identify(int fd, int32_t clientType)
{
    auto found = mConnections.find(fd);
    if (found != mConnections.end()) {
        found->second.clientType = clientType;
    }
}

void Receiver::enforceTimeBounds()
{
    const Millis now = mSettings.clock();
    std::vector<int> expired;
    for (const auto& [fd, connection] : mConnections) {
        if (connection.clientType == 0 && now - connection.connectedAt >= mSettings.identifyLimit) {
            IAP2_LOGE("    ERROR : fd[%d] has not registered as a device or an application within %lld ms; "
                      "disconnecting",
                      fd, static_cast<long long>(mSettings.identifyLimit.count()));
            expired.push_back(fd);
        } else if (connection.partial > 0 && now - connection.partialMovedAt >= mSettings.messageStallLimit) {
            IAP2_LOGE("    ERROR : fd[%d] holds [%zu] bytes of an unfinished message that has had no byte for %lld ms; "
                      "disconnecting",
                      fd, connection.partial, static_cast<long long>((now - connection.partialMovedAt).count()));
            expired.push_back(fd);
        }
    }
    for (int fd : expired) {
        closeClient(fd, 0);
    }
    mForwarder->failStalledReaders();
}

bool Receiver::makeRoomFor(int newcomer)
{
    auto silent = mConnections.end();
    for (auto candidate = mConnections.begin(); candidate != mConnections.end(); ++candidate) {
        if (candidate->second.clientType == 0 &&
            (silent == mConnections.end() || candidate->second.heard < silent->second.heard)) {
            silent = candidate;
        }
    }
    if (silent == mConnections.end()) {
        return false;
    }
    IAP2_LOGE("    ERROR : fd[%d] has not registered and has been silent longest of %zu clients, the limit; "
              "disconnecting to make room for fd[%d]",
              silent->first, mConnections.size(), newcomer);
    closeClient(silent->first, 0);
    return true;
}

void Receiver::dispatch(int fd, const uint8_t* message, std::size_t size)
{
    iAp2IpcHeader header{};
    std::memcpy(&header, message, kHeaderSize);
    const int result = handleClientCommand(fd, header.cmd, header.appPrivate, header.devicePath, message,
                                           static_cast<uint32_t>(size));
    if (result != 0) {
        IAP2_LOGE("    ERROR : handleClientCmd() result[%d]", result);
    }
}

void Receiver::closeClient(int fd, int errnum)
{
    IAP2_LOGI("    ==> close fd[%d] error[%d][%s]", fd, errnum, strerror(errnum));
    auto found = mConnections.find(fd);
    if (found != mConnections.end()) {
        mPendingBytes -= found->second.partial;
        mConnections.erase(found);
    }
    mBacklogged.erase(fd);
    epoll_ctl(mEpollFd, EPOLL_CTL_DEL, fd, nullptr);
    mClientManager->deregisterClient(fd);
    mForwarder->forget(fd);
    if (close(fd) != 0) {
        IAP2_LOGE("    ERROR : socket close failed. fd[%d] error[%d][%s]", fd, errno, strerror(errno));
    }
}

void Receiver::updateWritableInterest()
{
    for (auto& [fd, connection] : mConnections) {
        const bool pending = mForwarder->hasPendingOutput(fd);
        if (pending == connection.watchingWritable) {
            continue;
        }
        epoll_event interest{};
        interest.events = EPOLLIN | (pending ? EPOLLOUT : 0u);
        interest.data.fd = fd;
        if (epoll_ctl(mEpollFd, EPOLL_CTL_MOD, fd, &interest) == 0) {
            connection.watchingWritable = pending;
        }
    }
}

} // namespace whorl
