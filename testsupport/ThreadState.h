#pragma once
// Whether a thread of this process sleeps, for a test (or a benchmark) that must act only once
// another thread is blocked in its wait.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace zorv::test {

// The kernel's id of a thread, noted by the thread itself (`note()`), read by another (`get()`).
class NotedThreadId {
public:
    void note() { mTid.store(static_cast<long>(::syscall(SYS_gettid))); }

    // The id, once the thread has noted it.
    long get() const
    {
        long tid = 0;
        while ((tid = mTid.load()) == 0) {
            std::this_thread::yield();
        }
        return tid;
    }

private:
    std::atomic<long> mTid{0};
};

// Whether thread `tid` of this process sleeps (state S: blocked in a wait), from its stat line;
// a line that cannot be read or understood counts as asleep, so that nobody waits for it forever.
inline bool threadAsleep(long tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/stat", tid);
    std::FILE* file = std::fopen(path, "re");
    if (file == nullptr) {
        return true;
    }
    char line[512];
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    // The state follows the name, which is in parentheses and may itself hold any character.
    const char* close = read ? std::strrchr(line, ')') : nullptr;
    return close == nullptr || close[1] != ' ' || close[2] == 'S';
}

} // namespace zorv::test
