#include "platform/jorn/Frame.h"

#include "platform/jorn/JornLog.h"

#include <pthread.h>

#include <cstring>
#include <system_error>

namespace frame {

Frame::Frame(unsigned short id, ProcessMgr* processMgr) : Frame(id, std::vector<QueueInfo>{}, processMgr) {}

Frame::Frame(unsigned short id, const std::vector<QueueInfo>& pushQueues, ProcessMgr* /*processMgr*/)
    : mInterface(jorn::Interface::open(id)),
      mBlock(BLOCKING),
      mInput(mInterface ? &mInterface->received() : nullptr),
      mPushQueues(pushQueues)
{
}

Frame::Frame(std::shared_ptr<jorn::Interface>& interface, const BLOCK& block, Message* input,
             const std::vector<QueueInfo>& pushQueues, ProcessMgr* /*processMgr*/)
    : mInterface(interface), mBlock(block), mInput(input), mPushQueues(pushQueues)
{
}

Frame::~Frame()
{
    join();
}

bool Frame::run()
{
    std::lock_guard<std::mutex> lock(mThreadMutex);
    // A thread asked to stop from its own handler ends by itself; it is waited for here.
    if (mThread.joinable() && mStop && mThread.get_id() != std::this_thread::get_id()) {
        mThread.join();
    }
    if (mThread.joinable()) {
        JORN_WARN("frame %p runs already", static_cast<void*>(this));
        return false;
    }
    if (mBlock == BLOCKING && mInput == nullptr) {
        JORN_ERROR("frame %p has nothing to read (no open IPC id, no input queue)", static_cast<void*>(this));
        return false;
    }
    mStop = false;
    try {
        mThread = std::thread(&Frame::loop, this);
    } catch (const std::system_error& error) {
        JORN_ERROR("frame %p: no thread: %s", static_cast<void*>(this), error.what());
        return false;
    }
    return true;
}

void Frame::join()
{
    std::lock_guard<std::mutex> lock(mThreadMutex);
    if (!mThread.joinable()) {
        return;
    }
    requestStop();
    if (mThread.get_id() == std::this_thread::get_id()) {
        return;
    }
    mThread.join();
}

void Frame::requestStop()
{
    mStop = true;
    if (mInput != nullptr) {
        mInput->interrupt();
    }
    mIdle.interrupt();
}

bool Frame::push(const char* queueName, unsigned long eventType, unsigned int length, const char* data)
{
    if (queueName != nullptr) {
        for (const QueueInfo& queue : mPushQueues) {
            // The names of a push list are short and mostly differ in their first byte, which
            // settles those without a call; a string compared with a pointer would measure the
            // pointer's text first and then compare, at every push.
            if (queue.message != nullptr && queue.name[0] == queueName[0] &&
                std::strcmp(queue.name.c_str(), queueName) == 0) {
                return queue.message->push(eventType, length, data);
            }
        }
    }
    JORN_WARN("frame %p has no queue \"%s\" to push to", static_cast<const void*>(this),
              queueName != nullptr ? queueName : "(null)");
    return false;
}

bool Frame::send(unsigned short id, unsigned int length, const char* data)
{
    return mInterface && mInterface->send_pkt(id, length, data);
}

bool Frame::send(std::vector<unsigned short>* ids, unsigned int length, const char* data)
{
    if (ids == nullptr || !mInterface) {
        return false;
    }
    return mInterface->send_pkt(ids->data(), static_cast<unsigned int>(ids->size()), length, data);
}

void Frame::loop()
{
    // Named here, before the first call, so that a handler that names its thread keeps its name.
    ::pthread_setname_np(::pthread_self(), "jorn_frame");
    Message::Item item;
    if (mBlock == BLOCKING) {
        while (mInput->take(item, mStop)) {
            event_handler(item.type, item.length, item.bytes.data());
        }
        return;
    }
    // A frame without an input queue waits on an empty one of its own between calls.
    Message& input = mInput != nullptr ? *mInput : mIdle;
    auto nextIdleCall = std::chrono::steady_clock::now();
    while (!mStop) {
        if (input.take(item, mStop, nextIdleCall)) {
            event_handler(item.type, item.length, item.bytes.data());
            continue;
        }
        if (mStop) {
            return;
        }
        if (std::chrono::steady_clock::now() < nextIdleCall) {
            continue;
        }
        event_handler(0, 0, nullptr);
        nextIdleCall = std::chrono::steady_clock::now() + kIdlePace;
    }
}

} // namespace frame
