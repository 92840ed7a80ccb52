#pragma once
// Makes the process's thread starts fail while it exists, for the tests of failed starts.

#include <pthread.h>

namespace tarq::test {

// While it exists, threads that the calling process starts with default attributes ask for a
// stack that no system can give, so starting them fails with std::system_error.
class ThreadStartFailure {
public:
    ThreadStartFailure();
    ~ThreadStartFailure();

    ThreadStartFailure(const ThreadStartFailure&) = delete;
    ThreadStartFailure& operator=(const ThreadStartFailure&) = delete;

private:
    pthread_attr_t mUsual;
};

} // namespace tarq::test
