#include "tarq/frame/QlmFrameBegin.h"

#include "libmesquite/include/BaseMsg.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmMessage.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/plumex/LogCapture.h"
#include "tarq/frame/QlmAdapterToTarq.h"
#include "tarq/frame/TarqFrame.h"
#include "tarq/frame/tests/RecordingCallbacks.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

namespace {

frame::Message* tarqQueue()
{
    return qlm::Mesquite::getInstance()->getMessage()->get(qlm::QlmMessage::INDEX_TARQ);
}

void pushDoor()
{
    const qlm::EmptyMsg door = qlm::makeMsg<qlm::EmptyMsg>(qlm::MSG_ORIGIN_KFRAME, qlm::MSGID_K_TRIGGER_DOOR);
    tarqQueue()->push(qlm::kInternalMsgEventType, sizeof(door), reinterpret_cast<const char*>(&door));
}

// The start-up runs the daemon frame with the adapter, which registers the daemon's own
// clients and asks the Bluetooth application for the head unit's address; the daemon frame
// then serves "TARQ". The USB device service is not part of this start-up yet, and says so.
TEST(QlmFrameBegin, StartsTheDaemonFrameAndThePhoneManagerAdaptor)
{
    jorn::test::Peer bluetooth(8);
    ASSERT_TRUE(bluetooth.isOpen());
    frame_test::RecordingCallbacks recorder;
    QlmAdapterToTarq adapter(&recorder.record());
    plumex::LogCapture capture;
    {
        qlm::QlmFrameBegin begin(&adapter);
        EXPECT_TRUE(capture.contains("USB device service is not started here yet"));
        EXPECT_EQ(capture.count("USB device service"), 1u);
        EXPECT_TRUE(capture.contains("[PERF] Pontilo - start"));
        const auto packet = bluetooth.next();
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->bytes.size(), 4u);
        EXPECT_EQ(recorder.take(), (std::vector<std::string>{"registerMe 100 Client_APP", "registerMe 302 Media"}));

        pushDoor();
        EXPECT_TRUE(zorv::test::waitFor([&] { return recorder.count() == 1; }));
    }
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"controlMode noclient 0x400 0x18001 5"});
}

TEST(QlmFrameBegin, WithoutAnAdapterTheDaemonQueueStaysUnserved)
{
    plumex::LogCapture capture;
    qlm::QlmFrameBegin begin(nullptr);
    EXPECT_TRUE(capture.contains("mpAdapterToTarq is null"));
    ASSERT_NE(begin.getFrame(), nullptr);
    pushDoor();
    // The phone-manager adaptor runs all the same: it takes what reaches "APP".
    frame::Message* app = qlm::Mesquite::getInstance()->getMessage()->get(qlm::QlmMessage::INDEX_APP);
    const qlm::EmptyMsg ready =
        qlm::makeMsg<qlm::EmptyMsg>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_APP_INDICATE_SERVICES_READY);
    app->push(qlm::kInternalMsgEventType, sizeof(ready), reinterpret_cast<const char*>(&ready));
    EXPECT_TRUE(zorv::test::waitFor([&] { return app->size() == 0; }));
    EXPECT_EQ(tarqQueue()->size(), 1u);
}

} // namespace
