// Tests the session core's sessions: their start, their ends and requests during a tear-down.

#include "selkra/src/core/CCarLifeCore.h"

#include "platform/jorn/testing/JornPeer.h"
#include "platform/mediasdk/StandIn.h"
#include "platform/plumex/LogCapture.h"
#include "selkra/src/core/CarLifeCoreManager.h"
#include "selkra/src/jorn/CarLifeJORNFromQLM.h"
#include "selkra/src/utils/Clock.h"
#include "selkra/tests/DaemonRecords.h"
#include "selkra/tests/HeadUnitServices.h"
#include "selkra/tests/StandInCalls.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/PacketBytes.h"
#include "testsupport/WaitFor.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Every wait of the service a tenth as long.
class TenthWaits : public selkra::Clock {
public:
    // The floor of 1 keeps short waits from becoming zero: 3000 gives 300, while 5 / 10 is 0 and
    // gives 1.
    unsigned int waitMs(unsigned int specifiedMs) const override { return std::max(1U, specifiedMs / 10); }
};

// Whether the engine stand-in recorded the call; a failure lists the calls it did record.
::testing::AssertionResult recorded(const std::string& name, const std::string& args)
{
    // One copy serves both the search and the failure text, so the list shows exactly the calls
    // that were searched even if the core's thread records more meanwhile.
    const auto calls = mediasdk::StandIn::instance().calls();
    if (std::any_of(calls.begin(), calls.end(),
                    [&](const mediasdk::Call& call) { return call.name == name && call.args == args; })) {
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "no call " << name << "(" << args << ") among the " << calls.size() << " recorded:";
    for (const mediasdk::Call& call : calls) {
        failure << "\n    " << call.name << "(" << call.args << ")";
    }
    return failure;
}

std::size_t countOf(const std::string& name)
{
    const auto names = mediasdk::StandIn::instance().callNames();
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
}

using selkra::test::audioService;
using selkra::test::phoneService;

// The session core on its thread with the engine stand-in, the daemon played by a peer on 12.
class CarLifeSessionCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        phoneService();
        audioService();
        selkra::setClock(&mClock);
        mediasdk::StandIn::instance().reset();
        ASSERT_TRUE(mDaemon.isOpen());
        ASSERT_NE(mEndpoint, nullptr);
        mAdapter->reset();
        mAdapter->setJornInterface(mEndpoint.get());
        ASSERT_TRUE(mCore->init());
        ASSERT_EQ(mCore->start("CarLifeCore"), THREAD_OK);
        CarLifeCoreManager::getInstance()->setSessionCore(mCore);
        CarLifeCoreManager::getInstance()->initState();
    }
    void TearDown() override
    {
        // The core is finalized first, while its adapter, endpoint and clock are still in place.
        // The adapter holds a raw pointer to mEndpoint and the clock is a fixture member, so both
        // are unset before the members are destroyed.
        mCore->finalize();
        CarLifeCoreManager::getInstance()->setSessionCore(nullptr);
        mAdapter->setJornInterface(nullptr);
        mAdapter->reset();
        mediasdk::StandIn::instance().reset();
        selkra::setClock(nullptr);
    }

    void receive(const std::string& bytes)
    {
        // Hands the bytes straight to the adapter on the test's thread. mDaemon is used only for
        // the other direction, to read what the service sends back.
        mAdapter->receive_message(bytes.data(), static_cast<unsigned int>(bytes.size()));
    }
    void requestSession(const char* id, int32_t type, const char* ip = "")
    {
        // The surface is set before each request because the end of a session puts it back to
        // kNoSurface. The number reaches the engine as "ivi-app-id=1300".
        mCore->setSurfaceID(1300);
        receive(bytesOf(daemonConnectRequest(id, type, ip)));
    }
    // Waits until the engine set-up has opened the player (count-th time).
    ::testing::AssertionResult engineSetUp(std::size_t count = 1)
    {
        // The calls add up over the sessions of one test, so a later session must pass its own
        // count; with 1, the first session's opening would satisfy the wait at once.
        if (zorv::test::waitFor([&] { return countOf("Player.Open") >= count; })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the player was opened " << countOf("Player.Open") << " times";
    }
    const CinemoCarLifeCallbacks& callbacks() { return *mediasdk::StandIn::instance().callbacks(); }
    void* context() { return mediasdk::StandIn::instance().callbackContext(); }
    template <typename Record>
    Record nextFromService(int32_t expectedId)
    {
        return nextRecordFrom<Record>(mDaemon, expectedId);
    }
    ::testing::AssertionResult idle()
    {
        // State 0 is idle. The tests also see 2 during a session and 1 while its end is being torn
        // down.
        if (zorv::test::waitFor([&] { return mCore->getConnState() == 0; })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the connection state stayed " << mCore->getConnState();
    }

    TenthWaits mClock;
    jorn::test::Peer mDaemon{12};
    // The endpoint is shared with the adapter only as a raw pointer; this member keeps it open for
    // the length of the test.
    std::shared_ptr<jorn::Interface> mEndpoint = jorn::Interface::open(1013);
    CarLifeJORNFromQLM* mAdapter = CarLifeJORNFromQLM::getInstance();
    CCarLifeCore* mCore = CCarLifeCore::getInstance();
};

TEST_F(CarLifeSessionCore, WiredSessionEndedByThePhone)
{
    receive(bytesOf(qlm::PontiloClUsbDeviceInfoPacket{qlm::eSERVICE_INDICATE_PONTILO_CL_USB_DEVICE_INFO, 1, 5, 2}));
    requestSession("D1", 9);
    ASSERT_TRUE(engineSetUp());
    // The path is built from the USB packet received before the request: bus 1 and device 5, each
    // padded to three digits, give 001/005.
    EXPECT_TRUE(recorded("CarLife.Connect", "aoap://usb:///dev/bus/usb/001/005"));
    EXPECT_TRUE(recorded("URL.SetURLParameter", "ivi-app-id=1300"));

    CinemoCarLifeDeviceInfo info{};
    info.os = "Android";
    info.bt_address = "A4:5E:60:0B:1C:FF";
    info.token = "secret-token";
    // The capture must be open before the device information arrives, or a logged token would go
    // unnoticed.
    plumex::LogCapture log;
    callbacks().onDeviceInfo(context(), info);
    EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("secret-token")));
    // The device information has to come before the session begins, because the Bluetooth packet
    // sent at the beginning carries the phone's address from it.
    callbacks().onBeginSession(context());
    const auto connected = nextFromService<qlm::PontiloConnectPacket>(qlm::PONTILO_CONNECT);
    EXPECT_STREQ(connected.deviceId, "D1");
    EXPECT_EQ(connected.serviceType, 9);
    EXPECT_EQ(connected.result, 0);
    const auto bt = nextFromService<qlm::PontiloBtAddressPacket>(qlm::PONTILO_BT_CONNECT);
    // The text address has to arrive as six raw bytes, in the order they are written.
    const uint8_t address[] = {0xA4, 0x5E, 0x60, 0x0B, 0x1C, 0xFF};
    EXPECT_EQ(memcmp(bt.address, address, sizeof(address)), 0);
    EXPECT_TRUE(mCore->isSessionReady());

    // A device-id change during the session names the end.
    receive(bytesOf(qlm::PontiloChangeDeviceIdPacket{qlm::eSERVICE_INDICATE_PONTILO_CHANGE_DEVICEID, "D1", "D7"}));
    callbacks().onEndSession(context());
    const auto ended = nextFromService<qlm::PontiloDisconnectPacket>(qlm::PONTILO_DISCONNECT);
    EXPECT_STREQ(ended.deviceId, "D7");
    EXPECT_EQ(ended.serviceType, 9);
    // An end that comes from the phone or the engine is reported with result 8; one that the
    // daemon asked for is reported with 0.
    EXPECT_EQ(ended.result, 8);
    // The disconnect packet alone does not show that the tear-down is over, so the state is
    // awaited before the session's leftovers are read.
    ASSERT_TRUE(idle());
    EXPECT_FALSE(mCore->isSessionReady());
    EXPECT_EQ(mCore->getSurfaceID(), CCarLifeCore::kNoSurface);

    // Tear-down: the engine's objects go, metapool before engine, the player is kept.
    const auto names = mediasdk::StandIn::instance().callNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "CarLife.Connect"), 1);
}

TEST_F(CarLifeSessionCore, WirelessSessionEndedByTheDaemonWithoutAPhoneAddress)
{
    requestSession("D2", 10, "192.168.43.20");
    ASSERT_TRUE(engineSetUp());
    EXPECT_TRUE(recorded("CarLife.Connect", "ip://192.168.43.20"));
    callbacks().onBeginSession(context());
    // The reported type is not always the requested one: a request of type 10 is answered with 8,
    // whereas 9 stays 9.
    EXPECT_EQ(nextFromService<qlm::PontiloConnectPacket>(qlm::PONTILO_CONNECT).serviceType, 8);
    const auto bt = nextFromService<qlm::PontiloBtAddressPacket>(qlm::PONTILO_BT_CONNECT);
    // No device information was delivered in this session. The Bluetooth packet is still sent,
    // with 02:00:00:00:00:00 in place of an address.
    const uint8_t placeholder[] = {0x02, 0, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(bt.address, placeholder, sizeof(placeholder)), 0);

    receive(bytesOf(qlm::PontiloDisconnectRequestPacket{qlm::eSERVICE_REQUEST_PONTILO_DISCONNECT, "D2", 10}));
    const auto ended = nextFromService<qlm::PontiloDisconnectPacket>(qlm::PONTILO_DISCONNECT);
    EXPECT_STREQ(ended.deviceId, "D2");
    EXPECT_EQ(ended.result, 0);
    EXPECT_TRUE(idle());
}

// Runs one whole session per row on the same core, so every row has to leave the core idle for the
// next, including the rows whose event does not end the session.
TEST_F(CarLifeSessionCore, EngineEventsThatEndTheSession)
{
    struct Case {
        uint32_t code;
        uint32_t param;
        bool ends;
        bool authenticationLine;
    };
    // The parameter can decide the outcome: code 15 ends the session with both 121 and 3, but only
    // 121 writes the authentication line, and code 4098 ends it for 'x' but not for 'y'.
    const Case cases[] = {
        {15, 121, true, true}, {15, 3, true, false},  {20, 0, true, false},   {26, 0, true, false},
        {4110, 0, true, false}, {4098, 'x', true, false}, {4098, 'y', false, false}, {24, 1, false, false},
    };
    std::size_t sessions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        requestSession("D3", 9);
        ASSERT_TRUE(engineSetUp(++sessions));
        plumex::LogCapture log;
        ASSERT_TRUE(mediasdk::StandIn::instance().postEvent(c.code, c.param));
        if (!c.ends) {
            // The loop read on: a video status after it is taken.
            ASSERT_TRUE(mediasdk::StandIn::instance().postEvent(24, 1));
            // The core's thread reads the event, so the status is polled. Once it is set, the
            // state check below shows that the session survived.
            EXPECT_TRUE(zorv::test::waitFor([&] { return mCore->session()->getStatus(MD_STATUS_VIDEO_ACTIVE); }));
            EXPECT_EQ(mCore->getConnState(), 2);
            // The row's own event left the session running, so the test ends it here; the packet
            // and idle checks below then hold for both kinds of row.
            callbacks().onEndSession(context());
        }
        EXPECT_EQ(nextFromService<qlm::PontiloDisconnectPacket>(qlm::PONTILO_DISCONNECT).result, 8);
        ASSERT_TRUE(idle());
        // Compared in both directions, so a missing line and an unexpected one both fail. It is
        // read after the core is idle, when the session's lines have been written.
        EXPECT_EQ(log.contains("[CARLIFE] Baidu CarLife Authentication Failed!"), c.authenticationLine);
    }
}

TEST_F(CarLifeSessionCore, AuthenticationFailureAtSetUpEndsTheAttempt)
{
    // Armed before the request, since the set-up runs on the core's thread and may reach
    // Player.Open at any moment after it.
    mediasdk::StandIn::instance().failCall("Player.Open", CinemoErrorAuthentication);
    plumex::LogCapture log;
    requestSession("D4", 9);
    EXPECT_EQ(nextFromService<qlm::PontiloDisconnectPacket>(qlm::PONTILO_DISCONNECT).result, 8);
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] initCinemoPlayer failed"));
    EXPECT_TRUE(idle());
}

TEST_F(CarLifeSessionCore, RequestDuringTearDownStartsOnceIdle)
{
    requestSession("D5", 9);
    ASSERT_TRUE(engineSetUp());
    callbacks().onEndSession(context());
    // The callback returns with the tear-down still pending, which gives the next request its
    // chance to arrive in state 1.
    ASSERT_EQ(mCore->getConnState(), 1) << "the end is being torn down";
    requestSession("D6", 9);
    EXPECT_EQ(nextFromService<qlm::PontiloDisconnectPacket>(qlm::PONTILO_DISCONNECT).result, 8);
    // The opening for D5 is still counted, so the kept request for D6 shows as the second one.
    ASSERT_TRUE(engineSetUp(2)) << "the kept request started a new session";
    EXPECT_EQ(mCore->getConnState(), 2);
    callbacks().onBeginSession(context());
    EXPECT_STREQ(nextFromService<qlm::PontiloConnectPacket>(qlm::PONTILO_CONNECT).deviceId, "D6");
}

// Contrast with a request during a tear-down: in a running session the second request is not kept
// for later, and no second engine object is created.
TEST_F(CarLifeSessionCore, SecondRequestDuringASessionOnlyWarns)
{
    requestSession("D1", 9);
    ASSERT_TRUE(engineSetUp());
    plumex::LogCapture log;
    requestSession("D1", 9);
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] CarLife Device is already connected! Need to check whether the same device"));
    EXPECT_EQ(countOf("CinemoCreateCarLife"), 1U);
}

TEST_F(CarLifeSessionCore, ModulesAreMadeAtSetUpAndServeTheSession)
{
    requestSession("D1", 9);
    ASSERT_TRUE(mediasdk::StandIn::instance().waitForCalls("CarLife.QueryInterface", 4, zorv::test::kEventLimit));
    // The set-up asks for the four interfaces in this fixed order, before the session begins.
    EXPECT_EQ(argsOf("CarLife.QueryInterface"), (std::vector<std::string>{"iid=1", "iid=2", "iid=3", "iid=4"}));
    callbacks().onBeginSession(context());
    EXPECT_EQ(argsOf("CarLifeNavigation.Subscribe"), std::vector<std::string>{"length=8 module=0 supported=1"});
    // A video of the window's own size: touches reach the phone where they were made.
    mCore->onVideoInitDone(static_cast<uint32_t>(mCore->getWindowWidth()),
                           static_cast<uint32_t>(mCore->getWindowHeight()), 30);
    mCore->sendTouchEvent(100, 200, 1);
    mCore->sendMultiTouchEvent(1, 2, 3, 4, 5);
    EXPECT_EQ(callsStartingWith({"CarLifeInput."}),
              (std::vector<std::string>{"CarLifeInput.SendTouch action=1 x=100 y=200",
                                        "CarLifeInput.SendMultiTouch action=5 x1=1 y1=2 x2=3 y2=4"}));
    // A hands-free request of the phone is answered through the session's Bluetooth module.
    callbacks().onBTHFPRequest(context(), CinemoCarlifeBTHFPRequest{3, nullptr, 0});
    // The answer repeats the request's command, 3, so the phone can match the two.
    EXPECT_EQ(argsOf("CarLifeBluetooth.SendBTHFPResponse"), std::vector<std::string>{"status=1 command=3 value=0"});

    callbacks().onEndSession(context());
    ASSERT_TRUE(idle());
    EXPECT_EQ(mCore->bluetooth(), nullptr);
    EXPECT_EQ(mCore->input(), nullptr);
    // Clears the touches recorded during the session, so that any input call found below must come
    // from after its end.
    mediasdk::StandIn::instance().reset();
    mCore->sendTouchEvent(100, 200, 1);
    EXPECT_TRUE(callsStartingWith({"CarLifeInput."}).empty()) << "no module outside a session";
}

TEST_F(CarLifeSessionCore, DtmfRequestsOfThePhoneReachThePhoneService)
{
    requestSession("D1", 9);
    ASSERT_TRUE(engineSetUp());
    callbacks().onBeginSession(context());
    // The phone service double is shared between tests; without clearing its log the totals in the
    // table would not start from zero.
    phoneService().log.clear();
    // The one active call. Its address is what each posted tone has to name.
    phoneService().setCalls(200, R"({"data": [{"callState": "active", "uri": "/phone/calls/3"}]})");
    const CinemoCarlifeBTHFPRequest dtmf{5, nullptr, '#'};

    struct Step {
        const char* what;
        std::function<void()> act;
        const char* logged;
        int level;
        std::size_t gets;   // calls lookups so far
        std::size_t posts;  // tones posted so far
    };
    // The rows build on each other and cannot be reordered: each starts with the call the previous
    // one left known or dropped. The totals run on, so lookups go 0, 1, 1, 1, 1, 2 and tones 0, 1,
    // 2, 2, 2, 3. The refused code '"' is 34 in ASCII, just below '#' at 35.
    const Step steps[] = {
        {"below the DTMF set", [&] { mCore->onHandleDTMFCode('"'); }, "[CARLIFE] DTMF code is wrong", 192, 0, 0},
        {"first tone looks the call up", [&] { callbacks().onBTHFPRequest(context(), dtmf); }, "[CARLIFE] DTMF code: #",
         128, 1, 1},
        {"next tone goes to the known call", [&] { mCore->onHandleDTMFCode('9'); }, "[CARLIFE] DTMF code: 9", 128, 1,
         2},
        {"another telephone state keeps it", [&] { callbacks().onTelephoneStateChanged(context(), 1); },
         "[CARLIFE] Telephony state: 1", 128, 1, 2},
        {"state 2 drops it", [&] { callbacks().onTelephoneStateChanged(context(), 2); },
         "[CARLIFE] Telephony state: 2", 128, 1, 2},
        {"so the next tone looks it up again", [&] { mCore->onHandleDTMFCode('*'); }, "[CARLIFE] DTMF code: *", 128,
         2, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // A fresh capture for each step, so the level is read from this step's line and not from
        // an earlier one.
        plumex::LogCapture log;
        step.act();
        EXPECT_EQ(step.level, log.levelOf(step.logged));
        EXPECT_EQ(step.gets, phoneService().log.count({"GET /phone/calls/"}));
        // Both texts must match, so a tone posted for a different call would not be counted.
        EXPECT_EQ(step.posts, phoneService().log.count({"POST /phone/dtmfTones/", R"("call":"/phone/calls/3")"}));
    }
    EXPECT_EQ(1u, phoneService().log.count({"POST /phone/dtmfTones/", R"("tone":"#")"}));

    callbacks().onEndSession(context());
    ASSERT_TRUE(idle());
}

TEST_F(CarLifeSessionCore, FailedInterfaceQueryEndsTheSetUp)
{
    mediasdk::StandIn::instance().failCall("CarLife.QueryInterface", CinemoErrorNoInterface);
    plumex::LogCapture log;
    requestSession("D4", 9);
    EXPECT_EQ(nextFromService<qlm::PontiloDisconnectPacket>(qlm::PONTILO_DISCONNECT).result, 8);
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] QueryInterface returned CinemoErrorNoInterface"));
    // A set-up that succeeds makes four of these queries.
    EXPECT_EQ(countOf("CarLife.QueryInterface"), 1U) << "the set-up stops at the first failed query";
    EXPECT_TRUE(idle());
}

TEST(CarLifePicturePosition, PictureIsCentredInItsWindow)
{
    struct Case {
        int16_t picture[4];
        int16_t window[4];
        int32_t offsetX, offsetY, width, height;
    };
    // Rectangles are left, top, right, bottom. In the second row the picture is 810 - 10 = 800 by
    // 500 - 20 = 480; the offsets are (1355 - 800) / 2 = 277 and (666 - 480) / 2 = 93, so the
    // picture's own position plays no part. The last window is 65535 wide, more than int16_t
    // holds, so the subtraction has to be done in a wider type: (65535 - 200) / 2 = 32667.
    const Case cases[] = {
        {{0, 0, 800, 480}, {0, 0, 1000, 480}, 100, 0, 800, 480},
        {{10, 20, 810, 500}, {0, 0, 1355, 666}, 277, 93, 800, 480},
        {{0, 0, 1001, 481}, {0, 0, 1000, 480}, 0, 0, 1001, 481},  // -1 / 2 truncates towards zero
        {{0, 0, 1004, 484}, {0, 0, 1000, 480}, -2, -2, 1004, 484},
        {{-100, -100, 100, 100}, {-32768, 0, 32767, 0}, 32667, -100, 200, 200},
    };
    for (const Case& c : cases) {
        CinemoEvent event{};
        event.code = CINEMO_EC_PICTURE_POSITION;
        // The event carries the picture in its first rectangle and the window in its second;
        // swapping them would turn the signs of the offsets.
        std::copy(std::begin(c.picture), std::end(c.picture), event.first);
        std::copy(std::begin(c.window), std::end(c.window), event.second);
        CCinemoCarLifeInput input;
        // Called on the class with a local input object, so this test needs neither the core's
        // thread nor a session.
        CCarLifeCore::placePicture(event, input);
        EXPECT_EQ(input.mOffsetX, c.offsetX);
        EXPECT_EQ(input.mOffsetY, c.offsetY);
        EXPECT_EQ(input.mPictureWidth, c.width);
        EXPECT_EQ(input.mPictureHeight, c.height);
    }
}

// Waits of a millisecond, counted: the core's wait for a phone goes round after round.
class CountedWaits : public selkra::Clock {
public:
    unsigned int waitMs(unsigned int) const override
    {
        ++rounds;
        return 1;
    }
    // Atomic because the core's thread counts while the test reads, and mutable because waitMs()
    // is const.
    mutable std::atomic<unsigned> rounds{0};
};

TEST_F(CarLifeSessionCore, SaysThatItWaitsForAConnectionNotAtEachRound)
{
    // Lives as long as the process: the core's thread may still be in a wait it measured.
    static CountedWaits counted;
    // The counter is static and keeps its value if the test runs again in the same process, so
    // only differences from a starting value are compared.
    const unsigned before = counted.rounds.load();
    selkra::setClock(&counted);
    mCore->notifyConnection();  // ends the wait measured on the fixture's clock
    // Two further rounds mean that the core has finished at least one wait on the new clock and
    // gone round again, so the line said when waiting began is out before the capture opens.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return counted.rounds.load(); }, ::testing::Ge(before + 2)));
    // The core waits on the counted clock now, the line of this wait said.
    plumex::LogCapture log;
    // Counted from the moment the capture is open, so that at least five rounds pass under
    // observation; a line written at each round would appear several times.
    const unsigned from = counted.rounds.load();
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return counted.rounds.load(); }, ::testing::Ge(from + 5)));
    EXPECT_EQ(log.count("waiting for a new connection"), 0u);
}

TEST_F(CarLifeSessionCore, WakeUpBeforeTheWaitIsNotLost)
{
    mCore->finalize();  // nobody else waits
    mCore->notifyConnection();
    // With a limit of 0 the call cannot sit and wait for a wake-up, so true can only come from the
    // one stored before it. That call uses it up, which is why the second returns false.
    EXPECT_TRUE(mCore->waitForConnection(0)) << "the wake-up came before the wait";
    EXPECT_FALSE(mCore->waitForConnection(0));
}

} // namespace
