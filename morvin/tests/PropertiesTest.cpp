// Tests of the engine's numbered properties.

#include "morvin/impl/EngineEvents.h"
#include "morvin/impl/PropertyPool.h"
#include "morvin/impl/ResourceManager.h"
#include "morvin/impl/SystemRunState.h"
#include "morvin/tests/RecordingLoop.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace morvin::test {
namespace {

constexpr unsigned kNormalMarker = 0x1FF0001;
constexpr unsigned kPriorityMarker = 0x1FF0002;

using Posted = std::vector<std::pair<unsigned, unsigned>>;  // event id, parameter

// The pool started and subscribed as the engine start does, with an event loop whose sink
// records what the subscribers post.
class Properties : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPropertyPool::getInstance().Initialize();
        HicarSystemRunState::getInstance().subcribPropertyChanged();
        CResourceManager::getInstance().Initialize();
        mManager.Initialize();
    }
    void TearDown() override
    {
        mManager.Release();
        CPropertyPool::getInstance().Release();
        HicarSystemRunState::getInstance().resetAllState();
    }
    // What the action posted: markers on both queues come after everything it posted.
    Posted postedBy(const std::function<void()>& action)
    {
        const std::size_t before = mSink.seen().size();
        action();
        CEventManager::post(kNormalMarker, 0, false);
        CEventManager::post(kPriorityMarker, 0, false, true);
        const auto both = [&] {
            int markers = 0;
            const std::vector<Seen> seen = mSink.seen();
            for (std::size_t i = before; i < seen.size(); ++i) {
                markers += seen[i].eventId == kNormalMarker || seen[i].eventId == kPriorityMarker;
            }
            return markers == 2;
        };
        EXPECT_TRUE(zorv::test::waitFor(both));
        Posted posted;
        const std::vector<Seen> seen = mSink.seen();
        for (std::size_t i = before; i < seen.size(); ++i) {
            if (seen[i].eventId != kNormalMarker && seen[i].eventId != kPriorityMarker) {
                posted.emplace_back(seen[i].eventId, seen[i].parameter);
            }
        }
        return posted;
    }

    ManualClockScope mClock;
    RecordingSink mSink;
    TestEventManager mManager{&mSink};
};

TEST_F(Properties, ChangesPostTheirEventsAndSameValuesPostNothing)
{
    CPropertyPool& pool = CPropertyPool::getInstance();
    HicarSystemRunState& run = HicarSystemRunState::getInstance();
    struct Step {
        const char* what;
        std::function<void()> act;
        Posted posted;
    };
    const unsigned minusOne = static_cast<unsigned>(-1);
    const std::vector<Step> steps = {
        {"day/night to night", [&] { pool.SetProperty(HICAR_PROP_DAY_NIGHT_ENTITY, 1); }, {{HICAR_EV_DAY_NIGHT_CHANGED, 1}}},
        {"day/night same value", [&] { pool.SetProperty(HICAR_PROP_DAY_NIGHT_ENTITY, 1); }, {}},
        {"day/night reset to -1", [&] { pool.SetProperty(HICAR_PROP_DAY_NIGHT_ENTITY, -1); }, {{HICAR_EV_DAY_NIGHT_CHANGED, minusOne}}},
        {"day/night after the reset", [&] { pool.SetProperty(HICAR_PROP_DAY_NIGHT_ENTITY, 1); }, {{HICAR_EV_DAY_NIGHT_CHANGED, 1}}},
        {"surface id", [&] { pool.SetProperty(HICAR_PROP_SURFACE_ID, 7); }, {{HICAR_EV_SURFACE_ID_CHANGED, 7}}},
        {"surface id -1", [&] { pool.SetProperty(HICAR_PROP_SURFACE_ID, -1); }, {}},
        {"screen entity", [&] { pool.SetProperty(HICAR_PROP_SCREEN_ENTITY, 1); }, {{HICAR_EV_SCREEN_ENTITY_CHANGED, 1}}},
        {"audio entity", [&] { pool.SetProperty(HICAR_PROP_AUDIO_ENTITY, 1); }, {}},
        {"text property through the int overload", [&] { pool.SetProperty(HICAR_PROP_CONNECT_SERIAL, 5); }, {}},
        {"int property through the float overload", [&] { pool.SetProperty(HICAR_PROP_DAY_NIGHT_ENTITY, 0.0f); }, {}},
        {"unknown id", [&] { pool.SetProperty(42, 1); }, {}},
        {"driving", [&] { run.setDriveringMode(true); }, {{HICAR_EV_DRIVE_MODE_CHANGED, 1}}},
        {"driving again", [&] { run.setDriveringMode(true); }, {}},
        {"native navigation", [&] { run.setNaviStatus(2); }, {{HICAR_EV_NATIVE_NAVI_FOCUS_CHANGED, 2}}},
        {"HiCar navigation states", [&] { run.setNaviStatus(0); run.setNaviStatus(1); run.setNaviStatus(5); },
         {{HICAR_EV_NAVI_STATE_NOTIFY, 0}, {HICAR_EV_NAVI_STATE_NOTIFY, 1}, {HICAR_EV_NAVI_STATE_NOTIFY, 5}}},
        {"serial number text", [&] { pool.SetProperty(HICAR_PROP_SERIAL_NUMBER, std::string("ABC123")); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(postedBy(step.act), step.posted);
    }
    EXPECT_EQ(pool.GetPropertyValueInt(HICAR_PROP_DAY_NIGHT_ENTITY), 1);
    EXPECT_EQ(pool.GetPropertyValueInt(HICAR_PROP_SURFACE_ID), -1);
    EXPECT_EQ(pool.GetPropertyValueInt(HICAR_PROP_DRIVE_MODE_ENTITY), 1);
    EXPECT_EQ(pool.GetPropertyValueString(HICAR_PROP_SERIAL_NUMBER), "ABC123");
    EXPECT_EQ(pool.GetPropertyValueInt(HICAR_PROP_SERIAL_NUMBER), 0);   // another type
    EXPECT_EQ(pool.GetPropertyValueString(HICAR_PROP_SCREEN_ENTITY), "");
    EXPECT_EQ(pool.GetPropertyValueString(HICAR_PROP_CONNECT_SERIAL), "");
    EXPECT_EQ(pool.GetPropertyValueFloat(HICAR_PROP_SCREEN_ENTITY), 0.0f);
    EXPECT_TRUE(run.isScreenProjectionAvailable());
}

TEST_F(Properties, InitialValues)
{
    CPropertyPool& pool = CPropertyPool::getInstance();
    const std::vector<std::pair<unsigned, int>> initial = {
        {HICAR_PROP_SCREEN_ENTITY, -1}, {HICAR_PROP_AUDIO_ENTITY, -1}, {HICAR_PROP_DAY_NIGHT_ENTITY, -1},
        {HICAR_PROP_DRIVE_MODE_ENTITY, 0}, {HICAR_PROP_UNUSED, 0}, {HICAR_PROP_SURFACE_ID, -1}};
    for (const auto& [id, value] : initial) {
        EXPECT_EQ(pool.GetPropertyValueInt(id), value) << id;
    }
    for (unsigned id = HICAR_PROP_VENDOR_ID; id <= HICAR_PROP_CONNECT_SERIAL; ++id) {
        EXPECT_EQ(pool.GetPropertyValueString(id), "") << id;
    }
    EXPECT_FALSE(HicarSystemRunState::getInstance().isScreenProjectionAvailable());
}

TEST_F(Properties, ResettingTheSurfaceIdIsLoggedOnly)
{
    EXPECT_EQ(postedBy([] { CPropertyPool::getInstance().SetProperty(HICAR_PROP_SURFACE_ID, 3); }),
              (Posted{{HICAR_EV_SURFACE_ID_CHANGED, 3}}));
    plumex::LogCapture log;
    EXPECT_EQ(postedBy([] { CPropertyPool::getInstance().SetProperty(HICAR_PROP_SURFACE_ID, -1); }), Posted{});
    EXPECT_THAT(log, zorv::test::Logged("Reset surface id"));
}

TEST(PropertiesBeforeStart, ReadZeroAndIgnoreWrites)
{
    CPropertyPool& pool = CPropertyPool::getInstance();
    EXPECT_EQ(pool.GetPropertyValueInt(HICAR_PROP_DAY_NIGHT_ENTITY), 0);
    pool.SetProperty(HICAR_PROP_DAY_NIGHT_ENTITY, 1);
    pool.SetProperty(HICAR_PROP_SERIAL_NUMBER, std::string("x"));
    EXPECT_EQ(pool.GetPropertyValueInt(HICAR_PROP_DAY_NIGHT_ENTITY), 0);
    EXPECT_EQ(pool.GetPropertyValueString(HICAR_PROP_SERIAL_NUMBER), "");
    pool.Initialize();
    EXPECT_EQ(pool.GetPropertyValueInt(HICAR_PROP_DAY_NIGHT_ENTITY), -1);
    pool.Release();
    EXPECT_EQ(pool.GetPropertyValueInt(HICAR_PROP_DAY_NIGHT_ENTITY), 0);
}

TEST(PropertyValues, SubscribersAreCalledInOrderWithTheSubscriberIdOnChangesOnly)
{
    static std::vector<std::pair<unsigned, float>> calls;
    calls.clear();
    CPropertyValueFloat value;
    value.Subscribe(9, [](unsigned id, float v) { calls.emplace_back(id, v); });
    value.Subscribe(9, nullptr);  // not kept
    value.Subscribe(9, [](unsigned id, float v) { calls.emplace_back(id + 100, v); });
    value.SetValue(0.0000005f);  // closer than 0.000001 to 0: no change
    value.SetValue(1.5f);
    value.SetValue(1.5f);
    EXPECT_EQ(calls, (std::vector<std::pair<unsigned, float>>{{9, 1.5f}, {109, 1.5f}}));
}

class RunState : public ::testing::Test {
protected:
    void SetUp() override { CPropertyPool::getInstance().Initialize(); }
    void TearDown() override
    {
        HicarSystemRunState::getInstance().resetAllState();
        std::int32_t state = 0;
        while (HicarSystemRunState::getInstance().popConnectState(state)) {
        }
        CPropertyPool::getInstance().Release();
    }
};

TEST_F(RunState, AudioSourceKeepsThePreviousOne)
{
    HicarSystemRunState& run = HicarSystemRunState::getInstance();
    const std::vector<std::pair<int, int>> steps = {{5, 0}, {-1, 5}, {3, -1}};  // new source, previous after
    for (const auto& [source, previous] : steps) {
        EXPECT_EQ(run.UpdateAudioSource(source), 0);
        EXPECT_EQ(run.currentAudioSource.get(), source);
        EXPECT_EQ(run.previousAudioSource.get(), previous);
    }
}

TEST_F(RunState, ResetClearsTheSessionButKeepsStandByMuteAndWaitingStates)
{
    HicarSystemRunState& run = HicarSystemRunState::getInstance();
    run.standBy.set(1);
    run.setSystemMuteState(true);
    run.pushConnectState(4);
    run.setDriveringMode(true);
    run.UpdateAudioSource(5);
    for (GuardedValue* value : {&run.projectionState, &run.voiceState, &run.callState, &run.micChannel}) {
        value->set(1);
    }
    run.updateMediaData([](HiCar_MediaData& media) {
        media.name = "song";
        media.totalTime = 100;
        media.appIcon = new std::uint8_t[4]{1, 2, 3, 4};
        media.appIconLength = 4;
        media.isAudioFromCar = true;
    });
    run.updateCallData([](HiCar_CallData& call) {
        call.contactName = "Ann";
        call.releaseCause = 2;
        call.status = 1;
    });

    run.resetAllState();

    EXPECT_EQ(run.projectionState.get(), HICAR_PROJECTION_STOP);
    EXPECT_EQ(run.getCallData().releaseCause, -1);
    EXPECT_EQ(run.getCallData().contactName, "");
    EXPECT_EQ(run.getCallData().status, 0);
    run.visitMediaData([](const HiCar_MediaData& media) {
        EXPECT_EQ(media.name, "");
        EXPECT_EQ(media.totalTime, 0);
        EXPECT_EQ(media.appIcon, nullptr);
        EXPECT_EQ(media.appIconLength, 0);
        EXPECT_FALSE(media.isAudioFromCar);
    });
    for (GuardedValue* value : {&run.voiceState, &run.callState, &run.micChannel, &run.currentAudioSource,
                                &run.previousAudioSource, &run.drivingMode}) {
        EXPECT_EQ(value->get(), 0);
    }
    EXPECT_EQ(CPropertyPool::getInstance().GetPropertyValueInt(HICAR_PROP_DRIVE_MODE_ENTITY), 0);
    EXPECT_EQ(run.standBy.get(), 1);
    EXPECT_TRUE(run.getMute());
    std::int32_t state = 0;
    ASSERT_TRUE(run.popConnectState(state));
    EXPECT_EQ(state, 4);
    run.standBy.set(0);
    run.setSystemMuteState(false);
}

TEST_F(RunState, MediaRecordIsNeverClearedWhileANoticeCopiesIt)
{
    // The SDK's thread writes the record, the event-loop thread clears it and the completion
    // thread copies it for the listener, icons included, all at once.
    HicarSystemRunState& run = HicarSystemRunState::getInstance();
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 300; ++i) {
            run.updateMediaData([i](HiCar_MediaData& media) {
                delete[] media.appIcon;
                media.appIcon = new std::uint8_t[64];
                std::memset(media.appIcon, i & 0xff, 64);
                media.appIconLength = 64;
                media.name = "track " + std::to_string(i);
            });
            run.updateCallData([i](HiCar_CallData& call) { call.callId = std::to_string(i); });
        }
    });
    std::thread clearer([&] {
        while (!stop) {
            run.resetAllState();
        }
    });
    int copies = 0;
    for (int i = 0; i < 300; ++i) {
        run.visitMediaData([&](const HiCar_MediaData& media) {
            std::vector<std::uint8_t> icon(media.appIcon, media.appIcon + media.appIconLength);
            EXPECT_EQ(icon.empty(), media.name.empty());
            ++copies;
        });
        HiCar_CallData call = run.getCallData();
        (void)call;
    }
    writer.join();
    stop = true;
    clearer.join();
    EXPECT_EQ(copies, 300);
}

} // namespace
} // namespace morvin::test
