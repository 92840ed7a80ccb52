// Tests of starting and stopping the receiver.

#include "libpavane/Sources/Core/CarPlayReceiver.h"
#include "libpavane/tests/SessionFixture.h"

#include "platform/plumex/TraceLevels.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"

#include <atomic>
#include <thread>

namespace {

using airplay::testing::Phone;
using pavanetest::SessionFixture;

class Receiver : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        mReceiver = CarPlayReceiver::getInstance();
    }

    void TearDown() override
    {
        if (mReceiver->isThreadRunning()) {
            stopAdvancing();
        }
        SessionFixture::TearDown();
    }

    int startAndWait()
    {
        const int result = mReceiver->start();
        if (result == 0) {
            EXPECT_TRUE(zorv::test::waitFor([] { return CFRunLoopIsRunning(CFRunLoopGetMain()); }));
        }
        return result;
    }

    size_t progress() const { return disconnects() + mCapture.count("wait until session is finalized"); }

    // Runs stop() on another thread and moves the manual clock on by 1 second whenever it
    // sleeps; answers stop's result and the seconds it slept.
    std::pair<int, int> stopAdvancing(const std::function<void(int)>& onSecond = nullptr)
    {
        std::atomic<bool> done{false};
        int result = -2;
        std::thread stopper([&] {
            result = mReceiver->stop();
            done = true;
        });
        int seconds = 0;
        while (true) {
            EXPECT_TRUE(zorv::test::waitFor([&] { return done.load() || mClock->waiters() > 0; }));
            if (done) {
                break;
            }
            if (onSecond) {
                onSecond(seconds);
            }
            // The sleeping thread has woken once it took its next step (an attempt or a wait line).
            const size_t before = progress();
            mClock->advance(airplay::kTicksPerSecond);
            ++seconds;
            EXPECT_TRUE(zorv::test::waitFor([&] { return done.load() || progress() > before; }));
        }
        stopper.join();
        return {result, seconds};
    }

    // A wireless controller announced to the receiver's control client and connecting, so that
    // the next session makes it the in-session controller.
    void connectingController()
    {
        ASSERT_EQ(Phone::addController("iPhone", "11:22:33:44:55:66", "p2p0", "900.1"), kNoErr);
        auto controller = mManager->findController("11:22:33:44:55:66");
        ASSERT_NE(controller, nullptr);
        mManager->setInConnectController(controller);
    }

    size_t disconnects() const
    {
        size_t count = 0;
        for (const std::string& call : Phone::calls()) {
            count += call.rfind("CarPlayControlClientDisconnect", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    std::shared_ptr<CarPlayReceiver> mReceiver;
};

TEST_F(Receiver, StartAndStopSequences)
{
    mManager->setHUProperty(nullptr);
    EXPECT_EQ(mReceiver->start(), -1) << "not configured";
    EXPECT_FALSE(mReceiver->isThreadRunning());
    EXPECT_THAT(mCapture, zorv::test::Logged("isConfigured() == false"));
    EXPECT_EQ(mReceiver->stop(), -1) << "idle";
    EXPECT_THAT(mCapture, zorv::test::Logged("mCarPlayThread is not joinable"));

    mReceiver->setCarPlayHUProperty(*pavanetest::makeHeadUnit());
    ASSERT_EQ(startAndWait(), 0);
    EXPECT_EQ(mReceiver->start(), -1) << "twice";
    EXPECT_THAT(mCapture, zorv::test::Logged("mCarPlayThread already started"));
    EXPECT_TRUE(mReceiver->isThreadRunning()) << "the first thread runs on";
    EXPECT_EQ(mReceiver->stop(), 0);
    EXPECT_FALSE(mReceiver->isThreadRunning());
    EXPECT_EQ(mManager->getAirPlayServer(), nullptr) << "the thread let its server go";

    ASSERT_EQ(startAndWait(), 0) << "restart";
    EXPECT_EQ(mReceiver->stop(), 0);
    EXPECT_EQ(mRecord.calls(), (std::vector<std::string>{"onServerStarted", "onServerStopped", "onServerStarted",
                                                         "onServerStopped"}));
}

TEST_F(Receiver, ThreadThatFailsIsJoinedAndTheNextStartRuns)
{
    Phone::setStatus("CarPlayControlClientCreateWithServer", kNoMemoryErr);
    ASSERT_EQ(mReceiver->start(), 0) << "start does not wait for the thread";
    ASSERT_TRUE(zorv::test::waitFor([this] { return !mReceiver->isThreadRunning(); }));
    EXPECT_THAT(mCapture, zorv::test::Logged("CarPlayControlClientCreateWithServer failed"));
    EXPECT_EQ(mManager->getAirPlayServer(), nullptr) << "the server was let go";
    EXPECT_EQ(mReceiver->stop(), 0) << "the ended thread is joined";

    // No stop was left behind for the run loop: the next thread runs it until its own stop.
    Phone::setStatus("CarPlayControlClientCreateWithServer", kNoErr);
    ASSERT_EQ(startAndWait(), 0);
    EXPECT_TRUE(mReceiver->isThreadRunning());
    EXPECT_EQ(mReceiver->stop(), 0);
}

TEST_F(Receiver, StopDisconnectsTheControllerFiveTimesThenWaitsForTheSessionEnd)
{
    ASSERT_EQ(startAndWait(), 0);
    connectingController();
    ASSERT_EQ(Phone::startSession(kAirPlayTransportType_WiFiDirect), kNoErr);
    ASSERT_NE(mReceiver->getControlClientInSession(), nullptr);
    Phone::setStatus("CarPlayControlClientDisconnect", kTimeoutErr);
    Phone::clearCalls();
    // Five refusals a second apart, then the phone ends the session in the third second of the wait.
    const auto [result, seconds] = stopAdvancing([](int second) {
        if (second == 7) {
            Phone::endSession();
        }
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(disconnects(), 5u);
    EXPECT_EQ(seconds, 8);
    EXPECT_FALSE(mReceiver->isThreadRunning());
    EXPECT_THAT(mRecord, pavanetest::Recorded("onSessionFinalized"));
}

TEST_F(Receiver, StopWaitsForTheSessionEndOnlySoLong)
{
    ASSERT_EQ(startAndWait(), 0);
    connectingController();
    ASSERT_EQ(Phone::startSession(kAirPlayTransportType_WiFi), kNoErr);
    Phone::clearCalls();
    // The phone accepts the disconnect but never lets the session go.
    const auto [result, seconds] = stopAdvancing();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(disconnects(), 1u);
    EXPECT_EQ(seconds, 10) << "the default wait";
    EXPECT_EQ(mCapture.levelOf("session is not finalized after 10000 msec; stopping anyway"), plumex::kTraceWarning);
    EXPECT_FALSE(mReceiver->isThreadRunning());
}

TEST_F(Receiver, StopWithoutAnInSessionControllerNeitherDisconnectsNorWaits)
{
    ASSERT_EQ(startAndWait(), 0);
    ASSERT_EQ(Phone::startSession(kAirPlayTransportType_USB), kNoErr);
    EXPECT_EQ(mReceiver->getControlClientInSession(), nullptr);
    Phone::clearCalls();
    EXPECT_EQ(mReceiver->stop(), 0);
    EXPECT_EQ(disconnects(), 0u);
    EXPECT_FALSE(mReceiver->isThreadRunning());
}

TEST_F(Receiver, WirelessByTransportOrByController)
{
    ASSERT_EQ(startAndWait(), 0);
    ASSERT_EQ(Phone::addController("wired", "11:22:33:44:55:66", "ncm0", "900.1"), kNoErr);
    ASSERT_EQ(Phone::addController("air", "aa:bb:cc:dd:ee:ff", "p2p0", "900.1"), kNoErr);
    auto wired = mReceiver->getControlClient("11:22:33:44:55:66");
    auto air = mReceiver->getControlClient("aa:bb:cc:dd:ee:ff");
    ASSERT_NE(wired, nullptr);
    ASSERT_NE(air, nullptr);
    EXPECT_EQ(mReceiver->getControlClient(""), nullptr);
    EXPECT_EQ(mReceiver->getControlClient("00:00:00:00:00:01"), nullptr);

    // Without a session the controller's interface decides.
    EXPECT_EQ(mReceiver->isControlClientWireless(*wired), 0);
    EXPECT_EQ(mReceiver->isControlClientWireless(*air), 1);
    struct Foreign : ICarPlayControlClient {
        int32_t connect() override { return 0; }
        int32_t disconnect() override { return 0; }
        int32_t STALeft(const std::string&) override { return 0; }
        int32_t isWireless() override { return 1; }
        const std::string& getName() override { return mText; }
        const std::string& getBluetoothMacAddress() override { return mText; }
        const std::string& getSourceVersion() override { return mText; }
        const std::string& getInterfaceName() override { return mText; }
        const std::string& getInterfaceMACAddress() override { return mText; }
        std::string mText;
    } foreign;
    EXPECT_EQ(mReceiver->isControlClientWireless(foreign), -1);

    // During a session its transport decides, whatever controller is passed.
    const std::pair<int32_t, int> transports[] = {{kAirPlayTransportType_USB, 0},
                                                  {kAirPlayTransportType_WiFi, 1},
                                                  {kAirPlayTransportType_WiFiDirect, 1},
                                                  {kAirPlayTransportType_Ethernet, 0}};
    for (const auto& [transport, wireless] : transports) {
        ASSERT_EQ(Phone::startSession(transport), kNoErr);
        EXPECT_EQ(mReceiver->isControlClientWireless(*wired), wireless) << transport;
        EXPECT_EQ(mReceiver->isControlClientWireless(foreign), wireless) << transport;
        ASSERT_EQ(Phone::endSession(), kNoErr);
    }
    EXPECT_EQ(mReceiver->stop(), 0);
}

TEST_F(Receiver, CurrentModesAreNormalised)
{
    mManager->setModeState({5, 1, 2, 0, 1, 2, 7, -3});
    const CarPlayModeState modes = mReceiver->getCurrentModes();
    EXPECT_EQ(pavanetest::modesText(modes), "0/1/2/0/1/2/0/0");
    mManager->setModeState({1, 1, 1, 1, 2, 2, -1, 2});
    EXPECT_EQ(pavanetest::modesText(mReceiver->getCurrentModes()), "1/1/1/1/2/2/-1/2");
}

TEST_F(Receiver, InitialModesRoundTrip)
{
    CarPlayModeChanges changes;
    CarPlayResourceChanges screen;
    screen.setBorrowResourceChanges(kCarPlayTransferPriority_UserInitiated, kCarPlayConstraint_Never, "nav");
    changes.setScreen(screen);
    CarPlayResourceChanges audio;
    audio.setTakeResourceChanges(kCarPlayTransferPriority_NiceToHave, kCarPlayConstraint_Anytime,
                                 kCarPlayConstraint_UserInitiated);
    changes.setMainAudio(audio);
    changes.setPhoneCall(kCarPlayTriState_False);
    changes.setSpeech(kCarPlaySpeechMode_None);
    ASSERT_EQ(mReceiver->setInitialModes(changes), 0);

    CarPlayModeChanges out;
    EXPECT_EQ(mReceiver->getInitialModes(out), 0);
    EXPECT_EQ(out.getScreen().getType(), kCarPlayTransferType_Borrow);
    EXPECT_EQ(out.getScreen().getBorrowOrUnborrowBorrowID(), "nav");
    EXPECT_EQ(out.getMainAudio().getType(), kCarPlayTransferType_Take);
    EXPECT_EQ(out.getMainAudio().getBorrowOrUnborrowConstraint(), kCarPlayConstraint_UserInitiated);
    EXPECT_EQ(out.getMainAudio().getBorrowOrUnborrowBorrowID(), "");
    EXPECT_EQ(out.getPhoneCall(), kCarPlayTriState_False);
    EXPECT_EQ(out.getSpeech(), kCarPlaySpeechMode_None);
}

} // namespace
