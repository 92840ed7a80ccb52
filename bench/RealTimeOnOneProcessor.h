#pragma once

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdlib>
#include <string>

namespace zorv::bench {

// Whether this run holds the cases' threads at a real-time priority. A run with busy loops beside
// the cases (scripts/bench --load, which sets ZORV_BENCH_LOAD) measures them as the car runs them:
// every program at the priorities it gives its own threads, so that each hand-off between threads
// waits for its turn on a loaded processor as it does in the car. Held above the loops, no side
// would ever wait for them, and the loaded figure would hide what our extra hand-offs cost. A run
// without loops keeps the hold, so that the machine's other work cannot take a side's processor in
// some samples and not in others.
inline bool realTimeHolds()
{
    const char* load = std::getenv("ZORV_BENCH_LOAD");
    return load == nullptr || *load == '\0' || std::string(load) == "0";
}

// Puts `thread` (0: the calling one) at real-time priority `priority` (SCHED_FIFO) in a run that
// holds so (realTimeHolds); elsewhere it keeps its own priority. True when the thread runs at the
// priority the run asks for. The calling thread is changed through the thread library, which
// keeps what it last set or read of a thread's scheduling and answers pthread_getschedparam from
// that: changed behind its back, the caller would read its priority of before.
inline bool toHeldPriority(pid_t thread, int priority)
{
    if (!realTimeHolds()) {
        return true;
    }
    const sched_param wanted{priority};
    return thread == 0 ? pthread_setschedparam(pthread_self(), SCHED_FIFO, &wanted) == 0
                       : ::sched_setscheduler(thread, SCHED_FIFO, &wanted) == 0;
}

// Whether `thread` runs at the priority the run holds it at: real-time `priority` in a run that
// holds so; any, its program's own, in a run that does not.
inline bool atHeldPriority(pid_t thread, int priority)
{
    sched_param param{};
    return !realTimeHolds() || (::sched_getscheduler(thread) == SCHED_FIFO && ::sched_getparam(thread, &param) == 0 &&
                                param.sched_priority == priority);
}

// Keeps the calling thread, and the threads it starts from now on (they take its processors and
// its scheduling), on the processor it runs on, with the lowest real-time priority where the run
// holds so (realTimeHolds; at its own priority in a run with busy loops), until destroyed. For a case whose two sides each hand work between threads of their own: on a
// machine others load, a side of normal priority loses its processor to them for a slice or
// more in some samples and not in others, so that a run's figure moved by more than the cost a
// case adds to check that it sees ours. Every thread of either side must wait by blocking (a
// condition variable, a semaphore, a yield to another of them), since none of the machine's
// other work runs on that processor in between.
// Whether the calling thread runs on one processor alone, at a real-time priority where the run
// holds so (the counter `held` of a case whose program holds its threads so).
inline bool onOneRealTimeProcessor()
{
    cpu_set_t allowed;
    int policy = SCHED_OTHER;
    sched_param param{};
    return sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) == 1 &&
           (!realTimeHolds() || (pthread_getschedparam(pthread_self(), &policy, &param) == 0 && policy == SCHED_FIFO));
}

class RealTimeOnOneProcessor {
public:
    // `aboveLowest`: the priority's steps above the lowest real-time priority, for a caller that
    // must run before the threads it holds at the lowest one whenever it is woken.
    explicit RealTimeOnOneProcessor(int aboveLowest = 0)
    {
        const int processor = sched_getcpu();
        if (processor < 0 || sched_getaffinity(0, sizeof mAllowed, &mAllowed) != 0 ||
            pthread_getschedparam(pthread_self(), &mPolicy, &mParam) != 0) {
            return;
        }
        cpu_set_t only;
        CPU_ZERO(&only);
        CPU_SET(processor, &only);
        if (sched_setaffinity(0, sizeof only, &only) != 0) {
            return;
        }
        mPinned = true;
        mProcessor = processor;
        mRaised = realTimeHolds();
        mHeld = toHeldPriority(0, sched_get_priority_min(SCHED_FIFO) + aboveLowest);
    }
    ~RealTimeOnOneProcessor()
    {
        if (mHeld && mRaised) {
            pthread_setschedparam(pthread_self(), mPolicy, &mParam);
        }
        if (mPinned) {
            sched_setaffinity(0, sizeof mAllowed, &mAllowed);
        }
    }
    RealTimeOnOneProcessor(const RealTimeOnOneProcessor&) = delete;
    RealTimeOnOneProcessor& operator=(const RealTimeOnOneProcessor&) = delete;

    // Whether the caller is on one processor at the priority the run holds it at.
    bool held() const { return mHeld; }
    // The processor the caller is held on; -1 when it is not held.
    int processor() const { return mHeld ? mProcessor : -1; }

    // A processor the caller was allowed that is neither the held one nor `besides`; -1 when
    // there is none.
    int anotherProcessorBesides(int besides) const
    {
        for (int cpu = 0; mHeld && cpu < CPU_SETSIZE; ++cpu) {
            if (cpu != mProcessor && cpu != besides && CPU_ISSET(cpu, &mAllowed)) {
                return cpu;
            }
        }
        return -1;
    }

    // Once the threads that relay between the caller and others are started on the held
    // processor: the caller (and the threads it starts from now on) goes on at the same priority
    // on one other processor it was allowed, so that the two ends of a stream overlap with its
    // relays as they do apart, each end's processor held alike. False when there is none.
    bool callerToAnotherProcessor()
    {
        if (!mHeld) {
            return false;
        }
        for (int cpu = (mProcessor + 1) % CPU_SETSIZE; cpu != mProcessor; cpu = (cpu + 1) % CPU_SETSIZE) {
            if (CPU_ISSET(cpu, &mAllowed)) {
                cpu_set_t only;
                CPU_ZERO(&only);
                CPU_SET(cpu, &only);
                return sched_setaffinity(0, sizeof only, &only) == 0;
            }
        }
        return false;
    }

    // Once the receiving threads are started on the held processor: the caller, which waits for
    // them by looking, goes back to its own priority on every other processor it was allowed (a
    // real-time thread that spins would keep its processor from all other work for the case).
    void callerBackToTheOthers()
    {
        if (!mHeld) {
            return;
        }
        pthread_setschedparam(pthread_self(), mPolicy, &mParam);
        cpu_set_t others = mAllowed;
        CPU_CLR(mProcessor, &others);
        if (CPU_COUNT(&others) > 0) {
            sched_setaffinity(0, sizeof others, &others);
        }
    }

private:
    cpu_set_t mAllowed{};
    int mProcessor = -1;
    int mPolicy = SCHED_OTHER;
    sched_param mParam{};
    bool mPinned = false;
    bool mRaised = false;
    bool mHeld = false;
};

// Every thread of `process` on `processor` alone at real-time priority `priority` (SCHED_FIFO;
// at its own priority in a run that does not hold so, see realTimeHolds), or, with `check`,
// whether every one already is. For a case whose sides are processes of their
// own, held alike from outside; the threads a held thread starts later are held as well. False
// when a thread could not be held, or is not.
inline bool holdProcessOn(pid_t process, int processor, int priority, bool check = false)
{
    DIR* tasks = ::opendir(("/proc/" + std::to_string(process) + "/task").c_str());
    if (tasks == nullptr || processor < 0) {
        if (tasks != nullptr) {
            ::closedir(tasks);
        }
        return false;
    }
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(processor, &only);
    bool held = true;
    while (const dirent* entry = ::readdir(tasks)) {
        const pid_t thread = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
        if (thread <= 0) {
            continue;
        }
        if (check) {
            cpu_set_t allowed;
            held = ::sched_getaffinity(thread, sizeof allowed, &allowed) == 0 && CPU_EQUAL(&allowed, &only) &&
                   atHeldPriority(thread, priority) && held;
        } else {
            held = ::sched_setaffinity(thread, sizeof only, &only) == 0 && toHeldPriority(thread, priority) && held;
        }
    }
    ::closedir(tasks);
    return held;
}

} // namespace zorv::bench
