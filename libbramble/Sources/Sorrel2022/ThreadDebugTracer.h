#pragma once

// The step an audio thread is in, for the stop log.

#include <atomic>
#include <cstdint>

// The step an audio thread is in, set by that thread and read by the thread that stops it, for
// the stop log.
class ThreadDebugTracer {
public:
    enum Step : int32_t {
        kNone = 0,
        kThreadStart,
        kGetAvail1,
        kGetAvail2,
        kPcmRecover1,
        kPcmRecover2,
        kPcmRecover3,
        kPcmWait1,
        kPcmWait2,
        kPlayback1,
        kPlayback2,
        kPcmCapture,
        kPcmStart,
        kEcnrProcess,
        kEcnrInsertMicIn,
        kEcnrInsertRecvIn,
        kEcnrExtractMicOut,
        kEcnrExtractRecvOut,
        kOutputCallback,
        kInputCallback,
        kStepCount,
    };

    void set(int32_t step) { mStep.store(step, std::memory_order_relaxed); }
    ThreadDebugTracer& operator=(int32_t step)
    {
        set(step);
        return *this;
    }
    // The label of the current step; "none" outside the table.
    const char* getTraceString() const;

    static const char* const mTraceString[kStepCount];

private:
    std::atomic<int32_t> mStep{kNone};
};
