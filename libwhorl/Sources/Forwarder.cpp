// Sends messages to the switch's clients without blocking, finishing partial sends from outboxes.
#include "libwhorl/Sources/Forwarder.h"

#include "libtundra/Sources/LOG/iAP2Log.h"
#include "libtundra/Sources/UTILS/iAP2Marshal.h"
#include "libtundra/Sources/UTILS/iAP2Status.h"
#include "libwhorl/Sources/iAp2IpcHeader.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <sys/socket.h>
#include <utility>
#include <vector>

namespace whorl {

namespace {

// MSG_NOSIGNAL: a peer that went away gives EPIPE, never a SIGPIPE that ends the host.
constexpr int kSendFlags = MSG_DONTWAIT | MSG_NOSIGNAL;

ssize_t sendSome(int fd, const uint8_t* data, std::size_t length)
{
    ssize_t sent = 0;
    do {
        sent = send(fd, data, length, kSendFlags);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

} // namespace

Forwarder::Forwarder(ClientManager* clientManager, std::size_t outboxLimit, std::size_t totalLimit,
                     Millis stallLimit, WhorlClock clock)
    : mClientManager(clientManager),
      mOutboxLimit(outboxLimit),
      mTotalLimit(totalLimit),
      mStallLimit(stallLimit),
      mClock(std::move(clock))
{
}

Forwarder::Held::Held(const uint8_t* data, uint32_t length, std::uint64_t held, std::size_t& all)
    : bytes(data, data + length), number(held), total(all)
{
    total += bytes.size();
}

Forwarder::Held::~Held()
{
    total -= bytes.size();
}

void Forwarder::sendMsg(int inFd, const uint8_t* data, uint32_t length, int* error)
{
    IAP2_LOGD(" sendMsg inFd : %u", static_cast<unsigned>(inFd));
    Message shared;
    int result = 0;
    send(inFd, data, length, shared, result);
    if (error != nullptr) {
        *error = result;
    }
}

void Forwarder::send(int inFd, const uint8_t* data, uint32_t length, Message& shared, int& result)
{
    result = 0;
    if (inFd <= 0) {
        result = kIAP2BadSocketErr;
    } else if (mFailedClients.count(inFd) != 0) {
        // It is disconnected at the end of the pass; it may already hold part of a message.
        result = kIAP2SendFailedErr;
    } else if (hasPendingOutput(inFd)) {
        queue(inFd, data, length, 0, shared);
    } else {
        errno = 0;
        const ssize_t sent = sendSome(inFd, data, length);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The reader is behind for a moment: the whole message waits for its socket.
            IAP2_LOGD("    socket of fd[%d] is full; the message of [%u] bytes waits for it", inFd, length);
            queue(inFd, data, length, 0, shared);
        } else if (sent < 0) {
            IAP2_LOGE("    ERROR : socket send failed. sockFd[%d] error[%d][%s]", inFd, errno, strerror(errno));
            result = kIAP2SendFailedErr;
            mFailedClients.insert(inFd);
        } else if (static_cast<uint32_t>(sent) < length) {
            IAP2_LOGD("    partial send fd[%d] sent[%zd] of [%u]; the rest waits for the socket", inFd, sent, length);
            queue(inFd, data, length, static_cast<std::size_t>(sent), shared);
        }
    }
    if (result != 0) {
        IAP2_LOGE("fail to send() data : %d", result);
    }
}

void Forwarder::queue(int fd, const uint8_t* data, uint32_t length, std::size_t sent, Message& shared)
{
    try {
        if (shared == nullptr) {
            shared = std::make_shared<const Held>(data, length, ++mHeldCount, mTotalBytes);
        }
        Outbox& outbox = mOutboxes[fd];
        outbox.messages.push_back(shared);
        if (outbox.messages.size() == 1) {
            outbox.sentOfFirst = sent;
        }
        outbox.bytes += length - sent;
        if (outbox.bytes > mOutboxLimit && !outbox.overLimit) {
            outbox.overLimit = true;
            outbox.movedAt = mClock();
        }
    } catch (const std::bad_alloc&) {
        // The client already has part of this message: it cannot go on without the rest.
        IAP2_LOGE("    ERROR : outbox of fd[%d] has no memory for [%u] bytes; disconnecting", fd, length);
        fail(fd);
    }
    while (mTotalBytes > mTotalLimit && !mOutboxes.empty()) {
        // The slowest reader holds the most, more than its share; on a tie the one furthest
        // behind (its oldest message the oldest) goes first.
        auto slowest = mOutboxes.begin();
        for (auto candidate = mOutboxes.begin(); candidate != mOutboxes.end(); ++candidate) {
            const Outbox& held = candidate->second;
            const Outbox& most = slowest->second;
            if (held.bytes > most.bytes ||
                (held.bytes == most.bytes && held.messages.front()->number < most.messages.front()->number)) {
                slowest = candidate;
            }
        }
        IAP2_LOGE("    ERROR : outboxes of all clients hold %zu bytes, more than %zu; fd[%d] is the slowest reader, "
                  "%zu bytes behind (its share %zu); disconnecting",
                  mTotalBytes, mTotalLimit, slowest->first, slowest->second.bytes, mTotalLimit / mOutboxes.size());
        fail(slowest->first);
    }
}

void Forwarder::broadcastMsg(int32_t clientType, const uint8_t* data, uint32_t length, int* error)
{
    IAP2_LOGD(" mClientManager->getClientSize() : %u", static_cast<unsigned>(mClientManager->getClientSize()));
    Message shared;
    for (int index = 0; static_cast<std::size_t>(index) < mClientManager->getClientSize(); ++index) {
        ClientInfo client{};
        if (!mClientManager->getClientInfoFromIndex(index, &client) || client.clientType != clientType) {
            continue;
        }
        IAP2_LOGD(" clientInfo.clientType: %u,  srcFd : %u", static_cast<unsigned>(client.clientType),
                  static_cast<unsigned>(client.srcFd));
        int result = 0;
        send(client.srcFd, data, length, shared, result);
        if (error != nullptr) {
            *error = result;
        }
    }
}

void Forwarder::fail(int fd)
{
    mFailedClients.insert(fd);
    mOutboxes.erase(fd);
}

std::vector<uint8_t> Forwarder::readyNotice(bool flag)
{
    std::vector<uint8_t> notice(kReadyNoticeSize, 0);
    MarshalIo mio{};
    iAp2MarshalInit(&mio, notice.data(), notice.size(), kHeaderSize);
    iAp2MarshalPutUint32(&mio, flag ? 1 : 0);
    iAp2IpcHeader header{};
    header.cmd = kEvtiAP2dReady;
    header.totalLength = iAp2MarshalGetUsedSize(&mio);
    header.devicePath = CP_NONE;
    std::memcpy(notice.data(), &header, sizeof(header));
    return notice;
}

void Forwarder::sendiAP2dReady(int fd, bool flag)
{
    IAP2_LOGI("sendiAP2dReady() bisReadyiAP2d [%u]", flag ? 1u : 0u);
    const std::vector<uint8_t> notice = readyNotice(flag);
    int error = 0;
    sendMsg(fd, notice.data(), static_cast<uint32_t>(notice.size()), &error);
    if (error != 0) {
        IAP2_LOG_ERRNO(IAP2_LOG_WARNING, __func__);
    }
}

void Forwarder::sendiAP2dReadyToApp(bool flag)
{
    IAP2_LOGI("sendiAP2dReadyToApp() bisReadyiAP2d [%u]", flag ? 1u : 0u);
    const std::vector<uint8_t> notice = readyNotice(flag);
    int error = 0;
    broadcastMsg(APPLICATION_TYPE, notice.data(), static_cast<uint32_t>(notice.size()), &error);
}

bool Forwarder::flushOutbox(int fd)
{
    auto found = mOutboxes.find(fd);
    if (found == mOutboxes.end()) {
        return true;
    }
    Outbox& outbox = found->second;
    while (!outbox.messages.empty()) {
        const std::vector<uint8_t>& first = outbox.messages.front()->bytes;
        const ssize_t sent = sendSome(fd, first.data() + outbox.sentOfFirst, first.size() - outbox.sentOfFirst);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return true;
            }
            IAP2_LOGE("    ERROR : socket send failed. sockFd[%d] error[%d][%s]", fd, errno, strerror(errno));
            return false;
        }
        outbox.sentOfFirst += static_cast<std::size_t>(sent);
        outbox.bytes -= static_cast<std::size_t>(sent);
        if (outbox.bytes <= mOutboxLimit) {
            outbox.overLimit = false;
        } else if (sent > 0) {
            outbox.movedAt = mClock();
        }
        if (outbox.sentOfFirst < first.size()) {
            return true;
        }
        outbox.messages.pop_front();
        outbox.sentOfFirst = 0;
    }
    mOutboxes.erase(found);
    return true;
}

void Forwarder::failStalledReaders()
{
    const Millis now = mClock();
    std::vector<int> stalled;
    for (const auto& [fd, outbox] : mOutboxes) {
        if (outbox.overLimit && now - outbox.movedAt >= mStallLimit) {
            IAP2_LOGE("    ERROR : outbox of fd[%d] holds %zu bytes, more than %zu, and its socket has taken nothing for "
                      "%lld ms; the client does not read; disconnecting",
                      fd, outbox.bytes, mOutboxLimit, static_cast<long long>((now - outbox.movedAt).count()));
            stalled.push_back(fd);
        }
    }
    for (int fd : stalled) {
        fail(fd);
    }
}

bool Forwarder::hasPendingOutput(int fd) const
{
    return mOutboxes.count(fd) != 0;
}

void Forwarder::forget(int fd)
{
    mOutboxes.erase(fd);
    mFailedClients.erase(fd);
}

std::set<int> Forwarder::takeFailedClients()
{
    std::set<int> failed;
    failed.swap(mFailedClients);
    return failed;
}

} // namespace whorl
