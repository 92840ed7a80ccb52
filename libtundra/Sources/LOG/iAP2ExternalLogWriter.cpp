// The asynchronous log writer: callers queue a copy of a finished line and return; one thread
// hands the lines to the trace library. Its own troubles go to standard output, never through
// logPrint, which could feed the writer again.
#include "libtundra/Sources/LOG/iAP2Log.h"
#include "libtundra/Sources/UTILS/iAP2Utils.h"

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct QueuedLine {
    int level;
    std::string text;
};

struct ExternalWriter {
    // Guards queue and running: every thread that logs queues, the writer thread takes; a leaf.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<QueuedLine> queue;
    std::thread thread;
    bool running = false;  // guarded by mutex
};

ExternalWriter& writer()
{
    static auto* instance = new ExternalWriter();
    return *instance;
}

void writerLoop()
{
    ExternalWriter& w = writer();
    const long tid = static_cast<long>(getTid());
    std::printf("iAp2ExternelLogWriteThread() created!!! mTid[%ld]\n", tid);
    setiAP2ThreadName("iAp2ExternelLogWrite");
    std::unique_lock<std::mutex> lock(w.mutex);
    while (w.running) {
        if (w.queue.empty()) {
            // Idle polling as the writer always did, but a new line wakes it at once.
            w.wake.wait_for(lock, std::chrono::milliseconds(100));
            continue;
        }
        QueuedLine line = std::move(w.queue.front());
        w.queue.pop_front();
        lock.unlock();
        if (line.text.size() > static_cast<std::size_t>(INT_MAX) - 1) {
            std::printf("strlen(item->logStr) + 1 is larger than INT32_MAX\n");
        } else {
            iAp2ExternelLogWirteDirect(line.level, line.text.c_str(), static_cast<int>(line.text.size()) + 1);
        }
        lock.lock();
    }
    std::printf("iAp2ExternelLogWriteThread() ended!!! mTid[%ld]\n", tid);
}

} // namespace

extern "C" {

int iAp2ExternelLogWriteInit(void)
{
    ExternalWriter& w = writer();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (w.running) {
        return 0;
    }
    w.queue.clear();
    w.running = true;
    try {
        w.thread = std::thread(writerLoop);
    } catch (const std::system_error& error) {
        w.running = false;
        return error.code().value();
    }
    return 0;
}

void iAp2ExternelLogWriteAddQueue(int level, const char* text, int length)
{
    if (text == nullptr || length < 0) {
        return;
    }
    ExternalWriter& w = writer();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (!w.running) {
        return;
    }
    try {
        w.queue.push_back(QueuedLine{level, std::string(text, strnlen(text, static_cast<std::size_t>(length)))});
    } catch (const std::bad_alloc&) {
        std::printf("ERROR malloc failed!!  item is null\n");
        return;
    }
    w.wake.notify_one();
}

void iAp2ExternelLogWriteStop(void)
{
    ExternalWriter& w = writer();
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.running = false;
        thread = std::move(w.thread);
        w.wake.notify_one();
    }
    if (thread.joinable()) {
        thread.join();
    }
    std::lock_guard<std::mutex> lock(w.mutex);
    w.queue.clear();
}

} // extern "C"
