// Names of the steps an audio thread reports for the stop log.

#include "libbramble/Sources/Sorrel2022/ThreadDebugTracer.h"

// Indexed by step number, so the texts must stay in the order of the step values; a new step needs
// its text at the same position.
const char* const ThreadDebugTracer::mTraceString[kStepCount] = {
    "none",          "thread start",  "get avail-1",          "get avail-2",           "pcm recover-1",
    "pcm recover-2", "pcm recover-3", "pcm wait-1",           "pcm wait-2",            "playback-1",
    "playback-2",    "pcm capture",   "pcm start",            "ecnr process",          "ecnr insert mic-in",
    "ecnr insert recv-in", "ecnr extract mic-out", "ecnr extract recv-out", "output callback", "input callback",
};

const char* ThreadDebugTracer::getTraceString() const
{
    // One load serves both the range check and the index, so a concurrent step change cannot slip
    // between them.
    const int32_t step = mStep.load(std::memory_order_relaxed);
    return step >= 0 && step < kStepCount ? mTraceString[step] : mTraceString[kNone];
}
