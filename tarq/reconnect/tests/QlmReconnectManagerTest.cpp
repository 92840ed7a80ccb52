// Tests of QlmReconnectManager: owner of the "ReconnectMgr" thread.
#include "testsupport/LogMatchers.h"
#include "tarq/reconnect/QlmReconnectManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/event/EventGeneral.h"
#include "tarq/runtime/event/EventMedium.h"
#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/util/QlmUtil.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/WaitFor.h"

namespace {

// The reconnect manager on a thread of its own, as the policy manager starts it.
class ReconnectThread {
public:
    // The whole life of the manager runs on the worker: it is built, run and destroyed there,
    // while the test thread waits here until mConstructed is set. Returning earlier would let a
    // test push events or use the shared slots before a manager exists. The wait covers
    // construction only, so run() may not have begun when the constructor returns, and a timeout
    // is recorded as a failure without ending the test.
    ReconnectThread()
    {
        mThread = std::thread([this] {
            mManager = std::make_unique<QlmReconnectManager>();
            mConstructed = true;
            mRunResult = mManager->run();
            // The manager is destroyed before mEnded is set, so a test that sees ended() also sees
            // everything the destructor did. With these two lines swapped, checks made after
            // ended() could still find the old manager.
            mManager.reset();
            mEnded = true;
        });
        EXPECT_TRUE(zorv::test::waitFor([this] { return mConstructed.load(); }));
    }
    // Clearing the prepared flag is the stop request that makes run() return; the join has to come
    // second, or it would wait on a loop that nobody told to end. The join can't be dropped
    // either, because destroying a joinable std::thread terminates the process.
    ~ReconnectThread()
    {
        QlmReconnectManager::setPreparedState(false);
        mThread.join();
    }
    bool ended() const { return mEnded; }
    // Meaningful only once ended() is true: run() stores its result before mEnded is set, and
    // until then this is just the initial value.
    bool runResult() const { return mRunResult; }

private:
    // Touched by the worker thread alone, which is why it needs no lock or atomic; tests reach the
    // manager through events, static functions and QlmUtil.
    std::unique_ptr<QlmReconnectManager> mManager;
    std::atomic<bool> mConstructed{false};
    std::atomic<bool> mEnded{false};
    // Starts as true so that a test expecting false can be satisfied only by a value that run()
    // really returned.
    std::atomic<bool> mRunResult{true};
    std::thread mThread;
};

// Its cases need a process of their own: the reconnect manager's signals, readiness flags and
// published instance are static, with no reset.
ZORV_ISOLATED_CASES("QlmReconnectManagerTest.*");

TEST(QlmReconnectManagerTest, ReportsPreparedAndAnswersTheAliveProbe)
{
    // Capturing starts before the thread does, so that the lines logged while the manager starts
    // up are caught as well.
    plumex::LogCapture capture;
    ReconnectThread thread;
    // Read with no further wait: the flag has to be up as soon as the helper's constructor has
    // returned.
    EXPECT_TRUE(QlmReconnectManager::getPreparedState("test"));
    EXPECT_THAT(capture, zorv::test::Logged("[RE_MGR][getPreparedState] smPrepared:1, caller:test"));
    EXPECT_THAT(capture, zorv::test::Logged("_thread:2(THREAD_RECONNECT_MANAGER) _threadId:"));

    QlmUtilEvent utilEvent;
    // The return value only tells that the thread accepted the event. The answer to the probe is
    // logged later on the manager's thread, hence the polling wait below.
    EXPECT_TRUE(utilEvent.pushAndNotify(THREAD_RECONNECT_MANAGER, std::make_unique<EventAliveThread>(), false));
    EXPECT_TRUE(zorv::test::waitFor(
        [&] { return capture.contains("[TH_M][sendAliveThread] _thread:2(THREAD_RECONNECT_MANAGER)"); }));
}

TEST(QlmReconnectManagerTest, StoppingEndsTheLoopAndWithdrawsTheTarget)
{
    // Declared outside the inner block, so it also records what is logged while the helper is torn
    // down and can be searched after the manager has gone.
    plumex::LogCapture capture;
    {
        ReconnectThread thread;
        QlmReconnectManager::setPreparedState(false);
        // Waiting for ended() first makes the result below valid; read right after the flag is
        // cleared, it could still be the initial true.
        EXPECT_TRUE(zorv::test::waitFor([&] { return thread.ended(); }));
        EXPECT_FALSE(thread.runResult());
    }
    EXPECT_THAT(capture, zorv::test::Logged("getPreparedState() is false! QlmReconnectManager Exit!"));
    EXPECT_THAT(capture, zorv::test::Logged("handler_l() [E]"));
    QlmUtilEvent utilEvent;
    // The same push succeeds in the alive-probe test. Here it must be refused, since the manager
    // that received events for this thread id no longer exists.
    EXPECT_FALSE(utilEvent.pushAndNotify(THREAD_RECONNECT_MANAGER, std::make_unique<EventAliveThread>(), false));
}

TEST(QlmReconnectManagerTest, EventsItDoesNotServeAreDroppedWithAnError)
{
    plumex::LogCapture capture;
    ReconnectThread thread;
    QlmUtilEvent utilEvent;
    // Group 7 is served, but a suspend (703) belongs to the policy thread.
    EXPECT_TRUE(utilEvent.pushAndNotify(
        THREAD_RECONNECT_MANAGER, std::make_unique<EventReconnectSuspend>(ReconnectSuspension::Suspend()), false));
    // Each push is expected to succeed, although the manager serves none of these events:
    // acceptance says nothing about handling. The refusals show up only as log lines, written when
    // the manager's thread takes the events out, so they are waited for.
    EXPECT_TRUE(utilEvent.pushAndNotify(THREAD_RECONNECT_MANAGER, std::make_unique<EventGMainLoopStart>(), false));
    EXPECT_TRUE(utilEvent.pushAndNotify(THREAD_RECONNECT_MANAGER, std::make_unique<EventCheckToBT>(0), false));
    EXPECT_THAT(capture, zorv::test::EventuallyLogged("Unexpected message. message:3"));
    EXPECT_TRUE(zorv::test::waitFor([&] {
        return capture.contains("[RE_MGR][handleMsgGrpReconnect_l] @@@ ERR. Unexpected message. message:703");
    }));
    // The line ends with the group number alone.
    EXPECT_TRUE(zorv::test::waitFor(
        [&] { return capture.contains("[RE_MGR][worker] @@@ ERR. Unexpected message group. msgGrp:10"); }));
}

TEST(QlmReconnectManagerTest, SignalsAndObjectAreReachedThroughTheSharedSlots)
{
    ReconnectThread thread;
    QlmUtil util;

    // A new manager starts enabled but with the start signal down. Each signal is therefore
    // flipped away from its initial value, and a setter that did nothing would be noticed.
    EXPECT_TRUE(util.getReconnectEnableSignal());
    util.setReconnectEnableSignal(false);
    EXPECT_FALSE(util.getReconnectEnableSignal());

    EXPECT_FALSE(util.getReconnectStartSignal());
    util.setReconnectStartSignal(true);
    EXPECT_TRUE(util.getReconnectStartSignal());

    // Prefilled with a recognisable action: as long as no record is set, the getter must answer
    // false and leave the caller's object as it was.
    QlmReconnectInfo out(RECACT_START_BOOT_ON);
    EXPECT_FALSE(util.getReconnectObject(out));
    EXPECT_EQ(out.mAction, RECACT_START_BOOT_ON);

    // Writing single fields is enough to bring a record into being, with no setReconnectObject
    // call before. The numeric device id 1234 is kept as the string "1234".
    util.setReconnectInfo(RECINFO_ACTION, RECACT_START_LAST_CONNECTED);
    util.setReconnectInfo(RECINFO_DEVICE_ID, 1234);
    ASSERT_TRUE(util.getReconnectObject(out));
    EXPECT_EQ(out.mAction, RECACT_START_LAST_CONNECTED);
    EXPECT_EQ(out.mDeviceId, "1234");
}

TEST(QlmReconnectManagerTest, DuplicatedSignalsAreOnlyWarned)
{
    // Used directly on the test thread and never run, so the setters act at once and no waiting is
    // needed. The capture is created after it and leaves out the lines of its construction.
    QlmReconnectManager manager;
    plumex::LogCapture capture;

    // Both calls repeat the initial values, enabled true and start false. Such a repeat is logged
    // and leaves the value as it is.
    manager.setReconnectEnableSignal(true);
    manager.setReconnectStartSignal(false);

    EXPECT_THAT(capture, zorv::test::Logged("(mEnabled ==  _mode) is true! Duplicated!"));
    EXPECT_THAT(capture, zorv::test::Logged("(mReconnectStartSignal ==  _mode) is true! Duplicated!"));
    EXPECT_TRUE(manager.getReconnectEnableSignal());
    EXPECT_FALSE(manager.getReconnectStartSignal());
}

TEST(QlmReconnectManagerTest, SetObjectCopiesEveryField)
{
    QlmReconnectManager manager;
    // The preset and the current device get different ids, 77 and 88, so a copy that mixed up the
    // two would be noticed. A field added to the record needs a value here and a comparison below,
    // or its copying goes unchecked.
    QlmReconnectInfo info(RECACT_START_WL_DISCON);
    info.mType = RECTYPE_REPEAT;
    info.mItCount = 2;
    info.mLastPosition = 3;
    info.mPresetDeviceId = "77";
    info.mPresetTechnology = TECH_HFP;
    info.mDeviceId = "88";
    info.mTechnology = TECH_ANDROIDAUTO_WIRELESS;
    info.mTechnologyMinor = TECH_HFP;
    info.mFromBtTurnOn = true;
    info.mForcedFinish = true;
    info.mMeetStopCondition = true;
    info.mResult = true;
    info.mSuspended = true;
    info.mAllowCarplayOnMaxSlot = true;

    manager.setReconnectObject(info);
    QlmReconnectInfo out;
    ASSERT_TRUE(manager.getReconnectObject(out));

    EXPECT_EQ(out.mAction, info.mAction);
    EXPECT_EQ(out.mType, info.mType);
    EXPECT_EQ(out.mItCount, info.mItCount);
    EXPECT_EQ(out.mLastPosition, info.mLastPosition);
    EXPECT_EQ(out.mPresetDeviceId, info.mPresetDeviceId);
    EXPECT_EQ(out.mPresetTechnology, info.mPresetTechnology);
    EXPECT_EQ(out.mDeviceId, info.mDeviceId);
    EXPECT_EQ(out.mTechnology, info.mTechnology);
    EXPECT_EQ(out.mTechnologyMinor, info.mTechnologyMinor);
    EXPECT_EQ(out.mFromBtTurnOn, info.mFromBtTurnOn);
    EXPECT_EQ(out.mForcedFinish, info.mForcedFinish);
    EXPECT_EQ(out.mMeetStopCondition, info.mMeetStopCondition);
    EXPECT_EQ(out.mResult, info.mResult);
    EXPECT_EQ(out.mSuspended, info.mSuspended);
    EXPECT_EQ(out.mAllowCarplayOnMaxSlot, info.mAllowCarplayOnMaxSlot);
    // This field is not set above; the copy has to carry over whatever the constructor of the
    // record put there.
    EXPECT_EQ(out.mBasePointer, info.mBasePointer);
}

// One selector with the value written through it and the value then expected back. The two numbers
// differ where a field refuses writing, refuses reading or reduces the number to a flag.
struct FieldCase {
    const char* name;
    RECONNECT_INFO_e type;
    unsigned int written;
    unsigned int read;
    // False means that the manager refuses this direction and logs one error for it; a refused
    // write leaves the field unchanged and a refused read answers 0.
    bool writable;
    bool readable;
};

class ReconnectInfoFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ReconnectInfoFieldTest, WritesAndReadsTheSelectedField)
{
    const FieldCase& param = GetParam();
    QlmReconnectManager manager;
    // The preset fields can't be written through setReconnectInfo, so they are filled with a whole
    // record. That gives the read-only cases a known value to find: writing 55 to the preset
    // device id must still read 4321.
    QlmReconnectInfo preset(RECACT_START);
    preset.mPresetDeviceId = "4321";
    preset.mPresetTechnology = TECH_CARPLAY_WIRED;
    manager.setReconnectObject(preset);
    plumex::LogCapture capture;

    manager.setReconnectInfo(param.type, param.written);
    // Read through the same selector right after the write and before any check, so that the
    // capture holds the errors of both directions.
    const unsigned int value = manager.getReconnectInfo(param.type);

    EXPECT_EQ(value, param.read);
    // One error is expected per refused direction. Action expects 0 + 0 = 0, the read-only preset
    // device id 1 + 0 = 1, the write-only forced finish 0 + 1 = 1, and the out-of-range
    // RECINFO_MAX 1 + 1 = 2.
    const size_t errors = (param.writable ? 0U : 1U) + (param.readable ? 0U : 1U);
    EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ ERR. Unexpected _type !", errors));
}

// Some rows pin down a conversion: device id 0 reads back as 0, and a stop condition written as 7
// reads back as 1, because only true or false is kept. The first string of a row becomes part of
// the test name, so it must be unique and contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fields, ReconnectInfoFieldTest,
    ::testing::Values(FieldCase{"Action", RECINFO_ACTION, RECACT_START_WL_DISCON, RECACT_START_WL_DISCON, true, true},
                      FieldCase{"IterCount", RECINFO_ITER_COUNT, 3, 3, true, true},
                      FieldCase{"LastPosition", RECINFO_LAST_TRIED_POSITION, 9, 9, true, true},
                      FieldCase{"PresetDeviceIdIsReadOnly", RECINFO_PRESET_DEVICE_ID, 55, 4321, false, true},
                      FieldCase{"PresetTechnologyIsReadOnly", RECINFO_PRESET_TECHNOLOGY, TECH_HFP, TECH_CARPLAY_WIRED,
                                false, true},
                      FieldCase{"DeviceId", RECINFO_DEVICE_ID, 1234, 1234, true, true},
                      FieldCase{"DeviceIdZeroEmptiesIt", RECINFO_DEVICE_ID, 0, 0, true, true},
                      FieldCase{"Technology", RECINFO_TECHNOLOGY, TECH_HFP, TECH_HFP, true, true},
                      FieldCase{"TechnologyMinor", RECINFO_TECHNOLOGY_MINOR, TECH_A2DP_AVRCP, TECH_A2DP_AVRCP, true,
                                true},
                      FieldCase{"ForcedFinishIsWriteOnly", RECINFO_FORCED_FINISH, 1, 0, true, false},
                      FieldCase{"StopCondition", RECINFO_STOP_CONDITION, 7, 1, true, true},
                      FieldCase{"Result", RECINFO_RESULT, 1, 1, true, true},
                      FieldCase{"Suspended", RECINFO_SUSPENDED, 1, 1, true, true},
                      FieldCase{"Max", RECINFO_MAX, 1, 0, false, false}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

struct ClientCase {
    CLIENT_TYPE_e client;
    // The member's name exactly as the manager prints it in its duplicate message; renaming the
    // flag there means changing the string here.
    const char* member;  // nullptr: no readiness flag
};

class ClientReliabilityTest : public ::testing::TestWithParam<ClientCase> {};

// Its cases need a process of their own: the reconnect manager's signals, readiness flags and
// published instance are static, with no reset.
ZORV_ISOLATED_CASES("Clients/ClientReliabilityTest.*");

TEST_P(ClientReliabilityTest, StoresEachClientsReadinessAndWarnsOnRepeats)
{
    const ClientCase& param = GetParam();
    QlmReconnectManager manager;
    plumex::LogCapture capture;

    manager.setReliabilityOnClient(param.client, true);
    // The flag starts false in a fresh process, so the first call is a change and this one a
    // repeat. Without a process per case, a flag left true by an earlier case would turn both
    // calls into repeats.
    manager.setReliabilityOnClient(param.client, true);

    // Clients without a flag take the error path on both calls, hence two errors and no duplicate
    // message. The case ends here because the checks below presume a stored flag.
    if (param.member == nullptr) {
        EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ ERR. unknown client", 2U));
        EXPECT_THAT(capture, zorv::test::LoggedTimes("Duplicated", 0U));
        return;
    }
    EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ ERR. unknown client", 0U));
    // A second client of the type is the usual case: no warning.
    EXPECT_THAT(capture, zorv::test::LoggedTimes(std::string("(") + param.member + " ==  _mode) is true. Duplicated", 1U));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ WARN.", 0U));
    // Only the change wakes the client's wait.
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[UTIL][wakeup]", 1U));
    EXPECT_TRUE(manager.getReliabilityOnClient(param.client));
}

INSTANTIATE_TEST_SUITE_P(
    Clients, ClientReliabilityTest,
    ::testing::Values(ClientCase{CLIENT_CORE_CARPLAY, "mReliableInfoOnCP"},
                      ClientCase{CLIENT_CORE_ANDROIDAUTO, "mReliableInfoOnAA"},
                      ClientCase{CLIENT_CORE_MIRRORLINK, "mReliableInfoOnML"},
                      ClientCase{CLIENT_CORE_CARLIFE, "mReliableInfoOnCL"},
                      ClientCase{CLIENT_CORE_HICAR, "mReliableInfoOnHC"},
                      ClientCase{CLIENT_APP_CARPLAY, "mReliableInfoOnAppCP"},
                      ClientCase{CLIENT_APP_ANDROIDAUTO, "mReliableInfoOnAppAA"},
                      ClientCase{CLIENT_APP_MIRRORLINK, "mReliableInfoOnAppML"},
                      ClientCase{CLIENT_APP_CARLIFE, "mReliableInfoOnAppCL"},
                      ClientCase{CLIENT_APP_HICAR, "mReliableInfoOnAppHC"},
                      ClientCase{CLIENT_APP_IPOD, nullptr}, ClientCase{CLIENT_BT, nullptr}),
    [](const ::testing::TestParamInfo<ClientCase>& info) { return "Client" + std::to_string(info.param.client); });

TEST(QlmReconnectManagerTest, UsbScanReadinessIsStoredAndItsWaitWoken)
{
    QlmReconnectManager manager;
    plumex::LogCapture capture;

    // The flag starts false, so this first call is already the repeat and the next one the change.
    // Unlike a repeated client flag, a repeat here carries the warning mark.
    manager.setReliabilityOnUSB(false);
    manager.setReliabilityOnUSB(true);

    // The repeated value is only warned; the change wakes the scan's wait once.
    EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ WARN. (mReliableInfoOnUSB ==  _mode) is true. Duplicated", 1U));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[UTIL][wakeup]", 1U));
}

// QlmUtil keeps the functions that a reconnect manager published after that manager is gone:
// a call through them then only reports it and answers false or 0 (the address sanitizer of
// the test build catches any use of the deleted object).
struct GoneCase {
    // Serves twice: as the operation name expected in the error line and as the suffix of the test
    // name. It must therefore match the manager's spelling exactly.
    const char* name;
    // The results are brought to one type so that a single comparison with 0 covers false and 0
    // alike. Setters return nothing, so their lambdas supply the 0 themselves and only the log
    // check tells something about them.
    std::function<unsigned int(QlmUtil&)> call;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter;
// otherwise it would dump the raw bytes of the struct, as std::function has no printable form.
void PrintTo(const GoneCase& _case, std::ostream* _out)
{
    *_out << _case.name;
}

class GoneManagerTest : public ::testing::TestWithParam<GoneCase> {};

TEST_P(GoneManagerTest, CallThroughTheSharedSlotsOnlyReportsIt)
{
    {
        // Built and destroyed at once: its construction fills the slots in QlmUtil and its end
        // leaves them pointing at a manager that is gone. Without this block the slots might never
        // have been filled, which is a different situation.
        QlmReconnectManager manager;
    }
    QlmUtil util;
    plumex::LogCapture capture;

    EXPECT_EQ(GetParam().call(util), 0U);

    EXPECT_THAT(capture, zorv::test::LoggedTimes(std::string("[RE_MGR][callPublished] @@@ ERR. QlmReconnectManager is gone! _operation:") +
                            GetParam().name, 1U));
}

INSTANTIATE_TEST_SUITE_P(
    Slots, GoneManagerTest,
    ::testing::Values(
        GoneCase{"setReconnectEnableSignal", [](QlmUtil& _util) { _util.setReconnectEnableSignal(false); return 0U; }},
        GoneCase{"getReconnectEnableSignal", [](QlmUtil& _util) { return unsigned{_util.getReconnectEnableSignal()}; }},
        GoneCase{"setReconnectStartSignal", [](QlmUtil& _util) { _util.setReconnectStartSignal(false); return 0U; }},
        GoneCase{"getReconnectStartSignal", [](QlmUtil& _util) { return unsigned{_util.getReconnectStartSignal()}; }},
        GoneCase{"getReconnectObject",
                 [](QlmUtil& _util) {
                     QlmReconnectInfo info;
                     // The bool result is what counts here; the record is only the out parameter
                     // that the call requires.
                     return unsigned{_util.getReconnectObject(info)};
                 }},
        GoneCase{"setReconnectInfo", [](QlmUtil& _util) { _util.setReconnectInfo(RECINFO_ITER_COUNT, 5); return 0U; }},
        GoneCase{"getReconnectInfo", [](QlmUtil& _util) { return _util.getReconnectInfo(RECINFO_ACTION); }}),
    [](const ::testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Other threads keep calling through the shared slots while reconnect managers come and go:
// every call either reaches a live manager or reports that it is gone (the address sanitizer
// of the test build catches any call that reaches a deleted one), and no manager's going
// waits for ever behind the callers.
TEST(QlmReconnectManagerTest, SlotCallsRaceWithTheManagersGoing)
{
    // Outlives the caller threads, which are joined further down, so their last lines are still
    // recorded.
    plumex::LogCapture capture;
    std::atomic<bool> done{false};
    std::atomic<int> calls{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 2; ++i) {
        callers.emplace_back([&] {
            // Each thread has its own QlmUtil; the slots behind it are shared between instances,
            // so both threads compete for the same manager.
            QlmUtil util;
            while (!done) {
                util.setReconnectInfo(RECINFO_ITER_COUNT, 3);
                util.getReconnectInfo(RECINFO_ITER_COUNT);
                util.getReconnectStartSignal();
                // Counted after the three calls have returned, so a thread stuck in one of them
                // stops adding to the number.
                ++calls;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
    }
    for (int round = 0; round < 30; ++round) {
        // Read before the manager is built. With before = 10 the wait below needs a count of at
        // least 12, that is two more finished rounds of calls, while this manager is in scope.
        const int before = calls;
        // Goes out of scope at the end of each round while both threads keep calling, and this is
        // the race being exercised. A destructor that blocked behind the callers would keep the
        // loop from reaching its next round.
        QlmReconnectManager manager;
        EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return calls.load(); }, ::testing::Gt(before + 1)))
            << "round " << round;
    }
    // Must be set before the joins, since it is the only thing that ends the callers' loops.
    done = true;
    for (std::thread& caller : callers) {
        caller.join();
    }
    // This line is logged by the manager itself, so at least one call reached a live one;
    // otherwise the test could pass on nothing but reports of a manager that is gone.
    EXPECT_GT(capture.count("[RE_MGR][setReconnectInfo_l] _type:1"), 0U);
}

} // namespace
