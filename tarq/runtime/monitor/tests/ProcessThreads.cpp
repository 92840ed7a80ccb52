// The threads of a process, as the tests read them.
#include "tarq/runtime/monitor/tests/ProcessThreads.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>

namespace tarq::test {

// Walks the process's task directory under /proc afresh on each call; the name helpers build on
// that list, so results are snapshots that starting or ending threads soon outdate.
std::vector<ThreadEntry> processThreads(pid_t pid)
{
    std::vector<ThreadEntry> threads;
    const std::string taskDir = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(taskDir.c_str());
    if (tasks == nullptr) {
        return threads;
    }
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        ThreadEntry thread{"", taskDir + "/" + entry->d_name};
        std::ifstream comm(thread.directory + "/comm");
        // A thread that ended after readdir returned it yields no name here and is left out.
        if (std::getline(comm, thread.name)) {
            threads.push_back(thread);
        }
    }
    closedir(tasks);
    return threads;
}

std::multiset<std::string> threadNames(pid_t pid)
{
    // Threads sharing a name are each counted.
    std::multiset<std::string> names;
    for (const ThreadEntry& thread : processThreads(pid)) {
        names.insert(thread.name);
    }
    return names;
}

bool hasOwnThreadNamed(const std::string& name)
{
    // Linux keeps at most 15 characters of a thread's name, so a longer argument finds nothing.
    return threadNames(::getpid()).count(name) > 0;
}

} // namespace tarq::test
