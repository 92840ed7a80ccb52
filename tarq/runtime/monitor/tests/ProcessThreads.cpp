#include "tarq/runtime/monitor/tests/ProcessThreads.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>

namespace tarq::test {

std::multiset<std::string> threadNames(pid_t pid)
{
    std::multiset<std::string> names;
    const std::string taskDir = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(taskDir.c_str());
    if (tasks == nullptr) {
        return names;
    }
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream comm(taskDir + "/" + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name)) {
            names.insert(name);
        }
    }
    closedir(tasks);
    return names;
}

bool hasOwnThreadNamed(const std::string& name)
{
    return threadNames(::getpid()).count(name) > 0;
}

} // namespace tarq::test
