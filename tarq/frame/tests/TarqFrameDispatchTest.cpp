// Tests of TarqFrameDispatch.
#include "testsupport/LogMatchers.h"
#include "tarq/frame/tests/TarqFrameFixture.h"

#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/src/Mesquite.h"
#include "platform/plumex/LogCapture.h"
#include "tarq/frame/QlmInfo.h"
#include "testsupport/WaitFor.h"

#include <pthread.h>

namespace frame_test {
namespace {

using qlm::E_MSGID;

TEST_F(TarqFrameTest, AdapterHandOverRegistersBothClientsThenAsksForTheHeadUnitAddress)
{
    EXPECT_EQ(startUpCalls, (std::vector<std::string>{"registerMe 100 Client_APP", "registerMe 302 Media"}));
    const int32_t request = qlm::eSERVICE_REQUEST_GET_HEAD_ADDRESS;
    EXPECT_EQ(startUpPacket, std::string(reinterpret_cast<const char*>(&request), 4));

    plumex::LogCapture capture;
    QlmAdapterToTarq second(&recorder.record());
    frame->setAdapterToTarq(&second);
    EXPECT_THAT(capture, zorv::test::Logged("Adapter already exist"));
    EXPECT_EQ(recorder.count(), 0u);
    EXPECT_EQ(btPeer->waiting(), 0u);
}

TEST_F(TarqFrameTest, MessagesAreCheckedForLengthAndIdBeforeAHandlerRuns)
{
    plumex::LogCapture capture;
    const qlm::EmptyMsg door = message<qlm::EmptyMsg>(qlm::MSGID_K_TRIGGER_DOOR);
    deliver(bytesOf(door).substr(0, 7));
    EXPECT_THAT(capture, zorv::test::Logged("len:7 is invalid or no str("));
    EXPECT_EQ(recorder.count(), 0u);

    // Ids without a handler, the gap 133 among them, are logged and dropped; the next message
    // is handled.
    for (uint32_t id : {133u, 137u, 1u, 50u}) {
        qlm::EmptyMsg unknown = message<qlm::EmptyMsg>(static_cast<E_MSGID>(id));
        deliver(unknown);
        EXPECT_THAT(capture, zorv::test::Logged("callback for msgID:" + std::to_string(id) + " doesn't exist"));
    }
    EXPECT_EQ(recorder.count(), 0u);

    // A message of a known id that is shorter than its record is dropped before it is read.
    const qlm::ServiceConnectMsg connect = message<qlm::ServiceConnectMsg>(qlm::MSGID_APP_CONNECT);
    deliver(bytesOf(connect).substr(0, 20));
    EXPECT_THAT(capture, zorv::test::Logged("msgID:78 len:20 is shorter than its record (28)"));
    EXPECT_EQ(recorder.count(), 0u);

    // The header alone is the whole of this message.
    deliver(door);
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"controlMode noclient 0x400 0x18001 5"});
}

TEST_F(TarqFrameTest, TheFirstMessageNamesTheFrameThread)
{
    pthread_setname_np(pthread_self(), "tester");
    deliver(message<qlm::EmptyMsg>(qlm::MSGID_K_TRIGGER_DOOR));
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    EXPECT_STREQ(name, "qlm_sframe");
    pthread_setname_np(pthread_self(), "tester");
    deliver(message<qlm::EmptyMsg>(qlm::MSGID_K_TRIGGER_DOOR));
    pthread_getname_np(pthread_self(), name, sizeof(name));
    EXPECT_STREQ(name, "tester");
}

// The frame running on its own thread takes what is pushed to "TARQ" in push order.
TEST_F(TarqFrameTest, RunningFrameServesTheQueueInOrder)
{
    ASSERT_TRUE(frame->run());
    frame::Message* tarq = qlm::Mesquite::getInstance()->getMessage()->get(qlm::QlmMessage::INDEX_TARQ);
    qlm::Uint8Msg suspend = message<qlm::Uint8Msg>(qlm::MSGID_APP_RECONNECT_SUSPEND);
    suspend.value = 1;
    const qlm::EmptyMsg clear = message<qlm::EmptyMsg>(qlm::MSGID_K_CLEAR_DEVICE_LIST);
    tarq->push(qlm::kInternalMsgEventType, sizeof(suspend), reinterpret_cast<const char*>(&suspend));
    tarq->push(qlm::kInternalMsgEventType, sizeof(clear), reinterpret_cast<const char*>(&clear));
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return recorder.count(); }, ::testing::Ge(2)));
    frame->join();
    EXPECT_EQ(recorder.take(),
              (std::vector<std::string>{"reconnectSuspend 1 1", "controlMode noclient 0x2 0x18001 7"}));
}

TEST_F(TarqFrameTest, TelephonySlotCheckCountsOnlyPhonesWithoutATelephonyConnection)
{
    qlm::AdapterDevice hfp = device("0001", "11:11:11:11:11:11");
    hfp.mStateHfp = 0x08;
    qlm::AdapterDevice audioOnly = device("0002", "22:22:22:22:22:22");
    audioOnly.mStateA2dp = 0x08;
    qlm::AdapterDevice projecting = device("0003", "33:33:33:33:33:33");
    projecting.mStateAaWl = 0x04;
    setKnownDevices({hfp, audioOnly, projecting});

    struct Case {
        const char* mac;
        bool full;
        bool expected;
    };
    const Case cases[] = {
        {"11:11:11:11:11:11", true, false}, {"22:22:22:22:22:22", true, true},
        {"33:33:33:33:33:33", true, false}, {"99:99:99:99:99:99", true, true},
        {"99:99:99:99:99:99", false, false}, {"22:22:22:22:22:22", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mac) + (c.full ? " full" : " free"));
        recorder.btMax = c.full;
        EXPECT_EQ(frame->IsTelephonySlotMax(c.mac), c.expected);
    }
}

TEST_F(TarqFrameTest, ReplaceIdMustNameAnotherConnectedKnownDeviceWhenSlotsAreFullOrForAudio)
{
    qlm::AdapterDevice connected = device("0001", "11:11:11:11:11:11");
    connected.mStateCp = 0x08;
    qlm::AdapterDevice idle = device("0002", "22:22:22:22:22:22");
    idle.mStateHfp = 0x04;
    setKnownDevices({connected, idle});

    struct Case {
        const char* deviceId;
        const char* replaceId;
        int serviceType;
        bool full;
        bool expected;
    };
    const Case cases[] = {
        {"0009", "0001", 4, true, true},   // slots full
        {"0009", "0001", 4, false, false}, // slots free
        {"0009", "0001", 9, false, true},  // audio replaces whatever the slots
        {"0001", "0001", 9, true, false},  // itself
        {"0009", "0002", 9, true, false},  // not connected
        {"0009", "0005", 9, true, false},  // unknown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.deviceId) + " replaces " + c.replaceId);
        recorder.btMax = c.full;
        EXPECT_EQ(frame->IsValidReplaceId(c.deviceId, c.replaceId, c.serviceType), c.expected);
    }
}

} // namespace
} // namespace frame_test
