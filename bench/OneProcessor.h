#pragma once

#include <sched.h>

namespace zorv::bench {

// Keeps the calling thread (and the threads it starts from now on) on processor `cpu` alone.
inline bool keepOnlyOn(int cpu)
{
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(cpu, &only);
    return sched_setaffinity(0, sizeof only, &only) == 0;
}

// Keeps the calling thread, and the threads it starts from now on, on the processor it runs on,
// until destroyed. A case whose sides run on different threads (ours on a thread of the path,
// the bare side on the benchmark's) would otherwise set one processor's speed against another's
// wherever the scheduler put them: on a machine others load, the CarPlay media stream gave 0.94
// to 2.17 in runs allowed two processors, 1.29 to 1.33 on one.
class OneProcessor {
public:
    OneProcessor()
    {
        mProcessor = sched_getcpu();
        mHeld = mProcessor >= 0 && sched_getaffinity(0, sizeof mBefore, &mBefore) == 0 && keepOnlyOn(mProcessor);
    }
    ~OneProcessor()
    {
        if (mHeld) {
            sched_setaffinity(0, sizeof mBefore, &mBefore);
        }
    }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

    // The processor the caller is held on; -1 when it could not be held.
    int processor() const { return mHeld ? mProcessor : -1; }

private:
    cpu_set_t mBefore{};
    int mProcessor = -1;
    bool mHeld = false;
};

// Starts both sides' receiving threads on one processor and keeps the calling thread (the
// sender) on the others, until destroyed. Where a case's receiving threads live for the whole run,
// wherever the scheduler first put each (beside the sender, on a processor that sleeps between
// bursts, or on one another program uses) set the run's figure: the iAP2 switch's device data
// moved by a third from one whole run to the next with neither side changed (0.87 to 1.44), and
// read 1.02 to 1.11 with both relays on one processor. A thread takes the processors of the
// thread that starts it, so the receivers are started while the caller is held on theirs.
class ReceiversOnOneProcessor {
public:
    // `processor`: the receivers' processor; -1 for the one the caller runs on.
    explicit ReceiversOnOneProcessor(int processor = -1)
    {
        mHeld = sched_getaffinity(0, sizeof mAllowed, &mAllowed) == 0 && CPU_COUNT(&mAllowed) > 1;
        mReceivers = processor >= 0 ? processor : sched_getcpu();
        if (!mHeld || mReceivers < 0 || !CPU_ISSET(mReceivers, &mAllowed)) {
            mHeld = false;
            return;
        }
        mHeld = keepOnlyOn(mReceivers);
    }
    ~ReceiversOnOneProcessor()
    {
        if (mHeld) {
            sched_setaffinity(0, sizeof mAllowed, &mAllowed);
        }
    }
    ReceiversOnOneProcessor(const ReceiversOnOneProcessor&) = delete;
    ReceiversOnOneProcessor& operator=(const ReceiversOnOneProcessor&) = delete;

    int processor() const { return mHeld ? mReceivers : -1; }

    // Once the receivers are started: the caller goes to the other processors.
    void receiversStarted()
    {
        if (mHeld) {
            cpu_set_t others = mAllowed;
            CPU_CLR(mReceivers, &others);
            sched_setaffinity(0, sizeof others, &others);
        }
    }

private:
    cpu_set_t mAllowed{};
    int mReceivers = -1;
    bool mHeld = false;
};

} // namespace zorv::bench
