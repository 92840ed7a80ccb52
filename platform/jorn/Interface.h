#pragma once

#include "platform/jorn/Message.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jorn {

// Largest packet, in bytes, that an IPC id sends or receives.
constexpr unsigned int kMaxPacketSize = 64 * 1024;

// How long closing an IPC id, by default, waits for a receiver that takes none of the
// packets still waiting to go out.
constexpr std::chrono::milliseconds kCloseLinger{1000};

// Most packets, and most bytes, that may wait in this process at once: packets for one
// receiver that takes none, or received packets that no frame reads. A packet beyond either
// limit is dropped, with a log line when the dropping starts and one when it ends.
struct QueueLimit {
    std::size_t packets;
    std::size_t bytes;
};
constexpr QueueLimit kSendQueueLimit{4096, 16 * 1024 * 1024};
constexpr QueueLimit kReceiveQueueLimit{8192, 32 * 1024 * 1024};

// One open IPC id of this process: it receives every packet sent to the id and sends packets
// to other ids from it. Several frames share one interface (std::shared_ptr); the id is closed
// when the last holder lets it go.
//
// Receiving: from open on, a thread of the interface takes each arriving packet, learns the
// sender's IPC id from the transport (the sender's socket address, never from the packet) and
// queues it on received() with the sender's id as event type. Packets sent before a frame reads
// them therefore wait, in arrival order, up to kReceiveQueueLimit. A packet from a socket that
// holds no IPC id of this namespace is dropped and logged.
//
// Sending: thread-safe and never blocking. Packets from one interface reach each receiver in
// the order they were sent. A receiver that is momentarily full gets its packets later from
// the interface's send thread, which keeps a queue for each receiver (up to kSendQueueLimit):
// a receiver that reads nothing delays only its own packets, never those of another receiver.
class Interface {
public:
    // Opens the IPC id. Null, after an error line, when the id is already open (in this or any
    // other process of the namespace) or the socket cannot be made.
    static std::shared_ptr<Interface> open(unsigned short id);

    // Waits up to kCloseLinger of no progress for packets still waiting to go out (those left
    // then are dropped and logged), then closes the id.
    ~Interface();
    Interface(const Interface&) = delete;
    Interface& operator=(const Interface&) = delete;

    unsigned short id() const { return mId; }

    // Sends length bytes of data (at most kMaxPacketSize; data may be null only when length is
    // 0) as one packet to IPC id `id`. True when the packet went out or waits to go out in
    // order; false, with a log line, when it is too large, no process has the id open or the
    // packets waiting for the id fill its queue.
    bool send_pkt(unsigned short id, unsigned int length, const char* data);
    // The same packet to each of `count` ids; true when every one of them took it.
    bool send_pkt(const unsigned short* ids, unsigned int count, unsigned int length, const char* data);

    // Waits until every packet sent so far has gone out, or until none went out for `linger`.
    // True when nothing waits any more.
    bool flush(std::chrono::milliseconds linger = kCloseLinger);

    // The packets received so far, in arrival order, each with its sender's id as event type.
    // Read by the frame that opened the id.
    frame::Message& received() { return mReceived; }
    // Received packets dropped since received() was last full: the count that the line logged
    // once it takes packets again gives.
    std::size_t receivedDropped() const { return mReceiveDropped.load(); }

private:
    enum class Attempt { Sent, Busy, NotOpen, Failed };
    // The packets that wait for one receiver, oldest first.
    struct Outbox {
        std::deque<std::vector<char>> packets;
        std::size_t bytes = 0;
        // Packets refused since the queue was last full, for the line that ends the dropping.
        std::size_t dropped = 0;
        // An unnamed socket connected to the receiver: the kernel reports it writable once the
        // receiver's queue has room, so the send thread sleeps until then. -1 while there is none.
        int probe = -1;
        // The probe said there was room and a send was still refused (this socket's own send
        // buffer is full): the next try comes after kRetryPace instead.
        bool roomReported = false;
        bool retryLater = false;
    };

    Interface(unsigned short id, std::string nameSpace, int socketFd, int receiveWake, int sendWake);
    bool startThreads();
    bool sendOne(unsigned short to, unsigned int length, const char* data);
    Attempt attempt(unsigned short to, const char* data, std::size_t length);
    void receiveLoop();
    void receiveWaiting();
    void sendLoop();
    // Sends what the receiver takes now; false when its outbox is done with (sent or dropped).
    bool sendWaiting_l(unsigned short to, Outbox& box);
    void closeOutbox_l(unsigned short to, Outbox& box);
    void stopThreads();

    const unsigned short mId;
    const std::string mNameSpace;
    const int mSocket;
    const int mReceiveWake;  // eventfd that ends the receive thread
    const int mSendWake;     // eventfd that wakes the send thread: a new outbox, or stop
    frame::Message mReceived;
    // Packets refused since the receive queue was last full (written by the receive thread).
    std::atomic<std::size_t> mReceiveDropped{0};
    // Where the receive thread reads each packet. Left uninitialised: only the bytes a packet
    // brings are read, so memory that no packet reaches is never touched.
    const std::unique_ptr<char[]> mReceiveBuffer;

    // Orders every send of this interface; guards the fields below.
    std::mutex mSendMutex;
    std::condition_variable mOutboxChanged;
    // Only receivers with waiting packets have an entry; nearly always none.
    std::map<unsigned short, Outbox> mOutboxes;
    std::chrono::steady_clock::time_point mLastProgress;
    bool mStopSending = false;

    std::thread mReceiver;
    std::thread mSender;
};

} // namespace jorn
