// The fixture of the daemon frame's tests.
#include "tarq/frame/tests/TarqFrameFixture.h"
#include "tarq/frame/tests/FreshInfo.h"

#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"

#include <chrono>

namespace frame_test {

void TarqFrameTest::SetUp()
{
    QlmAdapterToTarq::setMediumOpModeDelayForTest(0);
    btPeer = std::make_unique<jorn::test::Peer>(8);
    ASSERT_TRUE(btPeer->isOpen());
    qlm::Mesquite* hub = qlm::Mesquite::getInstance();
    ASSERT_NE(hub->getKFrame()->getInterface().get(), nullptr);
    qlm::QlmMessage* queues = hub->getMessage();
    const std::vector<frame::QueueInfo> pushList{
        frame::QueueInfo("USB", queues->get(qlm::QlmMessage::INDEX_USB)),
        frame::QueueInfo("APP", queues->get(qlm::QlmMessage::INDEX_APP)),
    };
    adapter = std::make_unique<QlmAdapterToTarq>(&recorder.record());
    frame = std::make_unique<qlm::TarqFrame>(hub->getKFrame()->getInterface(),
                                             queues->get(qlm::QlmMessage::INDEX_TARQ), pushList);
    frame->setAdapterToTarq(adapter.get());
    startUpCalls = recorder.take();
    startUpPacket = nextBtPacket();
}

void TarqFrameTest::TearDown()
{
    frame.reset();
    adapter.reset();
    // The hub's queues are the process's: what a case pushed and its frame did not serve would
    // be served first by the next case's running frame.
    for (qlm::QlmMessage::Index queue :
         {qlm::QlmMessage::INDEX_TARQ, qlm::QlmMessage::INDEX_USB, qlm::QlmMessage::INDEX_APP}) {
        drain(queue);
    }
    restoreInfoAsNew();
}

void TarqFrameTest::deliver(const std::string& bytes)
{
    std::string copy = bytes;
    copy.push_back('\0');  // the frame library follows every item with a zero byte
    frame->event_handler(qlm::kInternalMsgEventType, static_cast<unsigned int>(bytes.size()), copy.data());
}

void TarqFrameTest::run(const std::vector<HandlerCase>& cases)
{
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.name);
        deliver(c.message());
        EXPECT_EQ(recorder.take(), c.expected);
    }
}

void TarqFrameTest::setKnownDevices(const std::vector<qlm::AdapterDevice>& devices)
{
    qlm::AdapterDeviceList list(qlm::MSGID_TARQ_KNOWN_DEVICES, qlm::kMaxKnownAdapterDevices);
    list.mNumDevice = static_cast<int32_t>(devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i) {
        list.devices[i] = devices[i];
    }
    deliver(std::string(reinterpret_cast<const char*>(&list), sizeof(list)));
}

std::vector<std::string> TarqFrameTest::drain(qlm::QlmMessage::Index queue)
{
    frame::Message* input = qlm::Mesquite::getInstance()->getMessage()->get(queue);
    std::vector<std::string> items;
    const std::atomic<bool> stop{false};
    frame::Message::Item item;
    while (input->take(item, stop, std::chrono::steady_clock::now())) {
        EXPECT_EQ(item.type, qlm::kInternalMsgEventType);
        items.emplace_back(item.bytes.data(), item.length);
    }
    return items;
}

std::string TarqFrameTest::nextBtPacket()
{
    const auto packet = btPeer->next();
    if (!packet) {
        ADD_FAILURE() << "no packet reached the Bluetooth application";
        return std::string();
    }
    EXPECT_EQ(packet->source, 12);
    return packet->bytes;
}

qlm::AdapterDevice device(const char* id, const char* btMac)
{
    qlm::AdapterDevice device;
    qlm::copyText(device.mUniqueId, id, 4);
    qlm::copyText(device.mBtMacAddress, btMac, 17);
    return device;
}

} // namespace frame_test
