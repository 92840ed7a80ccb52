#pragma once
// The fixture of the hub's frame tests.

#include "libmesquite/include/BaseMsg.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"
#include "platform/jorn/testing/JornPeer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace mesquite::test {

// One item taken from a queue.
struct Item {
    unsigned long type = 0;
    std::string bytes;

    uint32_t msgId() const;
    uint8_t origin() const { return bytes.empty() ? 0xFF : static_cast<uint8_t>(bytes[0]); }
    // The message as its record; the test fails when the length differs.
    template <typename T>
    T as() const
    {
        T record{};
        EXPECT_EQ(bytes.size(), sizeof(T)) << "message " << msgId();
        std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof(T)));
        return record;
    }
};

// A packet: the 32-bit id, then the payload record's bytes.
template <typename T>
std::string packet(int32_t id, const T& payload)
{
    std::string bytes(reinterpret_cast<const char*>(&id), sizeof(id));
    bytes.append(reinterpret_cast<const char*>(&payload), sizeof(T));
    return bytes;
}

// A whole record (packets that carry their own id) as bytes.
template <typename T>
std::string bytesOf(const T& record)
{
    return std::string(reinterpret_cast<const char*>(&record), sizeof(T));
}

std::string bytesOf(std::initializer_list<int> bytes);

// The endpoint frame with its three queues, not running: a test hands it packets as its
// thread would (event_handler) and then reads what it pushed, one packet at a time.
class KFrameTest : public ::testing::Test {
protected:
    KFrameTest();
    ~KFrameTest() override;

    void SetUp() override;
    // Builds the frame anew (settings are read at construction).
    void makeFrame();
    void deliver(unsigned long source, const std::string& bytes);
    // Everything queued so far, oldest first; the queue is empty afterwards.
    std::vector<Item> drain(qlm::QlmMessage::Index queue);
    std::vector<Item> tarq() { return drain(qlm::QlmMessage::INDEX_TARQ); }
    std::vector<Item> app() { return drain(qlm::QlmMessage::INDEX_APP); }
    std::vector<Item> usb() { return drain(qlm::QlmMessage::INDEX_USB); }
    // Ids of the messages of a queue, in push order.
    static std::vector<uint32_t> ids(const std::vector<Item>& items);

    // Codings that make the diagnosis available (connectivity and HiCar records).
    void codeAll(uint8_t projection, uint8_t wlan, uint8_t hicar);

    qlm::QlmMessage mQueues;
    std::unique_ptr<qlm::QlmKFrame> mFrame;
};

// Packets of the diagnosis gateway.
std::string connectivityCoding(uint8_t wlan, uint8_t projection, uint8_t bt);
std::string hicarCoding(uint8_t coding);

} // namespace mesquite::test
