// Tests of QlmFrameBegin: starts, inside the daemon, everything that talks to the process's IPC hub.
#include "testsupport/LogMatchers.h"
#include "tarq/frame/QlmFrameBegin.h"

#include "libmesquite/include/BaseMsg.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/plumex/LogCapture.h"
#include "tarq/frame/QlmAdapterToTarq.h"
#include "tarq/frame/TarqFrame.h"
#include "tarq/frame/tests/FreshInfo.h"
#include "tarq/frame/tests/RecordingCallbacks.h"
#include "tarq/runtime/monitor/tests/ProcessThreads.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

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

bool hasControlMode(const frame_test::RecordingCallbacks& recorder)
{
    const std::vector<std::string> calls = recorder.calls();
    return std::any_of(calls.begin(), calls.end(),
                       [](const std::string& call) { return call.rfind("controlMode ", 0) == 0; });
}

// The hub's queues and the frame's record are the process's: each case empties the queues of
// what its frames left unserved (the door's message of a frame without adapter, the USB
// service's scan notices) and puts the record back as new (the start-up its scan completed),
// so that the next case, in any order, starts as the daemon's first start does.
class QlmFrameBegin : public ::testing::Test {
protected:
    void TearDown() override
    {
        const std::atomic<bool> stop {false};
        for (qlm::QlmMessage::Index index :
             {qlm::QlmMessage::INDEX_TARQ, qlm::QlmMessage::INDEX_USB, qlm::QlmMessage::INDEX_APP}) {
            frame::Message* queue = qlm::Mesquite::getInstance()->getMessage()->get(index);
            frame::Message::Item item;
            while (queue->take(item, stop, std::chrono::steady_clock::now())) {
            }
        }
        frame_test::restoreInfoAsNew();
    }
};

// The start-up runs the daemon frame with the adapter, which registers the daemon's own
// clients and asks the Bluetooth application for the head unit's address; the daemon frame
// then serves "TARQ". The USB device service starts with it and stops with it.
TEST_F(QlmFrameBegin, StartsTheDaemonFrameAndThePhoneManagerAdaptor)
{
    jorn::test::Peer bluetooth(8);
    ASSERT_TRUE(bluetooth.isOpen());
    frame_test::RecordingCallbacks recorder;
    QlmAdapterToTarq adapter(&recorder.record());
    plumex::LogCapture capture;
    {
        qlm::QlmFrameBegin begin(&adapter);
        EXPECT_THAT(capture, zorv::test::Logged("vorsk ready"));
        for (const char* name : {"qlm_uframe", "qlm_uevent", "qlm_umonitor"}) {
            EXPECT_TRUE(zorv::test::waitFor([name] { return tarq::test::hasOwnThreadNamed(name); })) << name;
        }
        EXPECT_THAT(capture, zorv::test::Logged("[PERF] Pontilo - start"));
        const auto packet = bluetooth.next();
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->bytes.size(), 4u);
        // The registrations come first; the USB service's scan notices and the boot they may
        // complete follow on the frame's thread.
        const std::vector<std::string> first = recorder.take();
        ASSERT_GE(first.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 2),
                  (std::vector<std::string>{"registerMe 100 Client_APP", "registerMe 302 Media"}));

        pushDoor();
        EXPECT_TRUE(zorv::test::waitFor([&] { return hasControlMode(recorder); }));
    }
    for (const char* name : {"qlm_uframe", "qlm_uevent", "qlm_umonitor"}) {
        EXPECT_FALSE(tarq::test::hasOwnThreadNamed(name)) << name;
    }
    // The door's control mode, once (the USB scan may also have completed the system's boot).
    const std::vector<std::string> calls = recorder.take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "controlMode noclient 0x400 0x18001 5"), 1) << calls.size();
}

// The daemon prepares the frames' start in its start-up pause: the hub's endpoint takes packets
// before the frames run, and what reached the daemon's queue meanwhile is served once they do.
TEST_F(QlmFrameBegin, WhatReachesTheHubPreparedAheadIsServedOnceTheFramesStart)
{
    jorn::test::Peer bluetooth(8);
    ASSERT_TRUE(bluetooth.isOpen());
    qlm::QlmFrameBegin::prepareAhead();
    EXPECT_TRUE(bluetooth.send(qlm::kEndpointId, std::string(4, '\0')));
    pushDoor();

    frame_test::RecordingCallbacks recorder;
    QlmAdapterToTarq adapter(&recorder.record());
    qlm::QlmFrameBegin begin(&adapter);
    EXPECT_TRUE(zorv::test::waitFor([&] { return hasControlMode(recorder); }));
}

TEST_F(QlmFrameBegin, WithoutAnAdapterTheDaemonQueueStaysUnserved)
{
    plumex::LogCapture capture;
    qlm::QlmFrameBegin begin(nullptr);
    EXPECT_THAT(capture, zorv::test::Logged("mpAdapterToTarq is null"));
    ASSERT_NE(begin.getFrame(), nullptr);
    pushDoor();
    // The phone-manager adaptor runs all the same: it takes what reaches "APP".
    frame::Message* app = qlm::Mesquite::getInstance()->getMessage()->get(qlm::QlmMessage::INDEX_APP);
    const qlm::EmptyMsg ready =
        qlm::makeMsg<qlm::EmptyMsg>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_APP_INDICATE_SERVICES_READY);
    app->push(qlm::kInternalMsgEventType, sizeof(ready), reinterpret_cast<const char*>(&ready));
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return app->size(); }, ::testing::Eq(0)));
    // Nothing takes the door's message (the USB service's scan notices may wait beside it).
    EXPECT_GE(tarqQueue()->size(), 1u);
}

} // namespace
