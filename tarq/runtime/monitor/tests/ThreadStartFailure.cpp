// Makes the process's thread starts fail while it exists, for the tests of failed starts.
#include "tarq/runtime/monitor/tests/ThreadStartFailure.h"

#include <cstddef>
#include <stdexcept>

namespace tarq::test {

ThreadStartFailure::ThreadStartFailure()
{
    if (pthread_getattr_default_np(&mUsual) != 0) {
        throw std::runtime_error("pthread_getattr_default_np failed");
    }
    pthread_attr_t impossible;
    pthread_attr_init(&impossible);
    const bool set = pthread_attr_setstacksize(&impossible, std::size_t{1} << 46) == 0 &&
                     pthread_setattr_default_np(&impossible) == 0;
    pthread_attr_destroy(&impossible);
    if (!set) {
        pthread_attr_destroy(&mUsual);
        throw std::runtime_error("default thread attributes could not be changed");
    }
}

ThreadStartFailure::~ThreadStartFailure()
{
    pthread_setattr_default_np(&mUsual);
    pthread_attr_destroy(&mUsual);
}

} // namespace tarq::test
