// Tests of the connect manager over the scripted USB bus.

#include "morvin/impl/ConnectManager.h"
#include "morvin/impl/EngineEvents.h"
#include "morvin/impl/PropertyPool.h"
#include "morvin/impl/SystemRunState.h"
#include "morvin/impl/usb/UsbManager.h"
#include "morvin/tests/RecordingLoop.h"
#include "morvin/tests/ScriptedUsb.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace morvin::test {
namespace {

enum class Switch { Answers, TimesOut, NoSuchPhone };

// The connect manager over a USB link on the scripted bus with one HiCar phone attached; the
// link's interface is a name no machine has, and its sysfs entry one the test writes.
class ConnectSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPropertyPool::getInstance().Initialize();
        mLoop.Initialize();
        mUsb = std::make_unique<HicarUsbManager>(
            mBus, HicarUsbManager::Settings{mSys.path() + "/", "zq-absent0", "test.instance"});
        mUsb->init("192.168.1.1", 8080);
        mUsb->registerPluginChangeCallback([](UsbPlugStatus) {});
        mPhone = mBus->attach(0x12D1, 0x107E, "PHONE-1");
        EXPECT_TRUE(mBus->settled());
        EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return mSink.ids().size(); },
                                                  ::testing::Eq(2)));  // address notice, plug-in
        manager().setUsbManager(mUsb.get());
        manager().Initialize();
    }
    void TearDown() override
    {
        manager().setUsbManager(nullptr);
        manager().Release();
        mUsb.reset();
        mLoop.Release();
        CPropertyPool::getInstance().Release();
        std::int32_t state = 0;
        while (HicarSystemRunState::getInstance().popConnectState(state)) {
        }
    }
    static CHiCarConnectManager& manager() { return CHiCarConnectManager::getInstance(); }
    void setInterfacePresent(bool present)
    {
        const std::string folder = mSys.path() + "/class/net/zq-absent0";
        if (present) {
            mkdir((mSys.path() + "/class").c_str(), 0755);
            mkdir((mSys.path() + "/class/net").c_str(), 0755);
            mkdir(folder.c_str(), 0755);
            std::ofstream(folder + "/address") << "02:00:00:00:00:01\n";
        } else {
            std::remove((folder + "/address").c_str());
        }
    }
    // The events posted since `before`, once the loop has dispatched what is queued.
    std::vector<unsigned> postedSince(std::size_t before)
    {
        const unsigned marker = ++mMarkers;
        CEventManager::post(kMarker, marker, false);
        EXPECT_TRUE(zorv::test::waitFor([&] {
            const std::vector<Seen> seen = mSink.seen();
            return !seen.empty() && seen.back().eventId == kMarker && seen.back().parameter == marker;
        }));
        std::vector<unsigned> posted;
        const std::vector<Seen> seen = mSink.seen();
        for (std::size_t i = before; i < seen.size(); ++i) {
            if (seen[i].eventId != kMarker) {
                posted.push_back(seen[i].eventId);
            }
        }
        return posted;
    }

    static constexpr unsigned kMarker = 0x1FF0001;
    unsigned mMarkers = 0;
    ManualClockScope mClock;
    RecordingSink mSink;
    TestEventManager mLoop{&mSink};
    zorv::test::TempDir mSys;
    std::shared_ptr<ScriptedUsb> mBus = std::make_shared<ScriptedUsb>();
    std::unique_ptr<HicarUsbManager> mUsb;
    std::shared_ptr<ScriptedPhone> mPhone;
};

TEST_F(ConnectSteps, EachStepAsTheSubStateTheInterfaceAndTheSwitchDecide)
{
    struct Case {
        const char* name;
        HiCar_ConnectSubState subState;
        bool interfacePresent;
        Switch phone;
        HiCar_ConnectSubState after;
        std::vector<unsigned> posted;
        std::size_t transfers;
        std::vector<unsigned> timers;
    };
    const std::vector<Case> cases = {
        {"attached, switch answered", HICAR_CONNECT_SUB_ATTACHED, false, Switch::Answers, HICAR_CONNECT_SUB_SWITCHED,
         {HICAR_EV_CONNECT_DEVICE}, 1, {}},
        {"attached, phone does not answer", HICAR_CONNECT_SUB_ATTACHED, false, Switch::TimesOut,
         HICAR_CONNECT_SUB_ATTACHED, {}, 1, {}},
        {"attached, no phone with the wanted serial", HICAR_CONNECT_SUB_ATTACHED, false, Switch::NoSuchPhone,
         HICAR_CONNECT_SUB_ATTACHED, {}, 0, {}},
        {"attached, interface already there", HICAR_CONNECT_SUB_ATTACHED, true, Switch::Answers,
         HICAR_CONNECT_SUB_SWITCHED, {HICAR_EV_CONNECT_DEVICE}, 0, {}},
        {"switched, interface missing", HICAR_CONNECT_SUB_SWITCHED, false, Switch::Answers, HICAR_CONNECT_SUB_SWITCHED,
         {}, 0, {100000}},
        {"switched, interface present", HICAR_CONNECT_SUB_SWITCHED, true, Switch::Answers, HICAR_CONNECT_SUB_LINKED,
         {HICAR_EV_CONNECT_DEVICE}, 0, {}},
        {"linked, address refused", HICAR_CONNECT_SUB_LINKED, true, Switch::Answers, HICAR_CONNECT_SUB_LINKED, {}, 0, {}},
        {"idle", HICAR_CONNECT_SUB_IDLE, true, Switch::Answers, HICAR_CONNECT_SUB_IDLE, {}, 0, {}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ManualClockScope clock;
        setInterfacePresent(testCase.interfacePresent);
        mPhone->transfers.clear();
        mPhone->answer = testCase.phone == Switch::TimesOut ? [](const Transfer&) { return kUsbErrorTimeout; }
                                                             : std::function<int(const Transfer&)>();
        CPropertyPool::getInstance().SetProperty(HICAR_PROP_CONNECT_SERIAL,
                                                 std::string(testCase.phone == Switch::NoSuchPhone ? "OTHER" : ""));
        manager().updateConnectSubState(testCase.subState);
        const std::size_t before = mSink.ids().size();

        manager().connectToDevice();

        EXPECT_EQ(manager().getConnectSubState(), testCase.after);
        EXPECT_EQ(postedSince(before), testCase.posted);
        EXPECT_EQ(mPhone->transfers.size(), testCase.transfers);
        EXPECT_EQ(clock.clock().timerDelays(), testCase.timers);
    }
}

TEST_F(ConnectSteps, WaitingRepeatsEveryHundredMillisecondsUntilTheInterfaceComes)
{
    manager().updateConnectSubState(HICAR_CONNECT_SUB_SWITCHED);
    for (int poll = 0; poll < 3; ++poll) {
        const std::size_t before = mSink.ids().size();
        manager().connectToDevice();  // as the connecting state does on each timer event
        EXPECT_EQ(postedSince(before), std::vector<unsigned>{});
        mClock.clock().fireTimers();
        ASSERT_TRUE(
            zorv::test::eventuallyMatches([&] { return mSink.ids().back(); }, ::testing::Eq(HICAR_EV_CONNECT_DEVICE)));
    }
    setInterfacePresent(true);
    const std::size_t before = mSink.ids().size();
    manager().connectToDevice();
    EXPECT_EQ(manager().getConnectSubState(), HICAR_CONNECT_SUB_LINKED);
    EXPECT_EQ(postedSince(before), std::vector<unsigned>{HICAR_EV_CONNECT_DEVICE});
    EXPECT_EQ(mClock.clock().timerDelays(), (std::vector<unsigned>{100000, 100000, 100000}));
}

TEST_F(ConnectSteps, AFailedAddressIsLoggedAndNothingIsAnnounced)
{
    plumex::LogCapture log;
    manager().updateConnectSubState(HICAR_CONNECT_SUB_LINKED);
    manager().connectToDevice();
    EXPECT_THAT(log, zorv::test::Logged("set zq-absent0 address failed"));
    EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("DNSServiceRegister")));
}

TEST_F(ConnectSteps, EveryStateIsQueuedAndReportedEvenWhenRepeated)
{
    const std::size_t before = mSink.ids().size();
    for (HiCar_ConnectState state : {HICAR_CONNECT_STATE_DISCONNECTED_WITH_DEVICE, HICAR_CONNECT_STATE_CONNECTING,
                                     HICAR_CONNECT_STATE_CONNECTING}) {
        manager().updateConnectState(state);
        EXPECT_EQ(manager().getConnectState(), state);
    }
    EXPECT_EQ(postedSince(before), std::vector<unsigned>(3, HICAR_EV_CONNECT_STATE_CHANGED));
    std::vector<std::int32_t> queued;
    std::int32_t state = 0;
    while (HicarSystemRunState::getInstance().popConnectState(state)) {
        queued.push_back(state);
    }
    EXPECT_EQ(queued, (std::vector<std::int32_t>{2, 3, 3}));

    EXPECT_EQ(manager().updateConnectSubState(HICAR_CONNECT_SUB_ATTACHED), HICAR_CONNECT_SUB_IDLE);
    const std::size_t beforeRelease = mSink.ids().size();
    manager().Release();
    EXPECT_EQ(manager().getConnectState(), HICAR_CONNECT_STATE_BOOT);
    EXPECT_EQ(manager().getConnectSubState(), HICAR_CONNECT_SUB_IDLE);
    EXPECT_EQ(postedSince(beforeRelease), std::vector<unsigned>{});
    EXPECT_FALSE(HicarSystemRunState::getInstance().popConnectState(state));
}

} // namespace
} // namespace morvin::test
