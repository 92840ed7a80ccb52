#pragma once
// The name of the calling thread, as the system shows it.

#include <pthread.h>

#include <string>

namespace timertest {

inline std::string currentThreadName() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

}  // namespace timertest
