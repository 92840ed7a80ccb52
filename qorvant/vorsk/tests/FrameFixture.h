#pragma once
// The message frame on the test's thread, with simulated time.

#include "libmesquite/include/BaseMsg.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"
#include "platform/jorn/testing/JornPeer.h"
#include "qorvant/vorsk/tests/FakeClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qlm::usb::test {

// Simulated time in which something happens during a sleep (the hardware answering).
class EventfulClock : public FakeClock {
public:
    void SleepMs(int milliseconds) override
    {
        if (duringSleep) {
            duringSleep();
        }
        FakeClock::SleepMs(milliseconds);
    }
    std::function<void()> duringSleep;
};

// The process's real IPC hub: its queues and its endpoint on IPC id 12, which the service's
// frames push and send through.
class HubAccess {
public:
    HubAccess() : mHub(Mesquite::getInstance()) {}

    frame::Message* queue(int index) const { return mHub->getMessage()->get(index); }
    std::shared_ptr<jorn::Interface>& interface() { return mHub->getKFrame()->getInterface(); }

    // The next message on a queue that no frame reads; empty when none comes in time.
    std::optional<std::string> next(int index, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        frame::Message::Item item;
        const std::atomic<bool> stop{false};
        if (!queue(index)->take(item, stop, std::chrono::steady_clock::now() + limit)) {
            return std::nullopt;
        }
        return std::string(item.bytes.data(), item.length);
    }
    // The messages waiting on a queue, taken off it.
    std::vector<std::string> drain(int index)
    {
        std::vector<std::string> messages;
        while (queue(index)->size() > 0) {
            if (std::optional<std::string> bytes = next(index)) {
                messages.push_back(*bytes);
            }
        }
        return messages;
    }
    // Their message ids.
    std::vector<std::uint32_t> drainIds(int index)
    {
        std::vector<std::uint32_t> ids;
        for (const std::string& bytes : drain(index)) {
            BaseMsg header{};
            if (bytes.size() >= sizeof header) {
                std::memcpy(&header, bytes.data(), sizeof header);
                ids.push_back(header.msgId);
            }
        }
        return ids;
    }

private:
    Mesquite* mHub;
};

inline std::string bytesOf(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

} // namespace qlm::usb::test
