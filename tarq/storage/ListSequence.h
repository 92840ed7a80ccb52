#pragma once
// The sequence counters that let client processes copy a device list while the daemon writes it.

#include <chrono>
#include <cstdint>

// The daemon writes a list in place, in memory that any number of client processes map; it
// never waits for them. Each list has a counter in the discovered list's meta block: odd while
// a write is under way, moved on by two with every write. A reader takes nothing the writer
// needs: it notes the counter, copies, and keeps the copy only when the counter is even and
// the same afterwards; otherwise it copies again. A reader that stops, is descheduled or dies
// half-way through its copy therefore holds nobody up: at worst its own copy is thrown away.
namespace tarq::storage {

// The daemon's side: makes the counter odd on construction and even again, one step on, when
// it goes. A counter left odd by a writer that died is moved to the next odd value, so that
// readers that noted it before see the change.
class ListWrite {
public:
    explicit ListWrite(uint32_t* counter);
    ~ListWrite();
    ListWrite(const ListWrite&) = delete;
    ListWrite& operator=(const ListWrite&) = delete;

private:
    uint32_t* mCounter;
    uint32_t mOdd;
};

enum class ListRead {
    Copied,    // the copy is of one whole write
    Refused,   // the copy is of one whole write, but the copier refused what it found
    Unsettled  // a write did not end within the reader's longest wait; nothing is kept
};

// Longest wait of a reader for a write under way to end, from TARQ_LIST_READ_WAIT_MS (default
// 1000 ms): a daemon that died in the middle of a write leaves its counter odd for good.
long listReadWaitMs();

// Pauses between the attempts of one read: a yield at first, since a write is short, then
// short sleeps, so that a writer that the scheduler took away gets the processor back. Answers
// false once the longest wait has passed.
class ReadRetry {
public:
    ReadRetry();
    bool pause();

private:
    unsigned mAttempts = 0;
    // Set at the first sleep: a read that only yielded has not waited.
    std::chrono::steady_clock::time_point mDeadline;
};

// The counter as a reader notes it before its copy, and whether it was the same and even after.
inline uint32_t noteSequence(const uint32_t* counter)
{
    return __atomic_load_n(counter, __ATOMIC_ACQUIRE);
}

inline bool sameSequence(const uint32_t* counter, uint32_t noted)
{
    // The copy's loads are ordered before the second look at the counter.
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
    return (noted & 1u) == 0 && __atomic_load_n(counter, __ATOMIC_RELAXED) == noted;
}

// Runs `copy` (a callable answering whether it accepted what it copied) until one attempt
// falls within a single write. `copy` starts afresh each time: what an earlier attempt made
// is its own to undo.
template <typename Copy>
ListRead readSequenced(const uint32_t* counter, Copy&& copy)
{
    ReadRetry retry;
    for (;;) {
        const uint32_t noted = noteSequence(counter);
        if ((noted & 1u) == 0) {
            const bool accepted = copy();
            if (sameSequence(counter, noted)) {
                return accepted ? ListRead::Copied : ListRead::Refused;
            }
        }
        if (!retry.pause()) {
            return ListRead::Unsettled;
        }
    }
}

} // namespace tarq::storage
