// The bare relays' thread: its poll loop also watches stopFd(), and stop() wakes it through
// that descriptor and joins it, so the relay's sockets can be closed afterwards.
#pragma once

#include <cstdint>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <utility>

class RelayThread {
public:
    RelayThread() : mStop(eventfd(0, EFD_CLOEXEC)) {}
    ~RelayThread()
    {
        stop();
        if (mStop >= 0) {
            close(mStop);
        }
    }
    RelayThread(const RelayThread&) = delete;
    RelayThread& operator=(const RelayThread&) = delete;

    int stopFd() const { return mStop; }
    bool running() const { return mThread.joinable(); }

    template <typename Loop>
    void start(Loop loop)
    {
        if (mStop >= 0) {
            mThread = std::thread(std::move(loop));
        }
    }

    void stop()
    {
        if (!mThread.joinable()) {
            return;
        }
        const uint64_t one = 1;
        if (write(mStop, &one, sizeof(one)) == sizeof(one)) {
            mThread.join();
        } else {
            // A thread that cannot be woken is left to end with the process.
            mThread.detach();
        }
    }

private:
    int mStop;
    std::thread mThread;
};
