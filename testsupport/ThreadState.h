#pragma once
// Whether a thread or a process sleeps, for a test (or a benchmark) that must act only once
// another thread, or every thread of another process, is blocked in its wait.

#include <dirent.h>
#include <sys/types.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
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

// Whether the thread whose stat file is `path` sleeps (state S: blocked in a wait). One that has
// ended (a zombie, Z, or gone) and a line that cannot be read or understood count as asleep, so
// that nobody waits for them forever.
inline bool statSaysAsleep(const char* path)
{
    std::FILE* file = std::fopen(path, "re");
    if (file == nullptr) {
        return true;
    }
    char line[512];
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    // The state follows the name, which is in parentheses and may itself hold any character.
    const char* close = read ? std::strrchr(line, ')') : nullptr;
    return close == nullptr || close[1] != ' ' || close[2] == 'S' || close[2] == 'Z' || close[2] == 'X';
}

// Whether thread `tid` of this process sleeps.
inline bool threadAsleep(long tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/stat", tid);
    return statSaysAsleep(path);
}

// Whether every thread of process `pid` but thread `except` (0: none) sleeps; a process that is
// gone counts as asleep.
inline bool processAsleepBut(pid_t pid, long except)
{
    char folder[64];
    std::snprintf(folder, sizeof folder, "/proc/%d/task", static_cast<int>(pid));
    DIR* tasks = ::opendir(folder);
    if (tasks == nullptr) {
        return true;
    }
    bool asleep = true;
    while (const dirent* task = asleep ? ::readdir(tasks) : nullptr) {
        if (task->d_name[0] == '.' || std::strtol(task->d_name, nullptr, 10) == except) {
            continue;
        }
        char path[sizeof folder + sizeof task->d_name + 8];
        std::snprintf(path, sizeof path, "%s/%s/stat", folder, task->d_name);
        asleep = statSaysAsleep(path);
    }
    ::closedir(tasks);
    return asleep;
}

// Whether every thread of process `pid` sleeps; a process that is gone counts as asleep.
inline bool processAsleep(pid_t pid)
{
    return processAsleepBut(pid, 0);
}

// Whether every thread of this process but the calling one sleeps.
inline bool othersAsleep()
{
    return processAsleepBut(::getpid(), static_cast<long>(::syscall(SYS_gettid)));
}

} // namespace zorv::test
