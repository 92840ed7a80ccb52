#include "platform/jorn/Message.h"

#include <utility>

namespace frame {

bool Message::push(unsigned long eventType, unsigned int length, const char* data)
{
    if (!pushWithoutWake(eventType, length, data)) {
        return false;
    }
    mChanged.notify_all();
    return true;
}

bool Message::pushWithoutWake(unsigned long eventType, unsigned int length, const char* data)
{
    if (data == nullptr && length > 0) {
        return false;
    }
    std::list<Item> node;
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (full_l(length)) {
            return false;
        }
        // A node given back by a take, with the buffer of an earlier event: the usual push
        // allocates nothing, and copies its bytes under the lock.
        if (!mSpare.empty()) {
            node.splice(node.end(), mSpare, mSpare.begin());
            fill(node.front(), eventType, length, data);
            mItems.splice(mItems.end(), node);
            mBytes += length;
            queued = true;
        }
    }
    if (!queued) {
        node.emplace_back();
        fill(node.front(), eventType, length, data);
        std::lock_guard<std::mutex> lock(mMutex);
        if (full_l(length)) {
            return false;
        }
        mItems.splice(mItems.end(), node);
        mBytes += length;
    }
    return true;
}

bool Message::full_l(unsigned int length) const
{
    return mItems.size() >= mLimitEvents || mBytes > mLimitBytes || length > mLimitBytes - mBytes;
}

void Message::fill(Item& item, unsigned long eventType, unsigned int length, const char* data)
{
    item.type = eventType;
    item.length = length;
    // Within its capacity the buffer of a spare node takes the bytes without an allocation, and
    // without zeroing first what the copy overwrites.
    std::vector<char>& bytes = item.bytes;
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(length) + 1);
    bytes.insert(bytes.end(), data, data + length);
    bytes.push_back('\0');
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
    wakeReader();
}

void Message::wakeReader()
{
    // Taking the lock orders this wake-up after a waiter's check of its condition.
    { std::lock_guard<std::mutex> lock(mMutex); }
    mChanged.notify_all();
}

bool Message::takeFront_l(Item& item)
{
    if (mItems.empty()) {
        return false;
    }
    Item& front = mItems.front();
    item.type = front.type;
    item.length = front.length;
    // The taker's previous buffer goes into the node, which is kept for a later push, unless
    // enough are kept already or the buffer is a large one.
    item.bytes.swap(front.bytes);
    mBytes -= item.length;
    if (mSpare.size() < kSpareNodes && front.bytes.capacity() <= kSpareBufferBytes) {
        mSpare.splice(mSpare.end(), mItems, mItems.begin());
    } else {
        mItems.pop_front();
    }
    return true;
}

} // namespace frame
