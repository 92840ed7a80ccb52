#pragma once

// The names of the threads of this process, as `ps -L` shows them.

#include <dirent.h>

#include <fstream>
#include <set>
#include <string>

namespace quenta::test {

inline std::multiset<std::string> threadNames()
{
    std::multiset<std::string> names;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    closedir(dir);
    return names;
}

} // namespace quenta::test
