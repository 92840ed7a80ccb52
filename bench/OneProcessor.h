#pragma once

#include <sched.h>

namespace zorv::bench {

// Keeps the calling thread, and the threads it starts from now on, on the processor it runs on,
// until destroyed. A case whose sides run on different threads (ours on a thread of the path,
// the bare side on the benchmark's) would otherwise set one processor's speed against another's
// wherever the scheduler put them: on a machine others load, the CarPlay media stream gave 0.94
// to 2.17 in runs allowed two processors, 1.29 to 1.33 on one.
class OneProcessor {
public:
    OneProcessor()
    {
        const int cpu = sched_getcpu();
        mHeld = cpu >= 0 && sched_getaffinity(0, sizeof mBefore, &mBefore) == 0;
        if (mHeld) {
            cpu_set_t only;
            CPU_ZERO(&only);
            CPU_SET(cpu, &only);
            mHeld = sched_setaffinity(0, sizeof only, &only) == 0;
        }
    }
    ~OneProcessor()
    {
        if (mHeld) {
            sched_setaffinity(0, sizeof mBefore, &mBefore);
        }
    }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t mBefore{};
    bool mHeld = false;
};

} // namespace zorv::bench
