// Tests of the context manager's shared state.

#include "libpavane/Sources/Core/CarPlayControlClientImp.h"
#include "libpavane/tests/ContextManagerFixture.h"
#include "libpavane/tests/FakeSessionListener.h"

#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"

#include <atomic>
#include <thread>

namespace {

using airplay::testing::Phone;
using pavanetest::ContextManagerFixture;
using pavanetest::FakeSessionListener;

// Puts the shared manager through its duties: reference-counted access to session and server, the
// controller map and slots, the fold of mode requests into raw records, the screen setup timer and
// the gate that holds early commands. Sessions open through the fixture, mode updates are pushed
// in with setModeState, and timeouts come about by advancing mClock instead of sleeping. Many
// outcomes show only in the log, so tests read mCapture and clear it where earlier lines could
// satisfy a later check. Where a command has to block, it runs on its own thread, and the test
// first waits until the clock reports a waiter.
class ContextManager : public ContextManagerFixture {
protected:
    std::shared_ptr<CarPlayControlClientImp> controller(const std::string& name, const std::string& bt)
    {
        EXPECT_EQ(Phone::addController(name, bt, "p2p0", "900.1"), kNoErr);
        return std::make_shared<CarPlayControlClientImp>(mClient, Phone::controller(name), name, bt, "900.1", "p2p0");
    }

    // Counts by severity, where a higher number is more severe: with level 160, lines logged at
    // 160 and 192 both count.
    std::size_t linesAtOrAbove(int level) const
    {
        std::size_t count = 0;
        for (const plumex::LogLine& line : mCapture.lines()) {
            count += line.level >= level ? 1 : 0;
        }
        return count;
    }
};

// The getters for session and server hand out a reference that the caller owns and must give back.
TEST_F(ContextManager, RetainedReadersHandOutReferences)
{
    EXPECT_EQ(mManager->getAirPlaySession(), nullptr);
    EXPECT_THAT(mCapture, zorv::test::Logged("getAirPlaySession: AirPlaySession is null"));
    EXPECT_EQ(linesAtOrAbove(160), 0u) << "a missing session is no warning";

    AirPlayReceiverSessionRef session = openSession(kAirPlayTransportType_USB);
    // The baseline is taken after the session is open, so references already held elsewhere are
    // part of it and only the getter's own reference shows as a difference.
    const CFIndex before = CFGetRetainCount(session);
    AirPlayReceiverSessionRef retained = mManager->getAirPlaySession();
    EXPECT_EQ(retained, session);
    EXPECT_EQ(CFGetRetainCount(session), before + 1);
    mManager->releaseAirPlaySessionNullSafe(retained);
    // The release above is carried out on the session's queue. This empty synchronous block lets
    // work queued earlier finish first; without it the count could still read before + 1.
    DispatchSync(AirPlayReceiverSessionGetDispatchQueue(session), nullptr, [](void*) {});
    EXPECT_EQ(CFGetRetainCount(session), before) << "released on the session's queue";

    mManager->setAirPlayServer(mServer);
    AirPlayReceiverServerRef server = mManager->getAirPlayServer();
    EXPECT_EQ(server, mServer);
    // Balances the reference from getAirPlayServer(). The server has no null-safe release call
    // here, so the test releases it directly.
    CFRelease(server);
}

TEST_F(ContextManager, ControllerMapKeysByBluetoothAddress)
{
    // The first two controllers share one address but have different library handles, which is
    // what sets off the mismatch handling below; the third has an address of its own.
    auto first = controller("one", "11:22:33:44:55:66");
    auto second = controller("two", "11:22:33:44:55:66");
    auto other = controller("three", "aa:bb:cc:dd:ee:ff");

    EXPECT_TRUE(mManager->addUpdateController(first));
    EXPECT_THAT(mCapture, zorv::test::Logged("is inserted (1)"));
    // Adding the same controller again also returns true, so the return value cannot tell an
    // insert from a repeat. The log line can, and its (1) shows that the map did not grow.
    EXPECT_TRUE(mManager->addUpdateController(first));
    EXPECT_THAT(mCapture, zorv::test::Logged("already exists in the map (1)"));
    EXPECT_EQ(mManager->findController("11:22:33:44:55:66"), first);

    // The same phone announced with a new library handle replaces the entry.
    EXPECT_TRUE(mManager->addUpdateController(second));
    EXPECT_EQ(mCapture.levelOf("addUpdateController: controller mismatch"), 160);
    EXPECT_EQ(mManager->findController("11:22:33:44:55:66"), second);
    EXPECT_TRUE(mManager->addUpdateController(other));

    // Removal with another handle still removes and returns the entry.
    EXPECT_EQ(mManager->removeController("11:22:33:44:55:66", first->getController()), second);
    EXPECT_EQ(mCapture.levelOf("removeController: controller mismatch"), 160);
    // This time the handle is the right one, yet nothing comes back: the mismatched removal above
    // really erased the entry. The entry under the other address stays.
    EXPECT_EQ(mManager->removeController("11:22:33:44:55:66", second->getController()), nullptr);
    EXPECT_EQ(mManager->findController("11:22:33:44:55:66"), nullptr);
    EXPECT_NE(mManager->findController("aa:bb:cc:dd:ee:ff"), nullptr);
    // The capture has not been cleared since the test began, so this covers the log lines of the
    // adds, lookups and removals above.
    EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("aa:bb:cc:dd:ee:ff"))) << "addresses appear only in their secured form";
    mManager->clearControlClientMap();
    EXPECT_EQ(mManager->findController("aa:bb:cc:dd:ee:ff"), nullptr);

    // Releasing an empty slot is reported as kParamErr; once the slot is filled, the release
    // returns kNoErr and leaves it empty.
    EXPECT_EQ(mManager->releaseInSessionController(), kParamErr);
    mManager->setInSessionController(other);
    EXPECT_EQ(mManager->getInSessionController(), other);
    EXPECT_EQ(mManager->releaseInSessionController(), kNoErr);
    EXPECT_EQ(mManager->getInSessionController(), nullptr);
    // With no controller in the slot the answer is -1, distinct from the 0 and 1 that a controller
    // gives for wired and wireless.
    EXPECT_EQ(mManager->isInSessionCtrlClientWireless(), -1);
}

// The fold of initial-mode requests into the raw initial and borrow modes.
TEST_F(ContextManager, InitialModeRequestsFold)
{
    // The ID matters for borrow and unborrow only; take and untake rows pass an empty string that
    // is never read.
    struct Request {
        CarPlayTransferType type;
        const char* borrowID;
    };
    // Each row replays its requests in order on a fresh manager and checks only the final state.
    // The expected values apply to the screen and the main audio alike, as both get the same
    // requests.
    const struct {
        const char* name;
        bool session;
        // The entity that holds the resource beforehand, where 0 is unknown. It is set for the
        // main audio too.
        int32_t screenEntity;
        std::vector<Request> requests;
        // The type left by the last request: 3 after a borrow, 1 after an unborrow, take or
        // untake. It is recorded even without a session.
        int32_t initialType;
        // Borrows still open. Borrowing a, then b, then unborrowing b runs 1, 2, 1. An unborrow at
        // 0 stays at 0, a take resets to 0, an untake leaves the count alone, and a borrow without
        // a session or with an unknown entity is not counted.
        uint32_t count;
        // The last ID named by a borrow or an unborrow, so unborrowing a after b leaves "a". Take
        // and untake keep the earlier ID.
        const char* borrowID; // null: the borrow-modes pointer is null
        // Stays as set when there is a session and the entity is known; the rows without a
        // session, or with entity 0, end at 2.
        int32_t entityAfter;
    } kCases[] = {
        {"borrow twice, unborrow once", true, 1,
         {{kCarPlayTransferType_Borrow, "a"}, {kCarPlayTransferType_Borrow, "b"}, {kCarPlayTransferType_Unborrow, "b"}},
         3, 1, "b", 1},
        {"borrow twice, unborrow twice", true, 1,
         {{kCarPlayTransferType_Borrow, "a"}, {kCarPlayTransferType_Borrow, "b"}, {kCarPlayTransferType_Unborrow, "b"},
          {kCarPlayTransferType_Unborrow, "a"}},
         1, 0, "a", 1},
        {"unborrow without a session", false, 2, {{kCarPlayTransferType_Unborrow, "x"}}, 1, 0, "x", 2},
        {"unborrow with nothing borrowed stays at 0", true, 1, {{kCarPlayTransferType_Unborrow, "x"}}, 1, 0, "x", 1},
        {"borrow without a session", false, 1, {{kCarPlayTransferType_Borrow, "x"}}, 3, 0, "x", 2},
        {"borrow while the entity is unknown", true, 0, {{kCarPlayTransferType_Borrow, "x"}}, 3, 0, "x", 2},
        {"borrow with an empty ID", true, 1, {{kCarPlayTransferType_Borrow, ""}}, 3, 1, nullptr, 1},
        {"take resets the count", true, 1, {{kCarPlayTransferType_Borrow, "a"}, {kCarPlayTransferType_Take, ""}}, 1, 0, "a", 1},
        {"take without a session", false, 1, {{kCarPlayTransferType_Take, ""}}, 1, 0, nullptr, 2},
        {"untake", true, 1, {{kCarPlayTransferType_Borrow, "a"}, {kCarPlayTransferType_Untake, ""}}, 1, 1, "a", 1},
    };
    for (const auto& c : kCases) {
        clearManager();
        mManager->setAirPlayServer(mServer);
        if (c.session) {
            openSession(kAirPlayTransportType_USB);
        }
        // Read, change and write back, so that only the two entities differ from the manager's
        // current state.
        AirPlayModeState state = mManager->getModeState();
        state.screen = c.screenEntity;
        state.mainAudio = c.screenEntity;
        mManager->setModeState(state);
        // Setting the screen entity to 1 during a session starts the setup timer, which has no
        // part in this test and must not stay armed into the next row.
        mManager->cancelScreenSetupTimer();
        // Cleared after the setup, so the level checks at the end of the row see only lines caused
        // by the requests.
        mCapture.clear();
        for (const Request& request : c.requests) {
            CarPlayResourceChanges changes;
            if (request.type == kCarPlayTransferType_Borrow) {
                changes.setBorrowResourceChanges(kCarPlayTransferPriority_UserInitiated, kCarPlayConstraint_Anytime,
                                                 request.borrowID);
            } else if (request.type == kCarPlayTransferType_Unborrow) {
                changes.setUnborrowResourceChanges(request.borrowID);
            } else if (request.type == kCarPlayTransferType_Take) {
                changes.setTakeResourceChanges(kCarPlayTransferPriority_NiceToHave, kCarPlayConstraint_Never,
                                               kCarPlayConstraint_Anytime);
            } else {
                changes.setUntakeResourceChanges();
            }
            // One change object feeds both folds, which keep separate counts and IDs for the
            // screen and the main audio.
            EXPECT_EQ(mManager->updateScreenInitialModes(changes), kNoErr);
            EXPECT_EQ(mManager->updateMainAudioInitialModes(changes), kNoErr);
        }
        const AirPlayModeChanges initial = mManager->getInitialModesRaw();
        const AirPlayModeChanges borrow = mManager->getBorrowModesRaw();
        // Pointers to members let one loop body check both resources. The parentheses around the
        // member access below are needed, because a plain .type would bind to resource.second
        // first.
        for (const auto& resource : {std::make_pair("screen", &AirPlayModeChanges::screen),
                                     std::make_pair("mainAudio", &AirPlayModeChanges::mainAudio)}) {
            SCOPED_TRACE(std::string(c.name) + " / " + resource.first);
            EXPECT_EQ((initial.*resource.second).type, c.initialType);
            if (c.borrowID == nullptr) {
                EXPECT_EQ((borrow.*resource.second).borrowID, nullptr);
            } else {
                ASSERT_NE((borrow.*resource.second).borrowID, nullptr);
                EXPECT_STREQ((borrow.*resource.second).borrowID, c.borrowID);
            }
        }
        EXPECT_EQ(mManager->getScreenBorrowCount(), c.count) << c.name;
        EXPECT_EQ(mManager->getMainAudioBorrowCount(), c.count) << c.name;
        EXPECT_EQ(mManager->getModeState().screen, c.entityAfter) << c.name;
        // A null ID is also expected for the take without a session, where no ID was ever given.
        // The error lines belong only to a borrow with an empty ID, hence the look at the first
        // request.
        if (c.borrowID == nullptr && c.requests.front().type == kCarPlayTransferType_Borrow) {
            EXPECT_EQ(mCapture.levelOf("BorrowOrUnborrowBorrowID is empty. screen.borrowID = nullptr"), 192);
            EXPECT_EQ(mCapture.levelOf("borrowOrUnborrowBorrowID is empty. mainAudio.borrowID = nullptr"), 192);
        }
        Phone::reset();
    }
}

// The raw borrow record carries a plain C string pointer, so copies of it share the text they
// point at. The manager must keep that text alive and unchanged even after the ID is replaced.
TEST_F(ContextManager, BorrowIdPointersNeverDangle)
{
    CarPlayResourceChanges borrow;
    borrow.setBorrowResourceChanges(kCarPlayTransferPriority_UserInitiated, kCarPlayConstraint_Anytime, "first");
    mManager->updateScreenInitialModes(borrow);
    const AirPlayModeChanges before = mManager->getBorrowModesRaw();
    // At 64 characters the new ID is too long for the usual small-string buffer, so overwriting
    // the old string in place would move its storage and leave the earlier copy's pointer invalid.
    mManager->setScreenBorrowId(std::string(64, 'x'));
    // A copy handed out earlier still points at readable text; the record follows the new ID.
    EXPECT_STREQ(before.screen.borrowID, "first");
    EXPECT_EQ(std::string(mManager->getBorrowModesRaw().screen.borrowID), std::string(64, 'x'));
    EXPECT_EQ(mManager->getScreenBorrowId(), std::string(64, 'x'));

    std::string caller = "caller's";
    AirPlayModeChanges raw{};
    raw.mainAudio.borrowID = caller.c_str();
    mManager->setBorrowModesRaw(raw);
    // Changes the caller's string after the call. Had the manager stored the caller's pointer, the
    // next read would not give the old text.
    caller.assign(100, 'y');
    EXPECT_STREQ(mManager->getBorrowModesRaw().mainAudio.borrowID, "caller's") << "the manager keeps its own copy";

    CarPlayModeChanges appStates;
    appStates.setPhoneCall(kCarPlayTriState_True);
    mManager->updateAppStateInitialModes(appStates);
    EXPECT_EQ(mManager->getInitialModesRaw().phoneCall, 1);
    EXPECT_EQ(mManager->getInitialModesRaw().speech, 0) << "0 asks no change";
}

TEST_F(ContextManager, ScreenSetupTimerFollowsTheScreenOwner)
{
    mManager->setAirPlayServer(mServer);
    openSession(kAirPlayTransportType_WiFiDirect);
    // The log is not cleared between steps, so the counts are running totals. Entity 1 starts the
    // timer, a repeated 1 does not start it again, 2 cancels it, 0 finds nothing left to cancel,
    // and the next 1 brings the starts to 2.
    const struct {
        int32_t screen;
        size_t started;
        size_t cancelled;
    } kSteps[] = {{2, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 1, 1}, {0, 1, 1}, {1, 2, 1}};
    for (const auto& step : kSteps) {
        mManager->setModeState(AirPlayModeState{step.screen, 2, 2, 2, 0, 0, 0, 0});
        EXPECT_THAT(mCapture, zorv::test::LoggedTimes("screen setup timer started", step.started)) << "screen " << step.screen;
        EXPECT_THAT(mCapture, zorv::test::LoggedTimes("screen setup timer canceled", step.cancelled)) << "screen " << step.screen;
    }
}

TEST_F(ContextManager, ScreenSetupTimeoutIsReportedOnce)
{
    auto listener = std::make_shared<FakeSessionListener>();
    mManager->setSessionListener(listener);
    mManager->setAirPlayServer(mServer);
    openSession(kAirPlayTransportType_WiFiDirect);
    mManager->setModeState(AirPlayModeState{1, 1, 2, 2, 0, 0, 0, 0});
    // The limit is 2000 ms: 1999 must not fire, and the single millisecond added below must.
    mClock->advanceMilliseconds(1999);
    // Lets work on the server's queue finish, so a count of 0 means that the timer did not fire,
    // not that its callback is still waiting.
    drainServerQueue();
    EXPECT_EQ(listener->screenSessionFailures.load(), 0);
    mClock->advanceMilliseconds(1);
    ASSERT_TRUE(
        zorv::test::eventuallyMatches([&] { return listener->screenSessionFailures.load(); }, ::testing::Eq(1)));
    EXPECT_EQ(listener->lastReason.load(), 1);
    // Enough time for five more periods of 2 seconds, so a timer that repeats would show up in the
    // count.
    mClock->advanceMilliseconds(10000);
    drainServerQueue();
    EXPECT_EQ(listener->screenSessionFailures.load(), 1);
    EXPECT_THAT(mCapture, zorv::test::Logged("### screenSetupTimeoutCallback called"));
}

TEST_F(ContextManager, ScreenSetupTimeoutOfAnotherSessionIsReportedOnceToo)
{
    auto listener = std::make_shared<FakeSessionListener>();
    mManager->setSessionListener(listener);
    mManager->setAirPlayServer(mServer);
    AirPlayReceiverSessionRef first = openSession(kAirPlayTransportType_WiFiDirect);
    CFRetain(first); // so that the next session cannot take its address
    // Arms the timer while the first session is current. That session then ends and another opens
    // without a mode update, so the timer expires with a session it was not started for.
    mManager->setModeState(AirPlayModeState{1, 1, 2, 2, 0, 0, 0, 0});
    ASSERT_EQ(Phone::endSession(), kNoErr);
    openSession(kAirPlayTransportType_WiFiDirect);

    mClock->advanceMilliseconds(2000);
    ASSERT_TRUE(
        zorv::test::eventuallyMatches([&] { return listener->screenSessionFailures.load(); }, ::testing::Eq(1)));
    drainServerQueue();
    EXPECT_THAT(mCapture, zorv::test::Logged("\"timer session is mismatching\""));
    // Left armed, the timer would report every 2 seconds for ever.
    mClock->advanceMilliseconds(10000);
    drainServerQueue();
    EXPECT_EQ(listener->screenSessionFailures.load(), 1);
    // Nothing is left scheduled on the clock, which shows that the timer was disarmed and did not
    // merely stay quiet.
    EXPECT_EQ(mClock->pending(), 0u);
    CFRelease(first);
}

TEST_F(ContextManager, CommandGateIsWokenByTheSecondModeUpdate)
{
    openSession(kAirPlayTransportType_WiFiDirect);
    std::atomic<bool> sent{false};
    std::thread command([&] {
        mManager->waitReadyToSend();
        sent = true;
    });
    // Time must not move before the command is waiting, or the advances would not count towards
    // its delay.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return mClock->waiters(); }, ::testing::Eq(1)));
    // The clock moving on wakes the waiter, as a spurious wake-up would: the command is still
    // held, waiting again for what is left of its second.
    const std::size_t waits = mClock->waitsBegun();
    mClock->advanceMilliseconds(300);
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return mClock->waitsBegun(); }, ::testing::Eq(waits + 1)))
        << "the woken command did not wait again";
    // Brings the total to 500 ms, half of the limit, and the command has to go back to waiting a
    // second time.
    mClock->advanceMilliseconds(200);
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return mClock->waitsBegun(); }, ::testing::Eq(waits + 2)));
    mManager->setModeState(AirPlayModeState{2, 2, 2, 2, 0, 0, 0, 0});
    EXPECT_FALSE(sent.load()) << "one mode update is not enough";
    mManager->setModeState(AirPlayModeState{2, 2, 2, 2, 0, 0, 0, 0});
    command.join();
    EXPECT_TRUE(sent.load());
    // Released by the second update, not by the first wake-up 300 ms in.
    EXPECT_THAT(mCapture, zorv::test::Logged("waitReadyToSend: 500 msec delayed for command"));
    EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("(timeout)")));

    mCapture.clear();
    // Called on the test's own thread: after two mode updates the gate stays open, so this returns
    // without waiting.
    mManager->waitReadyToSend();
    EXPECT_THAT(mCapture, zorv::test::Logged("waitReadyToSend: bypass"));
}

TEST_F(ContextManager, CommandGateTimesOutAndThenLetsCommandsPass)
{
    openSession(kAirPlayTransportType_WiFiDirect);
    std::thread command([&] { mManager->waitReadyToSend(); });
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return mClock->waiters(); }, ::testing::Eq(1)));
    // No mode update arrives, so the full 1000 ms pass. The gate then gives up with a warning and
    // later commands go straight through.
    mClock->advanceMilliseconds(1000);
    command.join();
    EXPECT_EQ(mCapture.levelOf("### waitReadyToSend: 1000 msec delayed for command (timeout)"), 160);
    mManager->waitReadyToSend();
    EXPECT_THAT(mCapture, zorv::test::Logged("waitReadyToSend: bypass"));
}

TEST_F(ContextManager, CommandGateIsBypassedLateInTheSessionAndWithoutOne)
{
    mManager->waitReadyToSend();
    EXPECT_THAT(mCapture, zorv::test::Logged("waitReadyToSend: bypass")) << "no session";
    openSession(kAirPlayTransportType_WiFiDirect);
    // Just over 3 seconds into the session without a mode update, the gate no longer holds
    // commands. The call runs on this thread, where a wait would hang the test, since nothing else
    // advances the clock.
    mClock->advanceMilliseconds(3001);
    mManager->waitReadyToSend();
    EXPECT_EQ(mCapture.levelOf("waitReadyToSend: modesChanged Count timed-out"), 160);
    EXPECT_EQ(mClock->waiters(), 0u);
}

TEST_F(ContextManager, EndOfSessionReleasesAWaitingCommand)
{
    openSession(kAirPlayTransportType_WiFiDirect);
    std::thread command([&] { mManager->waitReadyToSend(); });
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return mClock->waiters(); }, ::testing::Eq(1)));
    // Neither the clock nor the modes change here, so clearing the session is the only thing that
    // can wake the command.
    mManager->setAirPlaySession(nullptr);
    command.join();
    EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("(timeout)")));
}

TEST_F(ContextManager, ControlsAreNeverMissing)
{
    // Setting null does not leave null behind: the getters still return an object, whose calls
    // answer kUnsupportedTypeErr, so callers need no null check.
    mManager->setAudioControl(nullptr);
    mManager->setScreenControl(nullptr);
    ASSERT_NE(mManager->getAudioControl(), nullptr);
    ASSERT_NE(mManager->getScreenControl(), nullptr);
    EXPECT_EQ(mManager->getAudioControl()->getECNRTuningInfo(nullptr), kUnsupportedTypeErr);
    EXPECT_EQ(mManager->getScreenControl()->setSurface(nullptr, 1), kUnsupportedTypeErr);
}

} // namespace
