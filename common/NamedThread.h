// A std::thread that names itself before its body runs.
//
// Naming a thread through its handle from the thread that started it opens and writes the new
// thread's /proc/self/task/<id>/comm (some 20 us each on the daemon's start, on the starter's
// way); a thread that names itself does it with one prctl. The name is also in place before
// the body's first step, where a starter's naming could come after the body has begun.
#pragma once

#include <pthread.h>

#include <array>
#include <cstring>
#include <thread>
#include <utility>

namespace zorv {

// The kernel keeps 15 characters of a thread's name; a longer one is cut there.
inline std::array<char, 16> threadNameOf(const char* name)
{
    std::array<char, 16> kept{};
    std::strncpy(kept.data(), name, kept.size() - 1);
    return kept;
}

// Starts `body` on a new thread named `name`; throws std::system_error as std::thread does.
template <typename Body>
std::thread startNamedThread(const char* name, Body&& body)
{
    return std::thread([kept = threadNameOf(name), body = std::forward<Body>(body)]() mutable {
        pthread_setname_np(pthread_self(), kept.data());
        body();
    });
}

} // namespace zorv
