/*
 * Checks the tools that StandIn offers to other tests: recording calls in order, making a named
 * call fail, keeping a bounded list of data calls, and handing callbacks and events to the code
 * that registered for them. Each test acts through the SDK interfaces or StandIn itself and reads
 * the outcome from the same shared instance, which the fixture resets before and after.
 */
#include "platform/mediasdk/StandIn.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

class MediaSdkStandIn : public ::testing::Test {
protected:
    void SetUp() override { mediasdk::StandIn::instance().reset(); }
    void TearDown() override { mediasdk::StandIn::instance().reset(); }
};

TEST_F(MediaSdkStandIn, CallsAreRecordedInOrderAndFailAsAsked)
{
    CinemoAutoPtr<ICinemoCarLife> engine;
    ASSERT_EQ(CinemoCreateCarLife(engine.put()), CinemoNoError);
    mediasdk::StandIn::instance().failCall("CarLife.Connect", CinemoErrorAuthentication);
    EXPECT_EQ(engine->Connect("aoap://usb:///dev/bus/usb/001/005"), CinemoErrorAuthentication);
    // A result of 0 makes the call succeed again.
    mediasdk::StandIn::instance().failCall("CarLife.Connect", 0);
    EXPECT_EQ(engine->Connect("ip://10.0.0.2"), CinemoNoError);
    mediasdk::StandIn::instance().failCall("CinemoCreateMetapool", 3);
    CinemoAutoPtr<ICinemoMetapool> metapool;
    EXPECT_EQ(CinemoCreateMetapool(metapool.put()), 3);
    // A creation that fails must leave the holder empty.
    EXPECT_FALSE(metapool);

    const auto calls = mediasdk::StandIn::instance().calls();
    // Two creations and two connects: calls made to fail are recorded like the others, while
    // failCall itself is not.
    ASSERT_EQ(calls.size(), 4U);
    EXPECT_EQ(calls[1].name, "CarLife.Connect");
    EXPECT_EQ(calls[1].args, "aoap://usb:///dev/bus/usb/001/005");
    EXPECT_EQ(calls[2].args, "ip://10.0.0.2");
    EXPECT_EQ(calls[3].name, "CinemoCreateMetapool");
}

TEST_F(MediaSdkStandIn, DataCallsKeepTheirTimeStampAndSizeUpToTheBound)
{
    mediasdk::StandIn& standIn = mediasdk::StandIn::instance();
    // Runs once more than the bound. With a bound of 4, i goes from 0 to 4: call 0 is forgotten
    // and 1 to 4 stay, so the front has time stamp 10 and size 2. The decodes left are 2 and 4,
    // half the bound, and the last has time stamp 40 and size 5.
    for (std::size_t i = 0; i <= mediasdk::kKeptDataCalls; ++i) {
        standIn.recordData(i % 2 == 0 ? "AudioCodec.Decode" : "ProjectionSource.WriteAudio", i % 2 == 0 ? "" : "3",
                           static_cast<int64_t>(i * 10), i + 1);
    }
    // One more than is kept: the first is forgotten, the rest are there in order.
    EXPECT_EQ(standIn.forgottenDataCalls(), 1u);
    const auto all = standIn.dataCalls();
    ASSERT_EQ(all.size(), mediasdk::kKeptDataCalls);
    EXPECT_EQ(all.front().name, "ProjectionSource.WriteAudio");
    EXPECT_EQ(all.front().stream, "3");
    EXPECT_EQ(all.front().timestamp, 10);
    EXPECT_EQ(all.front().size, 2u);
    const auto decodes = standIn.dataCalls("AudioCodec.Decode");
    ASSERT_EQ(decodes.size(), mediasdk::kKeptDataCalls / 2);
    EXPECT_EQ(decodes.back().timestamp, static_cast<int64_t>(mediasdk::kKeptDataCalls * 10));
    EXPECT_EQ(decodes.back().size, mediasdk::kKeptDataCalls + 1);
    standIn.reset();
    EXPECT_TRUE(standIn.dataCalls().empty());
    EXPECT_EQ(standIn.forgottenDataCalls(), 0u);
}

TEST_F(MediaSdkStandIn, QueryThroughAnEmptyHolderAnswersNoInterface)
{
    CinemoAutoPtr<ICinemoPlayer> empty;
    CinemoAutoPtr<ICinemoOption> option;
    EXPECT_EQ(empty.QueryInterface(option, CINEMO_IID_OPTION), CinemoErrorNoInterface);
    EXPECT_STREQ(CinemoErrorToString(CinemoErrorAuthentication), "CinemoErrorAuthentication");
}

TEST_F(MediaSdkStandIn, RegisteredCallbacksReachTheirContext)
{
    CinemoAutoPtr<ICinemoCarLife> engine;
    ASSERT_EQ(CinemoCreateCarLife(engine.put()), CinemoNoError);
    // Static, so that the lambda can set it without a capture; a lambda with captures does not
    // convert to a plain function pointer.
    static int begun = 0;
    CinemoCarLifeCallbacks callbacks{};
    callbacks.onBeginSession = [](void* context) {
        begun = *static_cast<int*>(context);
        return 0;
    };
    int context = 7;
    ASSERT_EQ(engine->RegisterCallbacks(&callbacks, &context), CinemoNoError);
    const CinemoCarLifeCallbacks* registered = mediasdk::StandIn::instance().callbacks();
    ASSERT_NE(registered, nullptr);
    // The test plays the engine here: it passes the registered context back, and the callback
    // reads 7 through it.
    registered->onBeginSession(mediasdk::StandIn::instance().callbackContext());
    EXPECT_EQ(begun, 7);
}

TEST_F(MediaSdkStandIn, EngineEventsReachThePlayersQueue)
{
    CinemoAutoPtr<ICinemoEventQueue> queue;
    ASSERT_EQ(CinemoCreateEventQueue(queue.put()), CinemoNoError);
    EXPECT_FALSE(mediasdk::StandIn::instance().postEvent(15)) << "no player has a queue yet";
    CinemoAutoPtr<ICinemoPlaylist> playlist;
    CinemoAutoPtr<ICinemoPlayer> player;
    ASSERT_EQ(CinemoCreatePlaylist(playlist.put()), CinemoNoError);
    ASSERT_EQ(playlist->CreatePlayer(player.put()), CinemoNoError);
    ASSERT_EQ(player->SetEventQueue(queue.get()), CinemoNoError);

    CinemoEvent event{};
    // A wait of 0 returns at once, which shows the queue is empty before the engine thread posts.
    EXPECT_NE(queue->Read(&event, 0), CinemoNoError) << "nothing posted";
    std::thread engine([] { mediasdk::StandIn::instance().postEvent(4110, 1); });
    // Works in either order: the event is already queued, or the read blocks until the other
    // thread posts it.
    ASSERT_EQ(queue->Read(&event, kCinemoWaitForever), CinemoNoError);
    engine.join();
    EXPECT_EQ(event.code, 4110U);
    EXPECT_EQ(event.param, 1U);
}

} // namespace
