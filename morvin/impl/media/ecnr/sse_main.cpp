// The SSE debug link: its receive and transmit threads.

#include "morvin/impl/media/ecnr/sse_main.h"

#include "morvin/impl/media/ecnr/SseLog.h"
#include "morvin/impl/media/ecnr/SseSettings.h"
#include "morvin/impl/media/ecnr/sse_integration_rtk52.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <netinet/in.h>
#include <new>
#include <unistd.h>

namespace {

constexpr uint32_t kRxRingBytes = 32768;
constexpr uint32_t kTxRingBytes = 65536;
constexpr int kDebugChunkBytes = 8192;

// Counts the frames ready to transmit: the processing side posts, the transmit thread waits.
sem_t hTxSema;
pthread_t hRxThread;
pthread_t hTxThread;
sockaddr_in sListenAddress;

uint32_t usedBytes(uint32_t size, uint32_t read, uint32_t write)
{
    return write >= read ? write - read : size - read + write;
}

// Copies `count` bytes into the ring from `index` on, wrapping at the end of the array.
void copyIn(Ringbuffer* ring, uint32_t index, const char* src, uint32_t count)
{
    const uint32_t first = std::min(count, ring->size - index);
    std::memcpy(ring->data + index, src, first);
    std::memcpy(ring->data, src + first, count - first);
}

void copyOut(const Ringbuffer* ring, uint32_t index, char* dst, uint32_t count)
{
    const uint32_t first = std::min(count, ring->size - index);
    std::memcpy(dst, ring->data + index, first);
    std::memcpy(dst + first, ring->data, count - first);
}

} // namespace

extern "C" {

uint16_t port_number = 0;

int createRingbuffer(Ringbuffer** ring, unsigned length)
{
    if (ring == nullptr || *ring != nullptr || length == 0 || length >= 0x7FFFFFFFu) {
        return -1;
    }
    auto* created = new (std::nothrow) Ringbuffer;
    if (created == nullptr) {
        return -1;
    }
    created->data = new (std::nothrow) uint8_t[length + 1];
    if (created->data == nullptr) {
        delete created;
        return -1;
    }
    created->size = length + 1;
    created->readIndex.store(0);
    created->writeIndex.store(0);
    *ring = created;
    return 0;
}

int destroyRingbuffer(Ringbuffer** ring)
{
    if (ring == nullptr || *ring == nullptr) {
        return -1;
    }
    delete[] (*ring)->data;
    delete *ring;
    *ring = nullptr;
    return 0;
}

int getFreeBytesRingbuffer(Ringbuffer* ring)
{
    if (ring == nullptr) {
        return -1;
    }
    const uint32_t read = ring->readIndex.load(std::memory_order_acquire);
    const uint32_t write = ring->writeIndex.load(std::memory_order_acquire);
    return static_cast<int>(ring->size - 1 - usedBytes(ring->size, read, write));
}

int insertIntoRingbuffer(Ringbuffer* ring, const char* src, int size)
{
    if (ring == nullptr || src == nullptr || size < 0) {
        return -1;
    }
    const uint32_t read = ring->readIndex.load(std::memory_order_acquire);
    const uint32_t write = ring->writeIndex.load(std::memory_order_relaxed);
    const uint32_t freeBytes = ring->size - 1 - usedBytes(ring->size, read, write);
    const uint32_t count = std::min(static_cast<uint32_t>(size), freeBytes);
    copyIn(ring, write, src, count);
    ring->writeIndex.store((write + count) % ring->size, std::memory_order_release);
    return static_cast<int>(count);
}

int extractFromRingbuffer(Ringbuffer* ring, char* dst, int size)
{
    if (ring == nullptr || dst == nullptr || size < 0) {
        return -1;
    }
    const uint32_t write = ring->writeIndex.load(std::memory_order_acquire);
    const uint32_t read = ring->readIndex.load(std::memory_order_relaxed);
    const uint32_t count = std::min(static_cast<uint32_t>(size), usedBytes(ring->size, read, write));
    copyOut(ring, read, dst, count);
    ring->readIndex.store((read + count) % ring->size, std::memory_order_release);
    return static_cast<int>(count);
}

int initDebugInterface(unsigned usecase)
{
    SSEDebugLink& link = sShared.debug;
    link.rxRing = nullptr;
    link.txRing = nullptr;
    if (sseDbgSocketStartService() != 0) {
        SSELOG(kSseLogError, "main() : sseDbgSocketStartService() failed\n");
    }
    // The link is a debug back door: it listens on the configured debug address only, never
    // on every interface.
    std::memset(&sListenAddress, 0, sizeof sListenAddress);
    sListenAddress.sin_family = AF_INET;
    const std::string address = morvin::sse::debugAddress();
    if (inet_pton(AF_INET, address.c_str(), &sListenAddress.sin_addr) != 1) {
        SSELOG(kSseLogError, "main() : bad debug address %s, using loopback\n", address.c_str());
        sListenAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    port_number = static_cast<uint16_t>(morvin::sse::debugPortBase() + (usecase >= 2 && usecase <= 4 ? 1 : 0));
    sListenAddress.sin_port = sseDbghtons(port_number);

    link.listenSocket = sseDbgSocketCreate(AF_INET, SOCK_STREAM, 0);
    if (link.listenSocket < 0) {
        SSELOG(kSseLogError, "main() : socket() failed\n");
    }
    const int reuse = 1;
    const int optionResult = sseDbgSocketSetSockOpt(link.listenSocket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (optionResult != 0) {
        SSELOG(kSseLogError, "main() : setsockopt() failed error = %d\n", errno);
    }
    if (sseDbgSocketBind(link.listenSocket, reinterpret_cast<const sockaddr*>(&sListenAddress),
                         sizeof sListenAddress) != 0) {
        SSELOG(kSseLogError, "main() : bind() failed error \n");
    }
    if (runAllThread() != 0) {
        SSELOG(kSseLogError, "main() : runAllThread() failed\n");
    }
    // The rings come last; the threads treat a missing ring as full (receive) or empty
    // (transmit) until then.
    Ringbuffer* rx = nullptr;
    if (createRingbuffer(&rx, kRxRingBytes) != 0) {
        SSELOG(kSseLogError, "main() : createRingbuffer() failed for rx\n");
    }
    Ringbuffer* tx = nullptr;
    const int result = createRingbuffer(&tx, kTxRingBytes);
    if (result != 0) {
        SSELOG(kSseLogError, "main() : createRingbuffer() failed for tx\n");
    }
    __atomic_store_n(&link.rxRing, rx, __ATOMIC_RELEASE);
    __atomic_store_n(&link.txRing, tx, __ATOMIC_RELEASE);
    return result;
}

int runAllThread()
{
    int error = sseDbgSemaInit(&hTxSema);
    if (error != 0) {
        SSELOG(kSseLogError, "main() : sem_init() for tx semaphore failed error = %d \n", errno);
        return error;
    }
    __atomic_store_n(&sShared.debug.txSema, &hTxSema, __ATOMIC_RELEASE);
    error = sseDbgThreadCreate(&hRxThread, [](void* shared) { return rxThread(static_cast<SSEShared*>(shared)); }, &sShared);
    if (error != 0) {
        SSELOG(kSseLogError, "main() : pthread_create() for rxThread failed error = %d \n", error);
        return error;
    }
    error = sseDbgThreadCreate(&hTxThread, [](void* shared) { return txThread(static_cast<SSEShared*>(shared)); }, &sShared);
    if (error != 0) {
        SSELOG(kSseLogError, "main() : pthread_create() for txThread failed error = %d \n", error);
        return error;
    }
    return 0;
}

void* rxThread(SSEShared* psShared)
{
    SSELOG(kSseLogInfo, "rxThread() %s\n", "rxThread");
    if (psShared == nullptr) {
        SSELOG(kSseLogError, "rxThread()      : psShared null pointer\n");
        return nullptr;
    }
    SSEDebugLink& link = psShared->debug;
    char buffer[kDebugChunkBytes];
    int chunk = 0;
    while (true) {
        if (link.rxStop.load() != 0) {
            SSELOG(kSseLogInfo, "INFO    : rxThread()     : exit\n");
            return nullptr;
        }
        if (link.connected.load() == 0) {
            if (sseDbgSocketListen(link.listenSocket, 1) != 0) {
                SSELOG(kSseLogError, "rxThread()      : listen() failed error = %d \n", errno);
                link.rxStop.store(1);
                continue;
            }
            SSELOG(kSseLogInfo, "INFO    : rxThread()      : Waiting for connection on port %i\n", port_number);
            const int connection = sseDbgSocketAccept(link.listenSocket, nullptr, nullptr);
            if (connection < 0) {
                SSELOG(kSseLogError, "rxThread()      : accept() failed\n");
                link.rxStop.store(1);
                continue;
            }
            link.connectionSocket = connection;
            link.connected.store(1);
            SSELOG(kSseLogInfo, "INFO    : rxThread()      : Connection established on port %i\n", port_number);
            continue;
        }
        const ssize_t received = sseDbgSocketRecv(link.connectionSocket, buffer, sizeof buffer, 0);
        if (received <= 0) {
            SSELOG(kSseLogError, "WARNING : rxThread()      : recv() failed. Try new connection\n");
            link.connected.store(0);
            sseDbgSocketClose(link.connectionSocket);
            continue;
        }
        Ringbuffer* ring = __atomic_load_n(&link.rxRing, __ATOMIC_ACQUIRE);
        const int taken = ring != nullptr ? insertIntoRingbuffer(ring, buffer, static_cast<int>(received)) : 0;
        if (taken < received) {
            SSELOG(kSseLogError, "WARNING : rxThread()      : [%i] rx ringbuffer full. Droping %i bytes\n", chunk,
                   static_cast<int>(received - std::max(taken, 0)));
        }
        ++chunk;
    }
}

void* txThread(SSEShared* psShared)
{
    SSELOG(kSseLogInfo, "txThread() %s\n", "txThread");
    if (psShared == nullptr) {
        SSELOG(kSseLogError, "txThread()      : psShared null pointer\n");
        return nullptr;
    }
    SSEDebugLink& link = psShared->debug;
    sem_t* semaphore = __atomic_load_n(&link.txSema, __ATOMIC_ACQUIRE);
    if (semaphore == nullptr) {
        SSELOG(kSseLogError, "txThread()      : null pointer\n");
        return nullptr;
    }
    char buffer[kDebugChunkBytes];
    while (link.txStop.load() == 0) {
        if (sseDbgSemaWait(semaphore) != 0) {
            if (errno == EINTR) {
                continue;
            }
            SSELOG(kSseLogError, "txThread()      : sem_wait() failed\n");
            link.txStop.store(1);
            break;
        }
        if (link.txStop.load() != 0) {
            break;
        }
        if (link.connected.load() == 0) {
            continue; // what was posted waits in the ring for the next tool
        }
        Ringbuffer* ring = __atomic_load_n(&link.txRing, __ATOMIC_ACQUIRE);
        const int count = ring != nullptr ? extractFromRingbuffer(ring, buffer, sizeof buffer) : 0;
        if (count <= 0) {
            continue;
        }
        const ssize_t sent = sseDbgSocketSend(link.connectionSocket, buffer, static_cast<size_t>(count), MSG_NOSIGNAL);
        if (sent < 0) {
            SSELOG(kSseLogError, "txThread()      : send() failed\n");
            link.txStop.store(1);
            break;
        }
        if (sent < count) {
            SSELOG(kSseLogError, "WARNING : txThread()      : send() dropping %i bytes\n",
                   static_cast<int>(count - sent));
        }
    }
    SSELOG(kSseLogInfo, "INFO    : txThread()      : exit \n");
    return nullptr;
}

int sseDbgMutexInit(pthread_mutex_t* mutex)
{
    return pthread_mutex_init(mutex, nullptr);
}

int sseDbgMutexDestroy(pthread_mutex_t* mutex)
{
    return pthread_mutex_destroy(mutex);
}

int sseDbgMutexLock(pthread_mutex_t* mutex)
{
    return pthread_mutex_lock(mutex);
}

int sseDbgMutexUnlock(pthread_mutex_t* mutex)
{
    return pthread_mutex_unlock(mutex);
}

int sseDbgSemaInit(sem_t* semaphore, ...)
{
    return sem_init(semaphore, 0, 0);
}

int sseDbgSemaWait(sem_t* semaphore)
{
    return sem_wait(semaphore);
}

int sseDbgSemaPost(sem_t* semaphore)
{
    return sem_post(semaphore);
}

int sseDbgSemaDestroy(sem_t* semaphore)
{
    return sem_destroy(semaphore);
}

int sseDbgSocketStartService()
{
    return 0;
}

int sseDbgSocketStopService()
{
    return 0;
}

int sseDbgSocketCreate(int family, int type, int protocol)
{
    return socket(family, type | SOCK_CLOEXEC, protocol);
}

int sseDbgSocketClose(int fd)
{
    return close(fd);
}

int sseDbgSocketShutdown(int fd, int how)
{
    return shutdown(fd, how);
}

int sseDbgSocketSetSockOpt(int fd, int level, int option, const void* value, socklen_t length)
{
    return setsockopt(fd, level, option, value, length);
}

int sseDbgSocketBind(int fd, const struct sockaddr* address, socklen_t length)
{
    return bind(fd, address, length);
}

int sseDbgSocketListen(int fd, int backlog)
{
    return listen(fd, backlog);
}

int sseDbgSocketAccept(int fd, struct sockaddr* address, socklen_t* length)
{
    return accept4(fd, address, length, SOCK_CLOEXEC);
}

ssize_t sseDbgSocketSend(int fd, const void* data, size_t length, int flags)
{
    return send(fd, data, length, flags);
}

ssize_t sseDbgSocketRecv(int fd, void* buffer, size_t size, int flags)
{
    return recv(fd, buffer, size, flags);
}

struct protoent* sseDbgSocketGetProtoByName(const char* name)
{
    return getprotobyname(name);
}

uint16_t sseDbghtons(uint16_t value)
{
    return htons(value);
}

int sseDbgThreadCreate(pthread_t* handle, void* (*entry)(void*), void* argument)
{
    return pthread_create(handle, nullptr, entry, argument);
}

int sseDbgThreadJoin(pthread_t handle)
{
    return pthread_join(handle, nullptr);
}

int sseDbgThreadDestroy()
{
    return 0;
}

int sseDbgThreadMilliSecSleep(unsigned milliseconds)
{
    timespec delay{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
    return 0;
}

} // extern "C"
