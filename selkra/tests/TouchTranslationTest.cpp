// Tests the core manager's translation of touch records into touch events.

#include "selkra/src/core/CarLifeCoreManager.h"

#include "selkra/src/utils/Clock.h"
#include "selkra/tests/RecordingSession.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Time moves only when the test says so.
class ManualClock : public selkra::Clock {
public:
    uint64_t nowMicros() const override { return micros; }
    uint64_t micros = 1000000;
};

using Touch = RecordingSession::Touch;

Touch single(int x, int y, int action)
{
    return Touch{x, y, 0, 0, action, false};
}

Touch multi(int x1, int y1, int x2, int y2, int action)
{
    return Touch{x1, y1, x2, y2, action, true};
}

struct Entry {
    int x, y, id, action;
};

vyn::stTouchPanelStates record(int total, int fingers, std::vector<Entry> entries)
{
    vyn::stTouchPanelStates touch{};
    touch.totalTouchCount = total;
    touch.totalFingerCount = fingers;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        touch.touchesClientX[i] = entries[i].x;
        touch.touchesClientY[i] = entries[i].y;
        touch.touchIds[i] = entries[i].id;
        touch.touchActions[i] = static_cast<uint8_t>(entries[i].action);
    }
    return touch;
}

class CarLifeTouchTranslation : public ::testing::Test {
protected:
    void SetUp() override
    {
        selkra::setClock(&mClock);
        mManager->setSessionCore(&mSession);
        mManager->touch_handler_reset();
        mManager->sendTouchEvent(2, 0, 0);  // no touch-down pending
        mSession.touches.clear();
    }
    void TearDown() override
    {
        mManager->setSessionCore(nullptr);
        selkra::setClock(nullptr);
    }
    ManualClock mClock;
    RecordingSession mSession;
    CarLifeCoreManager* mManager = CarLifeCoreManager::getInstance();
};

TEST_F(CarLifeTouchTranslation, IosMovesWithinTheWindowAfterATouchDownAreDropped)
{
    struct Step {
        uint64_t atMs;
        int action;
        bool sent;
    };
    struct Case {
        const char* name;
        int deviceType;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"iOS tap with small moves", CARLIFE_DEVICE_IOS, {{0, 0, true}, {50, 1, false}, {100, 1, false}, {140, 2, true}}},
        {"iOS drag after the window", CARLIFE_DEVICE_IOS, {{0, 0, true}, {200, 1, true}, {210, 1, true}}},
        {"iOS move exactly at the window", CARLIFE_DEVICE_IOS, {{0, 0, true}, {150, 1, false}, {151, 1, true}}},
        {"Android sends every move", CARLIFE_DEVICE_ANDROID, {{0, 0, true}, {50, 1, true}, {100, 1, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mSession.deviceType = c.deviceType;
        mSession.touches.clear();
        const uint64_t start = mClock.micros;
        std::vector<Touch> expected;
        for (const Step& step : c.steps) {
            mClock.micros = start + step.atMs * 1000;
            mManager->sendTouchEvent(step.action, 10, 20);
            if (step.sent) {
                expected.push_back(single(10, 20, step.action == 0 ? 6 : step.action == 1 ? 8 : 7));
            }
        }
        EXPECT_EQ(mSession.touches, expected);
        mClock.micros += 1000000;
    }
}

TEST_F(CarLifeTouchTranslation, RecordsBecomeSingleAndTwoFingerEvents)
{
    struct Case {
        const char* name;
        std::vector<vyn::stTouchPanelStates> records;
        std::vector<Touch> sent;
    };
    const Case cases[] = {
        {"one finger down", {record(1, 1, {{5, 6, 1, 0}})}, {single(5, 6, 6)}},
        {"one finger up is finger A up", {record(1, 1, {{5, 6, 1, 2}})}, {multi(5, 6, 0, 0, 12)}},
        {"finger B down while two are down",
         {record(1, 1, {{10, 11, 1, 0}}), record(1, 2, {{30, 31, 2, 0}})},
         {single(10, 11, 6), multi(10, 11, 30, 31, 10)}},
        {"both move", {record(2, 2, {{1, 2, 1, 1}, {3, 4, 2, 1}})}, {multi(1, 2, 3, 4, 8)}},
        {"both up together",
         {record(2, 0, {{1, 2, 1, 2}, {3, 4, 2, 2}})},
         {multi(1, 2, 3, 4, 12), single(3, 4, 7)}},
        {"three touches not supported", {record(3, 3, {{1, 2, 1, 0}, {3, 4, 2, 0}, {5, 6, 3, 0}})}, {}},
        // A record with an id the table has no slot for is dropped whole.
        {"touch id beyond the table", {record(2, 2, {{1, 2, 1, 1}, {3, 4, 9, 1}})}, {}},
        {"single touch id beyond the table", {record(1, 1, {{5, 6, 6, 0}})}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mManager->touch_handler_reset();
        mSession.touches.clear();
        for (const vyn::stTouchPanelStates& touch : c.records) {
            EXPECT_TRUE(mManager->touch_handler(&touch));
        }
        EXPECT_EQ(mSession.touches, c.sent);
    }
}

TEST_F(CarLifeTouchTranslation, NegativePositionIsRefused)
{
    const vyn::stTouchPanelStates touch = record(1, 1, {{5, -1, 1, 0}});
    EXPECT_FALSE(mManager->touch_handler(&touch));
    EXPECT_TRUE(mSession.touches.empty());
}

} // namespace
