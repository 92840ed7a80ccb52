#pragma once
// The threads of a process, as the tests read them.

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

namespace tarq::test {

struct ThreadEntry {
    std::string name;       // as the system shows it (comm)
    std::string directory;  // /proc/<pid>/task/<tid>
};

// The threads of a process.
std::vector<ThreadEntry> processThreads(pid_t pid);

// Names of a process's threads.
std::multiset<std::string> threadNames(pid_t pid);

// Whether a thread of the calling process has this name.
bool hasOwnThreadNamed(const std::string& name);

} // namespace tarq::test
