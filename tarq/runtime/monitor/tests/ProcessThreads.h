#pragma once

#include <sys/types.h>

#include <set>
#include <string>

namespace tarq::test {

// Names of a process's threads as the system shows them (/proc/<pid>/task/*/comm).
std::multiset<std::string> threadNames(pid_t pid);

// Whether a thread of the calling process has this name.
bool hasOwnThreadNamed(const std::string& name);

} // namespace tarq::test
