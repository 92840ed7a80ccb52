// The fixture of the hub's frame tests.
#include "libmesquite/tests/KFrameFixture.h"

#include <atomic>
#include <chrono>

namespace mesquite::test {

// Drives an endpoint frame on the test's own thread: deliver() passes a packet to event_handler,
// and drain() reads back what the parsers pushed. The queues belong to the fixture, not to the
// frame, so makeFrame() replaces the frame alone. SetUp() calls makeFrame(), which gives each test
// a frame before its first deliver().
uint32_t Item::msgId() const
{
    uint32_t id = 0;
    if (bytes.size() >= sizeof(qlm::BaseMsg)) {
        std::memcpy(&id, bytes.data() + offsetof(qlm::BaseMsg, msgId), sizeof(id));
    }
    return id;
}

std::string bytesOf(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes) {
        out.push_back(static_cast<char>(b));
    }
    return out;
}

KFrameTest::KFrameTest() = default;

KFrameTest::~KFrameTest()
{
    mFrame.reset();
}

void KFrameTest::SetUp()
{
    makeFrame();
}

void KFrameTest::makeFrame()
{
    // The old frame must go first: make_unique would otherwise build the new one while IPC id 12
    // is still held, and its endpoint could not open.
    mFrame.reset();
    const std::vector<frame::QueueInfo> pushQueues{
        frame::QueueInfo("USB", mQueues.get(qlm::QlmMessage::INDEX_USB)),
        frame::QueueInfo("TARQ", mQueues.get(qlm::QlmMessage::INDEX_TARQ)),
        frame::QueueInfo("APP", mQueues.get(qlm::QlmMessage::INDEX_APP)),
    };
    mFrame = std::make_unique<qlm::QlmKFrame>(pushQueues);
    // A fatal assertion leaves just this function; a test that calls makeFrame() itself carries on
    // after it.
    ASSERT_NE(mFrame->getInterface().get(), nullptr) << "IPC id 12 could not be opened";
}

void KFrameTest::deliver(unsigned long source, const std::string& bytes)
{
    // As the frame library hands packets over: a private copy followed by one zero byte.
    std::vector<char> copy(bytes.begin(), bytes.end());
    copy.push_back('\0');
    // The size leaves out the added zero, so an empty packet has length 0 and still a valid
    // pointer.
    mFrame->event_handler(source, static_cast<unsigned int>(bytes.size()), copy.data());
}

std::vector<Item> KFrameTest::drain(qlm::QlmMessage::Index queue)
{
    std::vector<Item> items;
    // Never set: the deadline of now is what ends the loop on an empty queue.
    const std::atomic<bool> stop{false};
    frame::Message::Item item;
    // The parsers push on the caller's thread, so everything is queued already.
    while (mQueues.get(queue)->take(item, stop, std::chrono::steady_clock::now())) {
        items.push_back({item.type, std::string(item.bytes.data(), item.length)});
    }
    return items;
}

std::vector<uint32_t> KFrameTest::ids(const std::vector<Item>& items)
{
    std::vector<uint32_t> out;
    for (const Item& item : items) {
        out.push_back(item.msgId());
    }
    return out;
}

std::string connectivityCoding(uint8_t wlan, uint8_t projection, uint8_t bt)
{
    return bytesOf({0x83, 0x60, 0x22, 0x05, 0x55, wlan, projection, 0, 0, bt, 0});
}

std::string hicarCoding(uint8_t coding)
{
    return bytesOf({0x83, 0x60, 0x22, 0x05, 0x82, coding});
}

// Ends by draining the three queues, so a test starts with the codings stored and nothing queued.
void KFrameTest::codeAll(uint8_t projection, uint8_t wlan, uint8_t hicar)
{
    deliver(IPC_PEER_DIAG, connectivityCoding(wlan, projection, 0));
    deliver(IPC_PEER_DIAG, hicarCoding(hicar));
    tarq();
    app();
    usb();
}

} // namespace mesquite::test
