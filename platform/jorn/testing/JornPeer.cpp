#include "platform/jorn/testing/JornPeer.h"

#include "platform/jorn/Frame.h"
#include "platform/jorn/Interface.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace jorn::test {

class Peer::Endpoint : public frame::Frame {
public:
    explicit Endpoint(unsigned short id) : frame::Frame(id, nullptr) {}
    ~Endpoint() override { join(); }

    void event_handler(unsigned long source, unsigned int length, char* data) override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mPackets.push_back(Packet{static_cast<unsigned short>(source), std::string(data, length)});
        }
        mArrived.notify_all();
    }

    std::optional<Packet> next(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        if (!mArrived.wait_for(lock, limit, [this] { return !mPackets.empty(); })) {
            return std::nullopt;
        }
        Packet packet = std::move(mPackets.front());
        mPackets.pop_front();
        return packet;
    }

    std::size_t waiting() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mPackets.size();
    }

private:
    mutable std::mutex mMutex;
    std::condition_variable mArrived;
    std::deque<Packet> mPackets;
};

Peer::Peer(unsigned short id) : mId(id), mEndpoint(std::make_unique<Endpoint>(id))
{
    if (mEndpoint->getInterface()) {
        mEndpoint->run();
    }
}

Peer::~Peer() = default;

bool Peer::isOpen() const
{
    return mEndpoint->getInterface() != nullptr;
}

bool Peer::send(unsigned short to, const std::string& bytes)
{
    return mEndpoint->send(to, static_cast<unsigned int>(bytes.size()), bytes.data());
}

bool Peer::flush(std::chrono::milliseconds linger)
{
    const std::shared_ptr<jorn::Interface>& interface = mEndpoint->getInterface();
    return interface != nullptr && interface->flush(linger);
}

std::optional<Packet> Peer::next(std::chrono::milliseconds limit)
{
    return mEndpoint->next(limit);
}

std::size_t Peer::waiting() const
{
    return mEndpoint->waiting();
}

} // namespace jorn::test
