#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <vector>

namespace frame {

// One in-process queue of events. Any thread may push; exactly one frame reads it
// (frame::Frame), in push order. Each push copies the bytes, so the caller may reuse its
// buffer at once. A queue outlives every frame that reads it or pushes to it.
class Message {
public:
    // One queued event: the pusher's event type and a copy of the bytes.
    struct Item {
        unsigned long type = 0;
        unsigned int length = 0;
        // length bytes followed by one zero byte that the length does not count, so a
        // handler that reads a text packet as a C string never reads past the end.
        std::vector<char> bytes;
    };

    Message() = default;
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    // Copies length bytes of data as one event of the given type. A null data pointer is
    // refused unless length is 0, and so is an event beyond the queue's limit. Never blocks
    // for long: only the queue's lock is taken (the copy is made under it when a node of an
    // earlier event is reused).
    bool push(unsigned long eventType, unsigned int length, const char* data);
    // As push, but the reader is not woken for it: a reader that is awake, or looks, takes it;
    // one asleep in take sleeps on until wakeReader or a later push. For a pusher that tells a
    // reader of several events at once, when it is done with them.
    bool pushWithoutWake(unsigned long eventType, unsigned int length, const char* data);
    // Wakes a reader waiting in take to look again.
    void wakeReader();

    // Most events and bytes that may wait at once; without a call, the queue takes any number.
    void setLimit(std::size_t events, std::size_t bytes);

    // Number of events waiting.
    std::size_t size() const;

    // For the reading frame: takes the oldest event. Waits until one is there, stop is set,
    // or the deadline passes (no deadline: wait without one). False without an event. The
    // bytes `item` held before are the queue's from then on (a later push reuses them).
    bool take(Item& item, const std::atomic<bool>& stop);
    bool take(Item& item, const std::atomic<bool>& stop, std::chrono::steady_clock::time_point deadline);

    // Wakes a reader waiting in take so that it sees a stop flag set before this call.
    void interrupt();

private:
    // Nodes kept for pushes: at most this many, with buffers of at most this many bytes.
    static constexpr std::size_t kSpareNodes = 32;
    static constexpr std::size_t kSpareBufferBytes = 4096;

    bool takeFront_l(Item& item);
    bool full_l(unsigned int length) const;
    static void fill(Item& item, unsigned long eventType, unsigned int length, const char* data);

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    // A list, not a deque: an empty queue allocates nothing, and a process makes many queues
    // that stay empty for long.
    std::list<Item> mItems;
    // Nodes of taken events, each holding the buffer its taker gave back, for later pushes: a
    // queue's reader and pushers pass the same few buffers round instead of allocating two
    // blocks per event.
    std::list<Item> mSpare;
    std::size_t mBytes = 0;  // bytes of the waiting events
    std::size_t mLimitEvents = static_cast<std::size_t>(-1);
    std::size_t mLimitBytes = static_cast<std::size_t>(-1);
};

} // namespace frame
