#pragma once

#include "platform/plumex/plumex.h"

#include <string>
#include <thread>
#include <vector>

// The lines that the writer program prints from its threads, and that the tests expect.
namespace plumextest {

constexpr int kThreads = 8;
constexpr int kLinesPerThread = 200;

inline std::string expectedText(int thread, int line)
{
    return "thread " + std::to_string(thread) + " line " + std::to_string(line) +
           " with a body long enough to be split by a careless writer";
}

// Prints every expected line, each thread its own share, all at once.
inline void writeLinesFromThreads()
{
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLinesPerThread; ++i) {
                zq_log_print(__FILE__, "writer", __LINE__, 128, 2816, 0, "%s", expectedText(t, i).c_str());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
}

} // namespace plumextest
