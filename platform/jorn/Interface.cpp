/*
 * Opens an IPC id as a bound Unix datagram socket and moves its packets with two threads. A packet
 * is first sent on the caller's own thread; when the kernel has no room for it, it waits in an
 * outbox for its receiver, which the send thread empties. The receive thread moves arriving
 * packets from the socket into the bounded mReceived, from which a frame reads them. mSendMutex
 * guards the outboxes, mLastProgress and mStopSending, and two eventfds wake the threads out of
 * poll. Closing has a fixed order: flush, stop the threads, close the descriptors.
 */
#include "platform/jorn/Interface.h"

#include "platform/jorn/EndpointAddress.h"
#include "platform/jorn/JornLog.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace jorn {

namespace {

// How long the send thread waits before it tries again a receiver that has room while this
// socket's own send buffer is full (the kernel says nothing when that changes for one receiver).
constexpr std::chrono::milliseconds kRetryPace{20};

// The kernel charges every packet that waits in a receiver's queue to the sending socket until
// it is read, so a receiver that reads nothing uses up the buffer that packets to every other
// receiver need. The largest buffer the system allows keeps that for longest from happening.
constexpr int kSendBufferWanted = 8 * 1024 * 1024;

// Returns a bound socket that the caller must close, or -1 after a log line. The bind is what
// claims the id: an abstract name can be held by one socket at a time, so a second open of the
// same id fails with EADDRINUSE.
int openSocket(unsigned short id, const std::string& nameSpace)
{
    const auto address = endpointAddress(nameSpace, id);
    if (!address) {
        JORN_ERROR("namespace \"%s\" is too long for IPC id %u", nameSpace.c_str(), id);
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        JORN_ERROR("no socket for IPC id %u: %s", id, std::strerror(errno));
        return -1;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
        // Kept aside because the calls that follow may change errno.
        const int error = errno;
        if (error == EADDRINUSE) {
            JORN_ERROR("IPC id %u is already open", id);
        } else {
            JORN_ERROR("IPC id %u cannot be opened: %s", id, std::strerror(error));
        }
        ::close(fd);
        return -1;
    }
    // The kernel caps the size at the system's limit; a refusal leaves its default.
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBufferWanted, sizeof kSendBufferWanted);
    return fd;
}

void nameThread(std::thread& thread, const char* name)
{
    ::pthread_setname_np(thread.native_handle(), name);
}

// Adds one to the eventfd's counter, which makes it readable and ends the poll. The wake-up is not
// lost when the thread is not in poll yet: the counter stays until it is read. EAGAIN means the
// counter is full, so a wake-up is pending anyway.
void wake(int eventFd)
{
    const std::uint64_t one = 1;
    if (::write(eventFd, &one, sizeof one) < 0 && errno != EAGAIN) {
        JORN_ERROR("cannot wake a thread of the IPC library: %s", std::strerror(errno));
    }
}

// One read sets the counter back to zero, however many wake-ups had been added to it.
void clearWake(int eventFd)
{
    std::uint64_t count = 0;
    while (::read(eventFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

} // namespace

std::shared_ptr<Interface> Interface::open(unsigned short id)
{
    const std::string nameSpace = endpointNamespace();
    const int socketFd = openSocket(id, nameSpace);
    if (socketFd < 0) {
        return nullptr;
    }
    const int receiveWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int sendWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (receiveWake < 0 || sendWake < 0) {
        JORN_ERROR("IPC id %u: no eventfd: %s", id, std::strerror(errno));
        // One eventfd may exist although the other failed, so each descriptor is checked before it
        // is closed.
        for (const int fd : {receiveWake, sendWake, socketFd}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        return nullptr;
    }
    // From here on the object owns the three descriptors. When startThreads fails, dropping this
    // pointer runs the destructor, which joins a thread that did start and closes them.
    std::shared_ptr<Interface> interface(new Interface(id, nameSpace, socketFd, receiveWake, sendWake));
    if (!interface->startThreads()) {
        return nullptr;
    }
    JORN_LOG(plumex::kTraceDebug, "IPC id %u open in namespace \"%s\"", id, nameSpace.c_str());
    return interface;
}

Interface::Interface(unsigned short id, std::string nameSpace, int socketFd, int receiveWake, int sendWake)
    : mId(id),
      mNameSpace(std::move(nameSpace)),
      mSocket(socketFd),
      mReceiveWake(receiveWake),
      mSendWake(sendWake),
      mReceiveBuffer(new char[kMaxPacketSize])
{
    // Set before the threads start, so no packet is queued without the limit.
    mReceived.setLimit(kReceiveQueueLimit.packets, kReceiveQueueLimit.bytes);
}

Interface::~Interface()
{
    // Has to come before stopThreads, since the send thread is what empties the outboxes. That
    // thread is still running when flush gives up, hence the lock around the list below.
    if (!flush()) {
        std::lock_guard<std::mutex> lock(mSendMutex);
        for (const auto& [to, box] : mOutboxes) {
            JORN_ERROR("IPC id %u closes with %zu packets that IPC id %u did not take", mId, box.packets.size(), to);
        }
    }
    // Both threads must have ended before the descriptors are closed: a thread still in poll or
    // recvfrom could otherwise use a number that the system has given to another file.
    stopThreads();
    for (const auto& entry : mOutboxes) {
        if (entry.second.probe >= 0) {
            ::close(entry.second.probe);
        }
    }
    ::close(mSendWake);
    ::close(mReceiveWake);
    ::close(mSocket);
    JORN_LOG(plumex::kTraceDebug, "IPC id %u closed", mId);
}

// std::thread throws when the system has no thread to give. If the second one fails, the first
// keeps running until the destructor stops it.
bool Interface::startThreads()
{
    try {
        mReceiver = std::thread(&Interface::receiveLoop, this);
        nameThread(mReceiver, "jorn_rx");
        mSender = std::thread(&Interface::sendLoop, this);
        nameThread(mSender, "jorn_tx");
    } catch (const std::system_error& error) {
        JORN_ERROR("IPC id %u: no thread: %s", mId, error.what());
        return false;
    }
    return true;
}

// The flag is set before the wake-up, so the send thread finds it when it next checks its loop
// condition. The receive thread has no flag: its eventfd being readable is the order to stop.
// joinable is false for a thread that was not started.
void Interface::stopThreads()
{
    {
        std::lock_guard<std::mutex> lock(mSendMutex);
        mStopSending = true;
    }
    wake(mSendWake);
    if (mSender.joinable()) {
        mSender.join();
    }
    wake(mReceiveWake);
    if (mReceiver.joinable()) {
        mReceiver.join();
    }
}

// True means that the kernel took the packet or that it waits in an outbox, not that the receiver
// has read it. A null pointer is accepted for an empty packet.
bool Interface::send_pkt(unsigned short id, unsigned int length, const char* data)
{
    if (length > kMaxPacketSize) {
        JORN_ERROR("packet of %u bytes to IPC id %u is larger than %u bytes", length, id, kMaxPacketSize);
        return false;
    }
    if (data == nullptr && length > 0) {
        JORN_ERROR("packet of %u bytes to IPC id %u has no data", length, id);
        return false;
    }
    return sendOne(id, length, data);
}

bool Interface::send_pkt(const unsigned short* ids, unsigned int count, unsigned int length, const char* data)
{
    if (ids == nullptr && count > 0) {
        JORN_ERROR("list of %u IPC ids without ids", count);
        return false;
    }
    bool all = true;
    for (unsigned int i = 0; i < count; ++i) {
        // The send stands before "&& all" so that one failure does not skip the ids after it. With
        // ids 3, 4 and 5 and only 4 not open, 3 and 5 still get the packet and the result is
        // false.
        all = send_pkt(ids[i], length, data) && all;
    }
    return all;
}

bool Interface::sendOne(unsigned short to, unsigned int length, const char* data)
{
    static const char kNothing = 0;
    if (data == nullptr) {
        data = &kNothing;
    }
    // Held from the lookup to the end, so two sending threads cannot swap their order and the send
    // thread cannot remove the outbox in between. The attempt does not block, which keeps the hold
    // short.
    std::lock_guard<std::mutex> lock(mSendMutex);
    auto waiting = mOutboxes.find(to);
    // Behind packets that wait, a packet waits too, so each receiver sees the sending order.
    if (waiting == mOutboxes.end()) {
        switch (attempt(to, data, length)) {
        case Attempt::Sent:
            return true;
        case Attempt::NotOpen:
            JORN_LOG(plumex::kTraceDebug, "IPC id %u is not open; packet of %u bytes from %u dropped", to,
                     length, mId);
            return false;
        case Attempt::Failed:
            return false;
        case Attempt::Busy:
            break;
        }
        waiting = mOutboxes.emplace(to, Outbox{}).first;
        // Starts flush's clock at the moment the wait begins; an old time could make flush give up
        // at once.
        mLastProgress = std::chrono::steady_clock::now();
        // Needed only for a new outbox, as the send thread already watches the others. It cannot
        // look at the outbox before the packet is in it, because the mutex is still held.
        wake(mSendWake);
    }
    Outbox& box = waiting->second;
    // Written as a subtraction so that the sum cannot overflow; box.bytes stays within the limit,
    // so the difference does not wrap. Were the limit 1000 bytes with 900 waiting, a packet of 100
    // would fit and one of 101 would be dropped.
    if (box.packets.size() >= kSendQueueLimit.packets || length > kSendQueueLimit.bytes - box.bytes) {
        if (box.dropped++ == 0) {
            JORN_WARN("IPC id %u takes no packets: %zu packets (%zu bytes) from %u wait for it; packet of %u bytes "
                      "dropped, and so are further ones until it reads",
                      to, box.packets.size(), box.bytes, mId, length);
        }
        return false;
    }
    box.packets.emplace_back(data, data + length);
    box.bytes += length;
    return true;
}

// Tries once, without waiting, and sorts the outcome for the callers, which both hold mSendMutex.
// Busy covers a full receiver queue as well as this socket's own full send buffer; errno does not
// tell them apart, which is why sendWaiting_l needs a probe.
Interface::Attempt Interface::attempt(unsigned short to, const char* data, std::size_t length)
{
    const auto address = endpointAddress(mNameSpace, to);
    if (!address) {
        JORN_ERROR("IPC id %u has no address in namespace \"%s\"", to, mNameSpace.c_str());
        return Attempt::Failed;
    }
    ssize_t sent;
    do {
        sent = ::sendto(mSocket, data, length, MSG_NOSIGNAL | MSG_DONTWAIT,
                        reinterpret_cast<const sockaddr*>(&address->address), address->length);
    } while (sent < 0 && errno == EINTR);
    // An empty packet that was sent gives 0, so 0 counts as success.
    if (sent >= 0) {
        return Attempt::Sent;
    }
    switch (errno) {
    case EAGAIN:
    case ENOBUFS:
        return Attempt::Busy;
    case ECONNREFUSED:
    case ENOENT:
        return Attempt::NotOpen;
    default:
        JORN_ERROR("packet of %zu bytes from IPC id %u to %u failed: %s", length, mId, to, std::strerror(errno));
        return Attempt::Failed;
    }
}

// Waits until no outbox is left, or until linger has passed without progress. Each packet taken
// off an outbox moves the deadline: with a linger of 100 ms and progress at 0 and 60 ms, it gives
// up at 160 ms. A slow receiver can thus hold it for longer than linger in all.
bool Interface::flush(std::chrono::milliseconds linger)
{
    std::unique_lock<std::mutex> lock(mSendMutex);
    while (!mOutboxes.empty()) {
        const auto giveUp = mLastProgress + linger;
        if (std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
        mOutboxChanged.wait_until(lock, giveUp);
    }
    return true;
}

// Each round tries every outbox, then sleeps until a wake-up, room at a receiver or the retry
// pause. The mutex is held except during the poll, so senders can go on while the thread sleeps.
void Interface::sendLoop()
{
    std::vector<pollfd> fds;
    std::vector<unsigned short> polled;  // the receiver of each probe in fds, after the wake-up
    std::unique_lock<std::mutex> lock(mSendMutex);
    while (!mStopSending) {
        bool retryLater = false;
        for (auto entry = mOutboxes.begin(); entry != mOutboxes.end();) {
            if (sendWaiting_l(entry->first, entry->second)) {
                retryLater = retryLater || entry->second.retryLater;
                ++entry;
            } else {
                closeOutbox_l(entry->first, entry->second);
                entry = mOutboxes.erase(entry);
                // Comes after the erase, since flush checks whether the map is empty.
                mOutboxChanged.notify_all();
            }
        }
        // Entry 0 is the wake-up and the probes follow, so polled[i] belongs to fds[i + 1].
        fds.assign(1, pollfd{mSendWake, POLLIN, 0});
        polled.clear();
        for (const auto& [to, box] : mOutboxes) {
            if (box.probe >= 0 && !box.retryLater) {
                fds.push_back(pollfd{box.probe, POLLOUT, 0});
                polled.push_back(to);
            }
        }
        lock.unlock();
        // Without an outbox to retry the thread sleeps with no time limit and costs nothing while
        // idle.
        const int timeout = retryLater ? static_cast<int>(kRetryPace.count()) : -1;
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            JORN_ERROR("IPC id %u: waiting to send failed: %s", mId, std::strerror(errno));
        }
        if (fds[0].revents != 0) {
            clearWake(mSendWake);
        }
        lock.lock();
        // Only this thread removes outboxes, so every polled receiver still has one.
        for (std::size_t i = 0; i < polled.size(); ++i) {
            // An error on the probe counts as a report too; the next attempt then finds out what
            // has become of the receiver.
            mOutboxes.find(polled[i])->second.roomReported = fds[i + 1].revents != 0;
        }
    }
}

// Sends from the front until the outbox is empty or the kernel is busy. True keeps the outbox;
// false has sendLoop remove it, along with packets still in it when the receiver has closed.
bool Interface::sendWaiting_l(unsigned short to, Outbox& box)
{
    while (!box.packets.empty()) {
        const std::vector<char>& front = box.packets.front();
        const Attempt result = attempt(to, front.data(), front.size());
        if (result == Attempt::Busy) {
            break;
        }
        if (result == Attempt::NotOpen) {
            JORN_LOG(plumex::kTraceDebug, "IPC id %u closed; %zu packets from %u dropped", to, box.packets.size(),
                     mId);
            return false;
        }
        // A packet that failed otherwise is logged and left, so the next one can go.
        box.bytes -= front.size();
        box.packets.pop_front();
        // The report is used up by this success. If two of five packets go and the third finds the
        // queue full again, that is an ordinary full queue, and the probe is polled again instead
        // of pausing.
        box.roomReported = false;
        mLastProgress = std::chrono::steady_clock::now();
        mOutboxChanged.notify_all();
    }
    if (box.packets.empty()) {
        return false;
    }
    // The receiver's queue is full. When its probe had just said there was room, this socket's
    // own send buffer is full instead (or the probe speaks for a socket that has gone since):
    // the receiver is tried again after a pause, with a new probe.
    box.retryLater = box.roomReported;
    box.roomReported = false;
    if (box.retryLater && box.probe >= 0) {
        ::close(box.probe);
        box.probe = -1;
    }
    // The probe is a second socket connected to this one receiver, so that poll reports room in
    // that receiver's queue. It is not made in the round that sets retryLater; after the pause
    // roomReported is false, so a still busy receiver gets its new probe here.
    if (box.probe < 0 && !box.retryLater) {
        const auto address = endpointAddress(mNameSpace, to);
        box.probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (box.probe >= 0 && ::connect(box.probe, reinterpret_cast<const sockaddr*>(&address->address),
                                        address->length) != 0) {
            const int error = errno;
            ::close(box.probe);
            box.probe = -1;
            if (error == ECONNREFUSED || error == ENOENT) {
                JORN_LOG(plumex::kTraceDebug, "IPC id %u closed; %zu packets from %u dropped", to,
                         box.packets.size(), mId);
                return false;
            }
        }
        if (box.probe < 0) {
            JORN_LOG(plumex::kTraceDebug, "IPC id %u: no probe for IPC id %u (%s); tried again after a pause", mId,
                     to, std::strerror(errno));
            box.retryLater = true;
        }
    }
    return true;
}

// Runs just before the outbox is erased. A later busy spell gets a new outbox, whose count of
// drops starts at zero and so warns once more.
void Interface::closeOutbox_l(unsigned short to, Outbox& box)
{
    if (box.probe >= 0) {
        ::close(box.probe);
        box.probe = -1;
    }
    if (box.dropped > 0) {
        JORN_WARN("IPC id %u takes packets again; %zu packets from %u to it were dropped", to, box.dropped, mId);
        box.dropped = 0;
    }
}

void Interface::receiveLoop()
{
    pollfd fds[2] = {{mSocket, POLLIN, 0}, {mReceiveWake, POLLIN, 0}};
    while (true) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            JORN_ERROR("IPC id %u: receiving stopped: %s", mId, std::strerror(errno));
            return;
        }
        // Checked before the socket, so a stop takes effect even while packets keep arriving. The
        // eventfd is not cleared, as the thread ends here.
        if (fds[1].revents != 0) {
            return;
        }
        receiveWaiting();
    }
}

// Reads until the socket is empty, then returns to poll. Packets that are dropped are still taken
// off the socket, which frees the senders' buffer space charged for them.
void Interface::receiveWaiting()
{
    char* const buffer = mReceiveBuffer.get();
    while (true) {
        sockaddr_un from{};
        // recvfrom overwrites this with the sender's address length, so it is set to the full size
        // again for each packet.
        socklen_t fromLength = sizeof from;
        // With MSG_TRUNC the result is the packet's real length even when the buffer holds less of
        // it, which is how the size check below can notice a cut packet.
        const ssize_t size = ::recvfrom(mSocket, buffer, kMaxPacketSize, MSG_DONTWAIT | MSG_TRUNC,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (size < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN) {
                JORN_ERROR("IPC id %u: receive failed: %s", mId, std::strerror(errno));
            }
            return;
        }
        const auto sender = endpointId(mNameSpace, from, fromLength);
        if (!sender) {
            JORN_WARN("IPC id %u: packet of %zd bytes from a socket without an IPC id dropped", mId, size);
            continue;
        }
        if (static_cast<std::size_t>(size) > kMaxPacketSize) {
            JORN_WARN("IPC id %u: packet of %zd bytes from %u is larger than %u bytes; dropped", mId, size,
                      *sender, kMaxPacketSize);
            continue;
        }
        if (!mReceived.push(*sender, static_cast<unsigned int>(size), buffer)) {
            // Only the first drop of a spell is logged; the count is reported and reset once a
            // packet fits again.
            if (mReceiveDropped++ == 0) {
                JORN_WARN("IPC id %u: %zu received packets wait to be read; packet of %zd bytes from %u dropped, "
                          "and so are further ones until they are read",
                          mId, mReceived.size(), size, *sender);
            }
            continue;
        }
        if (mReceiveDropped > 0) {
            JORN_WARN("IPC id %u: received packets are read again; %zu packets were dropped", mId,
                      mReceiveDropped.load());
            mReceiveDropped = 0;
        }
    }
}

} // namespace jorn
