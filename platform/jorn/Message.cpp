#include "platform/jorn/Message.h"

#include <cstring>
#include <utility>

namespace frame {

bool Message::push(unsigned long eventType, unsigned int length, const char* data)
{
    if (data == nullptr && length > 0) {
        return false;
    }
    Item item;
    item.type = eventType;
    item.length = length;
    item.bytes.resize(static_cast<std::size_t>(length) + 1, '\0');
    if (length > 0) {
        std::memcpy(item.bytes.data(), data, length);
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mItems.size() >= mLimitEvents || mBytes > mLimitBytes || length > mLimitBytes - mBytes) {
            return false;
        }
        mItems.push_back(std::move(item));
        mBytes += length;
    }
    mChanged.notify_all();
    return true;
}

void Message::setLimit(std::size_t events, std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mLimitEvents = events;
    mLimitBytes = bytes;
}

std::size_t Message::size() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mItems.size();
}

bool Message::take(Item& item, const std::atomic<bool>& stop)
{
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [&] { return stop.load() || !mItems.empty(); });
    return !stop.load() && takeFront_l(item);
}

bool Message::take(Item& item, const std::atomic<bool>& stop, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait_until(lock, deadline, [&] { return stop.load() || !mItems.empty(); });
    return !stop.load() && takeFront_l(item);
}

void Message::interrupt()
{
    // Taking the lock orders this wake-up after a waiter's check of the stop flag.
    { std::lock_guard<std::mutex> lock(mMutex); }
    mChanged.notify_all();
}

bool Message::takeFront_l(Item& item)
{
    if (mItems.empty()) {
        return false;
    }
    item = std::move(mItems.front());
    mItems.pop_front();
    mBytes -= item.length;
    return true;
}

} // namespace frame
