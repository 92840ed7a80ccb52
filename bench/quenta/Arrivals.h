#pragma once

#include <cerrno>
#include <ctime>
#include <semaphore.h>

namespace zorv::bench {

// The packets a side's receiver has taken, which the benchmark's writing thread waits for by
// blocking: a writer that looked for each arrival by spinning could not be held at a real-time
// priority (it would keep its processor from all other work for the whole case), and at its own
// priority it lost that processor to the machine's other work in stretches of a run, on one side
// and not on another.
class Arrivals {
public:
    Arrivals() { ::sem_init(&mTaken, 0, 0); }
    ~Arrivals() { ::sem_destroy(&mTaken); }
    Arrivals(const Arrivals&) = delete;
    Arrivals& operator=(const Arrivals&) = delete;

    // Called by the receiving thread for each packet it took.
    void taken() { ::sem_post(&mTaken); }

    // Waits at most `seconds` for the next packet taken; false when none came.
    bool next(int seconds)
    {
        timespec limit{};
        ::clock_gettime(CLOCK_REALTIME, &limit);
        limit.tv_sec += seconds;
        while (::sem_timedwait(&mTaken, &limit) != 0) {
            if (errno != EINTR) {
                return false;
            }
        }
        return true;
    }

private:
    sem_t mTaken{};
};

// The stack kit's receipts of packets from the library's transport (bench/quenta/KitReceipt.cpp).
Arrivals& kitReceipts();

} // namespace zorv::bench
