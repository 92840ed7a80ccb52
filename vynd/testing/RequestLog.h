#pragma once

// What the simulated head-unit services received: one line per request ("POST
// /input/inputTargets/ {...}"), kept for tests and, when asked, printed at once so that a shell
// or a process test sees it.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace vyn::testing {

class RequestLog {
public:
    // `echo` receives every line as it is added (the program's standard output), or nothing.
    explicit RequestLog(std::ostream* echo = nullptr) : mEcho(echo) {}

    // At most this many lines are kept, the oldest going first: a program that runs for hours
    // (scripts/run, the soak) must not grow with every request it answers. Each line is also
    // echoed as it comes.
    static constexpr std::size_t kKeptLines = 4096;

    void add(const std::string& method, const std::string& uri, const std::string& body);

    std::vector<std::string> lines() const;
    // Lines that hold every one of the texts.
    std::size_t count(const std::vector<std::string>& texts) const;
    // Waits, bounded by the common test limit, until `count` lines hold every one of the texts.
    bool waitFor(const std::vector<std::string>& texts, std::size_t count = 1) const;
    void clear();

private:
    std::size_t countLocked(const std::vector<std::string>& texts) const;

    std::ostream* mEcho;
    mutable std::mutex mMutex;
    mutable std::condition_variable mAdded;
    std::deque<std::string> mLines;
};

} // namespace vyn::testing
