// The start of the HiCar service's detached threads.
#include "dravo/src/DetachedThread.h"

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

namespace dravo {
namespace {

std::atomic<int> gFailingStarts{0};

} // namespace

bool startDetachedThread(std::function<void()> body, std::string& error)
{
    try {
        int failing = gFailingStarts.load();
        while (failing > 0 && !gFailingStarts.compare_exchange_weak(failing, failing - 1)) {
        }
        if (failing > 0) {
            throw std::system_error(EAGAIN, std::generic_category(), "thread creation refused");
        }
        std::thread(std::move(body)).detach();
        return true;
    } catch (const std::system_error& failure) {
        error = failure.what();
        return false;
    }
}

void failNextThreadStarts(int count)
{
    gFailingStarts = count;
}

} // namespace dravo
