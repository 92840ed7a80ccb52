#pragma once

// The SSE debug link: a tuning tool on the head unit's debug network talks to the SSE
// library's debug support over TCP. A receive thread accepts one tool at a time and fills the
// receive ring; the echo canceller feeds that ring to the library at each frame and puts the
// library's debug output into the transmit ring, which a transmit thread sends to the tool.
// The link relays raw bytes and adds no framing.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <semaphore.h>
#include <sys/socket.h>

// A byte ring with one producer and one consumer and no lock: the producer alone moves the
// write index, the consumer alone the read index, each published with release ordering after
// the bytes it covers. One byte always stays unused, so a ring made for n bytes holds n.
struct Ringbuffer {
    uint32_t size; // capacity asked for + 1
    std::atomic<uint32_t> readIndex;
    std::atomic<uint32_t> writeIndex;
    uint8_t* data;
};

// The debug part of the module's shared record (the first 48 bytes of SSEShared).
struct SSEDebugLink {
    Ringbuffer* rxRing;
    Ringbuffer* txRing;
    sem_t* txSema; // the transmit semaphore once the threads run, else null
    std::atomic<int32_t> rxStop;
    std::atomic<int32_t> txStop;
    int32_t spare;
    int32_t listenSocket;
    int32_t connectionSocket;
    std::atomic<int32_t> connected;
};
static_assert(sizeof(std::atomic<int32_t>) == 4 && sizeof(std::atomic<uint32_t>) == 4, "32-bit flags");
static_assert(offsetof(SSEDebugLink, txRing) == 8, "layout of the shared record is fixed");
static_assert(offsetof(SSEDebugLink, txSema) == 16, "layout of the shared record is fixed");
static_assert(offsetof(SSEDebugLink, rxStop) == 24, "layout of the shared record is fixed");
static_assert(offsetof(SSEDebugLink, listenSocket) == 36, "layout of the shared record is fixed");
static_assert(offsetof(SSEDebugLink, connected) == 44, "layout of the shared record is fixed");
static_assert(sizeof(SSEDebugLink) == 48, "layout of the shared record is fixed");

struct SSEShared;

extern "C" {
// Ring buffers; -1 for a null ring or pointer and for a negative size.
int createRingbuffer(Ringbuffer** ring, unsigned length);
int destroyRingbuffer(Ringbuffer** ring);
int getFreeBytesRingbuffer(Ringbuffer* ring);
int insertIntoRingbuffer(Ringbuffer* ring, const char* src, int size);
int extractFromRingbuffer(Ringbuffer* ring, char* dst, int size);

// Socket, threads and rings of the link; answers the result of creating the transmit ring.
int initDebugInterface(unsigned usecase);
int runAllThread();
void* rxThread(SSEShared* psShared);
void* txThread(SSEShared* psShared);

// Thin system-call wrappers of the link, exported for the SSE library's debug support.
int sseDbgMutexInit(pthread_mutex_t* mutex);
int sseDbgMutexDestroy(pthread_mutex_t* mutex);
int sseDbgMutexLock(pthread_mutex_t* mutex);
int sseDbgMutexUnlock(pthread_mutex_t* mutex);
int sseDbgSemaInit(sem_t* semaphore, ...);
int sseDbgSemaWait(sem_t* semaphore);
int sseDbgSemaPost(sem_t* semaphore);
int sseDbgSemaDestroy(sem_t* semaphore);
int sseDbgSocketStartService();
int sseDbgSocketStopService();
int sseDbgSocketCreate(int family, int type, int protocol);
int sseDbgSocketClose(int fd);
int sseDbgSocketShutdown(int fd, int how);
int sseDbgSocketSetSockOpt(int fd, int level, int option, const void* value, socklen_t length);
int sseDbgSocketBind(int fd, const struct sockaddr* address, socklen_t length);
int sseDbgSocketListen(int fd, int backlog);
int sseDbgSocketAccept(int fd, struct sockaddr* address, socklen_t* length);
ssize_t sseDbgSocketSend(int fd, const void* data, size_t length, int flags);
ssize_t sseDbgSocketRecv(int fd, void* buffer, size_t size, int flags);
struct protoent* sseDbgSocketGetProtoByName(const char* name);
uint16_t sseDbghtons(uint16_t value);
int sseDbgThreadCreate(pthread_t* handle, void* (*entry)(void*), void* argument);
int sseDbgThreadJoin(pthread_t handle);
int sseDbgThreadDestroy();
int sseDbgThreadMilliSecSleep(unsigned milliseconds);

// The port the link listens on (0 before the first set-up).
extern uint16_t port_number;
}
