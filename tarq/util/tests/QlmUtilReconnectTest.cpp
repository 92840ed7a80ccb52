// Tests of QlmUtilReconnect.
#include "testsupport/LogMatchers.h"
#include "tarq/util/QlmUtil.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/util/tests/LineCase.h"
#include "platform/plumex/TraceLevels.h"
#include "testsupport/IsolatedCases.h"

namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

using util_test::LineCase;
using plumex::kTraceDebug;
using plumex::kTraceError;
using plumex::kTraceInfo;

// ---- Lines of the reconnect operations ----

std::vector<LineCase> reconnectLineCases()
{
    // Each row gives a case name, the call to make, the line expected in the log and its level.
    // Some rows make the same call and look for different lines: WakeAll and WakeAllEmptySlot both
    // fire M_MAX, one checking the entry line and the other the message for an empty slot. Enum
    // arguments appear as numbers, so RECINFO_DEVICE_ID with 17 is expected as "_type:5
    // _value:17", and a renumbered enum breaks these rows.
    return {
        {"SetEnableSignal", [](QlmUtil& u) { u.setReconnectEnableSignal(true); },
         "[UTIL][setReconnectEnableSignal] (_mode:1)", kTraceDebug},
        {"GetEnableSignal", [](QlmUtil& u) { u.getReconnectEnableSignal(); },
         "[UTIL][getReconnectEnableSignal] ", kTraceDebug},
        {"SetStartSignal", [](QlmUtil& u) { u.setReconnectStartSignal(false); },
         "[UTIL][setReconnectStartSignal] (_mode:0)", kTraceDebug},
        {"GetStartSignal", [](QlmUtil& u) { u.getReconnectStartSignal(); },
         "[UTIL][getReconnectStartSignal] ", kTraceDebug},
        {"GetObject",
         [](QlmUtil& u) {
             // The record is just an argument for the call. The row checks the entry line, so the
             // answer is ignored.
             QlmReconnectInfo record;
             u.getReconnectObject(record);
         },
         "[UTIL][getReconnectObject] ", kTraceDebug},
        {"SetInfo", [](QlmUtil& u) { u.setReconnectInfo(RECINFO_DEVICE_ID, 17); },
         "[UTIL][setReconnectInfo] _type:5 _value:17", kTraceDebug},
        {"GetInfo", [](QlmUtil& u) { u.getReconnectInfo(RECINFO_TECHNOLOGY); },
         "[UTIL][getReconnectInfo] _type:6", kTraceDebug},
        {"CleanRequest", [](QlmUtil& u) { u.cleanRequestOnReconnectTimeout(); },
         "[UTIL][cleanRequestOnReconnectTimeout] ", kTraceInfo},
        {"StopCondition", [](QlmUtil& u) { u.checkReconnectStopConditionBase(true); },
         "[UTIL][checkReconnectStopConditionBase] _checkSuspendedState:1", kTraceDebug},
        {"SetWakeUp", [](QlmUtil& u) { u.setWakeUpCallbackOnMediumResponse(M_WLAN, [] {}); },
         "[UTIL][setWakeUpCallbackOnMediumResponse] _medium:1", kTraceDebug},
        {"ClearWakeUp", [](QlmUtil& u) { u.clearWakeUpCallbackOnMediumResponse(M_USB); },
         "[UTIL][clearWakeUpCallbackOnMediumResponse] _medium:2", kTraceDebug},
        {"WakeOne", [](QlmUtil& u) { u.wakeUpOnReconnectSuspend(M_WLAN); },
         "[UTIL][wakeUpOnReconnectSuspend] _medium:1(M_WLAN)", kTraceDebug},
        {"WakeAll", [](QlmUtil& u) { u.wakeUpOnReconnectSuspend(M_MAX); },
         "[UTIL][wakeUpOnReconnectSuspend] _medium:3(M_MAX)", kTraceDebug},
        {"WakeAllEmptySlot", [](QlmUtil& u) { u.wakeUpOnReconnectSuspend(M_MAX); },
         "[UTIL][wakeUpOnReconnectSuspend] mReconnectorWakeUpCbFuncArr[medium] was not "
         "registered. idx:2(M_USB)",
         kTraceDebug},
        {"WakeOutOfRange", [](QlmUtil& u) { u.wakeUpOnReconnectSuspend(static_cast<VOSK_MEDIUM_e>(5)); },
         "[UTIL][wakeUpOnReconnectSuspend] _medium:5", kTraceDebug},
        {"WakeUpFired",
         [](QlmUtil& u) {
             // The registration has to come first within the same action, because the "Wake up on
             // medium" line is expected for a filled slot. Without it the call would report an
             // unregistered medium instead, as in the empty-slot rows.
             u.setWakeUpCallbackOnMediumResponse(M_USB, [] {});
             u.wakeUpOnReconnectSuspend(M_USB);
         },
         "[UTIL][wakeUpOnReconnectSuspend] Wake up on medium:2(M_USB)", kTraceDebug},
        {"UnexpectedMedium", [](QlmUtil& u) { u.clearWakeUpCallbackOnMediumResponse(M_MAX); },
         "[UTIL][clearWakeUpCallbackOnMediumResponse] @@@ ERR. Unexpected _medium!", kTraceError},
        {"EmptyWakeUp", [](QlmUtil& u) { u.setWakeUpCallbackOnMediumResponse(M_BT, nullptr); },
         "[UTIL][setWakeUpCallbackOnMediumResponse] @@@ ERR. callback register failed!",
         kTraceError},
        {"SlotSetter", [](QlmUtil& u) { u.setSetReconnectObjectFunc([](const QlmReconnectInfo&) {}); },
         "[UTIL][setSetReconnectObjectFunc] ", kTraceDebug},
        {"SlotSetterEmpty", [](QlmUtil& u) { u.setSetReconnectEnableSignalCallback(nullptr); },
         "[UTIL][setSetReconnectEnableSignalCallback] @@@ ERR. _callback is null!", kTraceError},
        {"EnableSignalSetterEmpty",
         [](QlmUtil& u) { u.setGetReconnectEnableSignalCallback(nullptr); },
         "[UTIL][setGetReconnectEnableSignalCallback] @@@ ERR. _callback is null!", kTraceError},
        {"CoreReport", [](QlmUtil& u) { u.setReconnectPreConditionComponent(PREPAREDITEM_USB); },
         "[UTIL][setReconnectPreConditionComponent] (_item:11)", kTraceDebug},
        {"CoreReportWithoutSlot",
         [](QlmUtil& u) { u.setReconnectPreConditionComponent(PREPAREDITEM_USB); },
         "[UTIL][setReconnectPreConditionComponent] @@@ ERR. Callback Not registered! type: 11",
         kTraceError},
        {"AppReport",
         [](QlmUtil& u) { u.setReconnectPreConditionComponentOnApp(PREPAREDITEM_APP_IPOD); },
         "[UTIL][setReconnectPreConditionComponentOnApp] (_item:10)", kTraceDebug},
        {"AppReportUnexpected",
         [](QlmUtil& u) { u.setReconnectPreConditionComponentOnApp(PREPAREDITEM_HICAR); },
         "[UTIL][setReconnectPreConditionComponentOnApp] @@@ ERR. Unexpected item!", kTraceError},
        {"AppStateLine",
         [](QlmUtil& u) { u.setReconnectPreConditionComponentOnApp(PREPAREDITEM_APP_IPOD); },
         "[UTIL][setReconnectPreConditionComponentOnApp] mPreparedOnAppAA:0, mPreparedOnAppCP:0,"
         "mPreparedOnAppML:0,mPreparedOnAppIPOD:1,mPreparedOnAppCL:0",
         kTraceDebug},
    };
}

class QlmUtilReconnectLine : public ::testing::TestWithParam<LineCase> {};

// Its cases need a process of their own: every item of QlmUtil is static (switches, modes, the
// logic status, waiters, prepared flags), with no reset, and each case starts from the values a
// new process has.
ZORV_ISOLATED_CASES("QlmUtil/QlmUtilReconnectLine.*");

TEST_P(QlmUtilReconnectLine, IsWrittenWholeAtItsLevel)
{
    util_test::expectLineOf(GetParam());
}

// GoogleTest puts the first argument in front of the suite name, which gives
// QlmUtil/QlmUtilReconnectLine. The pattern passed to ZORV_ISOLATED_CASES above contains that
// prefix, so the two have to be changed together.
INSTANTIATE_TEST_SUITE_P(QlmUtil, QlmUtilReconnectLine, ::testing::ValuesIn(reconnectLineCases()),
                         util_test::lineCaseName);

// One pre-condition item, with the operation that accepts it, the log line that names it and the
// question that reads its flag back.
struct CaseLine {
    PREPARED_ITEM_t item;
    // Chooses between the two report operations. An item sent to the wrong one is answered with
    // "Unexpected item!" and sets no flag, so this value has to match the kind of item.
    bool fromApp;
    // Holds the text after the method prefix. The test puts the prefix in front, since it depends
    // on fromApp.
    const char* line;
    // The reader of the item's flag; the iPod application flag has none.
    std::function<bool(QlmUtil&)> ready;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of CaseLine. Without it the struct would be printed as raw bytes, which say
// nothing about the item.
void PrintTo(const CaseLine& c, std::ostream* os)
{
    *os << "item" << c.item;
}

class PreConditionCaseLine : public ::testing::TestWithParam<CaseLine> {};

// Its cases need a process of their own: every item of QlmUtil is static (switches, modes, the
// logic status, waiters, prepared flags), with no reset, and each case starts from the values a
// new process has.
ZORV_ISOLATED_CASES("QlmUtil/PreConditionCaseLine.*");

TEST_P(PreConditionCaseLine, NamesTheItemAndSetsItsFlag)
{
    QlmUtil util;
    // Opened before the report, so that the lines written during the call are in the capture.
    plumex::LogCapture capture;
    if (GetParam().fromApp) {
        util.setReconnectPreConditionComponentOnApp(GetParam().item);
    } else {
        util.setReconnectPreConditionComponent(GetParam().item);
    }
    // Both operations log under their own names, so the prefix follows the same switch as the call
    // above.
    const std::string method = GetParam().fromApp ? "[UTIL][setReconnectPreConditionComponentOnApp] "
                                                  : "[UTIL][setReconnectPreConditionComponent] ";
    // Contains compares whole strings here, so the prefix is checked together with the text. For
    // the CarPlay application item the line must be exactly
    // "[UTIL][setReconnectPreConditionComponentOnApp] case PREPAREDITEM_APP_CARPLAY:".
    EXPECT_THAT(capture.texts(), ::testing::Contains(method + GetParam().line));
    // This case registers no reconnect callbacks, so an error about a missing callback is
    // acceptable here. What must not appear is the message of the branch for unknown items.
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("Unexpected item!")));
    // The iPod row carries an empty function, and calling an empty std::function throws
    // std::bad_function_call, hence the test before the call.
    if (GetParam().ready) {
        EXPECT_TRUE(GetParam().ready(util));
    }
}

// Turns one of the is...ClientReady members and a category into a question that needs nothing but
// the object. The members passed in share one signature, so a single helper serves the core rows
// and the application rows.
std::function<bool(QlmUtil&)> readiness(bool (QlmUtil::*question)(CLIENT_CATEGORY_e),
                                        CLIENT_CATEGORY_e category)
{
    // Captures by value because the parameters are gone once the helper returns, while the
    // function is kept in the test parameter and called much later.
    return [question, category](QlmUtil& u) { return (u.*question)(category); };
}

// Core items are read back with CLIENT_CATEGORY_CORE and application items with
// CLIENT_CATEGORY_APP, so a flag stored on the wrong side fails its row. The USB scan has no
// category and is read through getReliabilityOnUSB.
INSTANTIATE_TEST_SUITE_P(QlmUtil, PreConditionCaseLine,
    ::testing::Values(
        CaseLine{PREPAREDITEM_ANDROIDAUTO, false, "case PREPAREDITEM_ANDROIDAUTO:",
                 readiness(&QlmUtil::isAndroidAutoClientReady, CLIENT_CATEGORY_CORE)},
        CaseLine{PREPAREDITEM_CARPLAY, false, "case PREPAREDITEM_CARPLAY:",
                 readiness(&QlmUtil::isCarplayClientReady, CLIENT_CATEGORY_CORE)},
        CaseLine{PREPAREDITEM_MIRRORLINK, false, "case PREPAREDITEM_MIRRORLINK:",
                 readiness(&QlmUtil::isMirrorLinkClientReady, CLIENT_CATEGORY_CORE)},
        CaseLine{PREPAREDITEM_CARLIFE, false, "case PREPAREDITEM_CARLIFE:",
                 readiness(&QlmUtil::isCarLifeClientReady, CLIENT_CATEGORY_CORE)},
        CaseLine{PREPAREDITEM_HICAR, false, "case PREPAREDITEM_HICAR:",
                 readiness(&QlmUtil::isHiCarClientReady, CLIENT_CATEGORY_CORE)},
        CaseLine{PREPAREDITEM_USB, false, "case PREPAREDITEM_USB:",
                 [](QlmUtil& u) { return u.getReliabilityOnUSB(); }},
        CaseLine{PREPAREDITEM_APP_ANDROIDAUTO, true, "case PREPAREDITEM_APP_ANDROIDAUTO:",
                 readiness(&QlmUtil::isAndroidAutoClientReady, CLIENT_CATEGORY_APP)},
        CaseLine{PREPAREDITEM_APP_CARPLAY, true, "case PREPAREDITEM_APP_CARPLAY:",
                 readiness(&QlmUtil::isCarplayClientReady, CLIENT_CATEGORY_APP)},
        CaseLine{PREPAREDITEM_APP_MIRRORLINK, true, "case PREPAREDITEM_APP_MIRRORLINK:",
                 readiness(&QlmUtil::isMirrorLinkClientReady, CLIENT_CATEGORY_APP)},
        CaseLine{PREPAREDITEM_APP_CARLIFE, true, "case PREPAREDITEM_APP_CARLIFE:",
                 readiness(&QlmUtil::isCarLifeClientReady, CLIENT_CATEGORY_APP)},
        CaseLine{PREPAREDITEM_APP_HICAR, true, "case PREPAREDITEM_APP_HICAR:",
                 readiness(&QlmUtil::isHiCarClientReady, CLIENT_CATEGORY_APP)},
        CaseLine{PREPAREDITEM_APP_IPOD, true, "case PREPAREDITEM_APP_IPOD:", nullptr}));

// ---- Forwarding operations with empty slots ----

// Its cases need a process of their own: every item of QlmUtil is static (switches, modes, the
// logic status, waiters, prepared flags), with no reset, and each case starts from the values a
// new process has.
ZORV_ISOLATED_CASES("QlmUtilReconnectSlots.*");

// Calls the forwarding operations before anything is registered. Setters just log, queries answer
// false or 0, and a record passed in keeps its contents.
TEST(QlmUtilReconnectSlots, EmptySlotsAreNeverCalledAndGiveTheirEmptyResults)
{
    QlmUtil util;
    plumex::LogCapture capture;
    util.setReconnectEnableSignal(true);
    // Still false after setting true: the signal is handed to a registered function and not
    // remembered by QlmUtil, so a query cannot answer from the earlier set.
    EXPECT_FALSE(util.getReconnectEnableSignal());
    util.setReconnectStartSignal(true);
    EXPECT_FALSE(util.getReconnectStartSignal());
    // Filled with values a blank record would not be expected to hold, so a write made by the
    // unanswered query would show in the two checks after it.
    QlmReconnectInfo record(RECACT_START_ONE);
    record.mDeviceId = "17";
    EXPECT_FALSE(util.getReconnectObject(record));
    EXPECT_EQ(record.mAction, RECACT_START_ONE);
    EXPECT_EQ(record.mDeviceId, "17");
    util.setReconnectInfo(RECINFO_DEVICE_ID, 17);
    EXPECT_EQ(util.getReconnectInfo(RECINFO_ACTION), 0u);
    util.cleanRequestOnReconnectTimeout();

    // Each operation above ran once, so each message must appear exactly once. The last entry
    // includes its method name because setters that refuse an empty function use the same
    // "_callback is null!" text.
    for (const char* line : {"mSetReconnectEnableSignalCallback not registered!!",
                             "mGetReconnectEnableSignalCallback not registered!!",
                             "mSetReconnectStartSignalCallback not registered!!",
                             "mGetReconnectStartSignalCallback not registered!!",
                             "mGetReconnectObjectFunc not registered!!",
                             "mSetReconnectInfoFunc not registered!!",
                             "mGetReconnectInfoFunc not registered!!",
                             "[UTIL][cleanRequestOnReconnectTimeout] @@@ ERR. _callback is null!"}) {
        EXPECT_THAT(capture, zorv::test::LoggedTimes(line, 1u)) << line;
        EXPECT_EQ(capture.levelOf(line), kTraceError) << line;
    }
}

// Fills the slots with functions that leave a recognisable trace, then checks that arguments go in
// and results come out unchanged.
TEST(QlmUtilReconnectSlots, FilledSlotsRunOnTheCallersThreadWithArgumentsAndResults)
{
    QlmUtil util;
    // Collects the calls of the three setters in one list, so that their order is checked as well
    // as their arguments.
    std::vector<std::string> calls;
    util.setSetReconnectEnableSignalCallback(
        [&](bool mode) { calls.push_back("enable=" + std::to_string(mode)); });
    util.setGetReconnectEnableSignalCallback([] { return true; });
    util.setSetReconnectStartSignalCallback(
        [&](bool mode) { calls.push_back("start=" + std::to_string(mode)); });
    util.setGetReconnectStartSignalCallback([] { return true; });
    util.setSetReconnectInfoFunc([&](RECONNECT_INFO_e type, unsigned int value) {
        calls.push_back("info" + std::to_string(type) + "=" + std::to_string(value));
    });
    // Adds the type to 100 so that the answer proves which type arrived: RECINFO_TECHNOLOGY is 6,
    // which gives the 106 expected below.
    util.setGetReconnectInfoFunc([](RECONNECT_INFO_e type) { return 100u + type; });
    // The record is passed by reference, so what the function writes has to reach the caller's own
    // object, together with the true it returns.
    util.setGetReconnectObjectFunc([](QlmReconnectInfo& info) {
        info.mAction = RECACT_START_BT_LINKLOSS;
        info.mDeviceId = "42";
        return true;
    });

    // The two signals get opposite values, so crossed slots would show up as "enable=1" or
    // "start=0" in the list.
    util.setReconnectEnableSignal(false);
    util.setReconnectStartSignal(true);
    util.setReconnectInfo(RECINFO_FORCED_FINISH, 1);
    EXPECT_TRUE(util.getReconnectEnableSignal());
    EXPECT_TRUE(util.getReconnectStartSignal());
    EXPECT_EQ(util.getReconnectInfo(RECINFO_TECHNOLOGY), 106u);
    QlmReconnectInfo record;
    EXPECT_TRUE(util.getReconnectObject(record));
    EXPECT_EQ(record.mAction, RECACT_START_BT_LINKLOSS);
    EXPECT_EQ(record.mDeviceId, "42");
    // std::to_string prints a bool as 0 or 1, and RECINFO_FORCED_FINISH is 8, which together with
    // the value 1 makes "info8=1".
    EXPECT_THAT(calls, ElementsAre("enable=0", "start=1", "info8=1"));
}

// An empty function is refused with an error and does not clear the slot. The medium wake-up slots
// behave differently: there an empty function removes the one registered before.
TEST(QlmUtilReconnectSlots, EmptyFunctionIsRefusedAndTheSlotKeepsItsFunction)
{
    QlmUtil util;
    // Counts the calls of the first function, so its answer also tells whether it was called
    // earlier than expected.
    int answered = 0;
    util.setGetReconnectInfoFunc([&](RECONNECT_INFO_e) { return static_cast<unsigned>(++answered); });
    plumex::LogCapture capture;
    // A null pointer and a default-constructed std::function are both empty once converted, so the
    // two setters must refuse them alike, giving two error lines.
    util.setGetReconnectInfoFunc(nullptr);
    util.setGetReconnectEnableSignalCallback(std::function<bool()>());
    EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ ERR. _callback is null!", 2u));
    // The answer 1 shows that the first function is still in its slot and that refusing the empty
    // one did not call it.
    EXPECT_EQ(util.getReconnectInfo(RECINFO_ACTION), 1u);
    // This slot had no function before the refused one, so the query still gives its empty result.
    EXPECT_FALSE(util.getReconnectEnableSignal());
}

TEST(QlmUtilReconnectSlots, ReplacingAFunctionDestroysTheOldOne)
{
    QlmUtil util;
    // The token makes the lifetime of the registered function visible: the lambda owns a copy, and
    // the weak pointer expires when the last copy is destroyed.
    auto token = std::make_shared<int>(1);
    std::weak_ptr<int> watch = token;
    util.setGetReconnectStartSignalCallback([token] { return *token == 1; });
    // Drops the test's own reference. From here on just the registered function can keep the token
    // alive, so expired() speaks about the slot alone.
    token.reset();
    EXPECT_FALSE(watch.expired());
    util.setGetReconnectStartSignalCallback([] { return false; });
    // The old function, with what it captured, must be gone by the time the setter returns. A copy
    // kept elsewhere would hold the token and fail this check.
    EXPECT_TRUE(watch.expired());
}

TEST(QlmUtilReconnectSlots, EnableSignalQueryCatchesAnExceptionAndReleasesItsLock)
{
    QlmUtil util;
    // The explicit return type is needed because a body that just throws would be deduced as void,
    // and such a lambda does not convert to a function returning bool.
    util.setGetReconnectEnableSignalCallback([]() -> bool { throw std::runtime_error("boom"); });
    plumex::LogCapture capture;
    // The exception must not reach the caller. It becomes the same false as an empty slot, and the
    // log line with the what() text tells the two apart.
    EXPECT_FALSE(util.getReconnectEnableSignal());
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. Exception occurred! ex.what():boom"));
    // The mutex was released: the setter and the next query go through.
    util.setGetReconnectEnableSignalCallback([] { return true; });
    EXPECT_TRUE(util.getReconnectEnableSignal());
}

TEST(QlmUtilReconnectSlots, RequestCleanGetsThePlaceholderValues)
{
    QlmUtil util;
    int calls = 0;
    // The arguments are references to placeholders rather than to a pending request: both enums
    // arrive as their MAX values, and the function is the one to fill them in.
    util.setRequestCleanOnReconnectTimeoutCallback(
        [&](RECONNECTOR_REQUEST_e& request, std::string& deviceId, TECHNOLOGY_e& technology) {
            ++calls;
            EXPECT_EQ(request, REC_REQ_MAX);
            EXPECT_EQ(deviceId, "");
            EXPECT_EQ(technology, TECH_MAX);
            // Overwrites the placeholders on purpose. The expectations above run again in the
            // second call and would fail if these values had been kept between calls.
            request = REC_REQ_START;
            deviceId = "5";
            technology = TECH_CARPLAY_WIRED;
            return true;
        });
    util.cleanRequestOnReconnectTimeout();
    util.cleanRequestOnReconnectTimeout();
    EXPECT_EQ(calls, 2);
}

// ---- Stop condition ----

struct StopCase {
    // When false, the enable query has no function to ask, and the enable field of the row has no
    // effect.
    bool enableSlotFilled;
    bool enable;
    // Passed to the stop check as its argument. It decides whether the start signal matters at
    // all.
    bool checkSuspended;
    bool start;
    // The expected answer, which over the rows below is: not enabled, or suspension checked while
    // the start signal is false.
    bool stop;
    // Whether the start signal may be queried. It is expected just where reconnection is enabled
    // and suspension is checked.
    bool startAsked;
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << "slot" << c.enableSlotFilled << "_enable" << c.enable << "_check" << c.checkSuspended
        << "_start" << c.start;
}

class StopCondition : public ::testing::TestWithParam<StopCase> {};

// Its cases need a process of their own: every item of QlmUtil is static (switches, modes, the
// logic status, waiters, prepared flags), with no reset, and each case starts from the values a
// new process has.
ZORV_ISOLATED_CASES("QlmUtil/StopCondition.*");

TEST_P(StopCondition, FollowsTheEnableAndStartSignals)
{
    QlmUtil util;
    const StopCase c = GetParam();
    if (c.enableSlotFilled) {
        util.setGetReconnectEnableSignalCallback([c] { return c.enable; });
    }
    // The start slot is filled in every row, so a count of zero means that the query was skipped
    // and not that it went unanswered.
    int startAsked = 0;
    util.setGetReconnectStartSignalCallback([&] {
        ++startAsked;
        return c.start;
    });
    EXPECT_EQ(util.checkReconnectStopConditionBase(c.checkSuspended), c.stop);
    // Compares with greater than zero, so the test fixes whether the start signal is asked but not
    // how often.
    EXPECT_EQ(startAsked > 0, c.startAsked);
}

// With enable false the answer is true without asking for the start signal. With enable true and
// no suspension check it is false, again without asking. With both true the start signal decides:
// start true gives no stop, start false gives stop.
INSTANTIATE_TEST_SUITE_P(QlmUtil, StopCondition,
    ::testing::Values(StopCase{true, false, false, true, true, false},
                      StopCase{true, false, true, true, true, false},
                      StopCase{true, true, false, false, false, false},
                      StopCase{true, true, true, true, false, true},
                      StopCase{true, true, true, false, true, true},
                      // An unanswered enable signal counts as reconnection disabled.
                      StopCase{false, true, false, true, true, false},
                      StopCase{false, true, true, true, true, false}));

// ---- Medium wake-ups ----

TEST(QlmUtilMediumWakeUp, FiresOnceAndEmptiesItsSlot)
{
    // A wake-up is used up by firing. The second call on the same medium finds an empty slot,
    // answers false and leaves the counter at 1.
    QlmUtil util;
    int woken = 0;
    EXPECT_TRUE(util.setWakeUpCallbackOnMediumResponse(M_BT, [&] { ++woken; }));
    plumex::LogCapture capture;
    EXPECT_TRUE(util.wakeUpOnReconnectSuspend(M_BT));
    EXPECT_EQ(woken, 1);
    EXPECT_THAT(capture, zorv::test::Logged("Wake up on medium:0(M_BT)"));
    EXPECT_FALSE(util.wakeUpOnReconnectSuspend(M_BT));
    EXPECT_EQ(woken, 1);
    // This wording, with the medium inside the brackets, belongs to the call for a single medium.
    // Firing M_MAX reports an empty slot as "[medium] was not registered. idx:".
    EXPECT_THAT(capture, zorv::test::Logged("mReconnectorWakeUpCbFuncArr[0(M_BT)] was not registered."));
}

TEST(QlmUtilMediumWakeUp, AllMediaFireInOrderAndAnswerTrueEvenWhenNoneIsRegistered)
{
    QlmUtil util;
    plumex::LogCapture capture;
    // M_MAX is not a medium here but stands for all three. The answer is true whether or not
    // anything was fired, so a caller cannot tell from it that someone was woken.
    EXPECT_TRUE(util.wakeUpOnReconnectSuspend(M_MAX));
    // One line for each of the three media, so the count depends on their slots all being empty at
    // this point.
    EXPECT_THAT(capture, zorv::test::LoggedTimes("mReconnectorWakeUpCbFuncArr[medium] was not registered. idx:", 3u));
    EXPECT_EQ(capture.levelOf("was not registered. idx:"), kTraceDebug);

    std::vector<int> order;
    // Registered in the reverse of the firing order. M_USB is 2 and M_BT is 0, so the expected
    // M_BT, M_USB shows that firing goes by medium number and not by registration.
    util.setWakeUpCallbackOnMediumResponse(M_USB, [&] { order.push_back(M_USB); });
    util.setWakeUpCallbackOnMediumResponse(M_BT, [&] { order.push_back(M_BT); });
    EXPECT_TRUE(util.wakeUpOnReconnectSuspend(M_MAX));
    EXPECT_THAT(order, ElementsAre(M_BT, M_USB));
    EXPECT_TRUE(util.wakeUpOnReconnectSuspend(M_MAX));
    // Both slots were emptied by the previous round, so firing again adds nothing to the list.
    EXPECT_EQ(order.size(), 2u);
}

TEST(QlmUtilMediumWakeUp, UnregisteredMediumAnswersFalse)
{
    QlmUtil util;
    plumex::LogCapture capture;
    EXPECT_FALSE(util.wakeUpOnReconnectSuspend(M_WLAN));
    EXPECT_EQ(capture.levelOf("mReconnectorWakeUpCbFuncArr[1(M_WLAN)] was not registered."),
              kTraceDebug);
    // The value 4 lies above M_MAX, which is 3. It must not be taken for a request to wake all
    // media, which would answer true.
    EXPECT_FALSE(util.wakeUpOnReconnectSuspend(static_cast<VOSK_MEDIUM_e>(4)));
}

TEST(QlmUtilMediumWakeUp, OnlyTheThreeMediaHaveSlots)
{
    QlmUtil util;
    plumex::LogCapture capture;
    bool called = false;
    EXPECT_FALSE(util.setWakeUpCallbackOnMediumResponse(M_MAX, [&] { called = true; }));
    EXPECT_FALSE(
        util.setWakeUpCallbackOnMediumResponse(static_cast<VOSK_MEDIUM_e>(9), [&] { called = true; }));
    util.clearWakeUpCallbackOnMediumResponse(M_MAX);
    // Two refused registrations and one refused clear make the three errors. Firing M_MAX is
    // valid, but registering or clearing it is not, since it has no slot of its own.
    EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ ERR. Unexpected _medium!", 3u));
    // Fires the three real slots to show that neither refused function was stored in one of them.
    // The answer would be true in any case, so it is not checked.
    util.wakeUpOnReconnectSuspend(M_MAX);
    EXPECT_FALSE(called);
}

TEST(QlmUtilMediumWakeUp, EmptyWakeUpEmptiesTheSlotAndAnswersFalse)
{
    QlmUtil util;
    bool called = false;
    util.setWakeUpCallbackOnMediumResponse(M_WLAN, [&] { called = true; });
    plumex::LogCapture capture;
    // The false answer does not mean that nothing changed: the wake-up registered before is
    // dropped too, as the next firing shows.
    EXPECT_FALSE(util.setWakeUpCallbackOnMediumResponse(M_WLAN, nullptr));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. callback register failed!"));
    EXPECT_FALSE(util.wakeUpOnReconnectSuspend(M_WLAN));
    EXPECT_FALSE(called);
}

TEST(QlmUtilMediumWakeUp, DroppedWakeUpIsNeverCalled)
{
    QlmUtil util;
    bool first = false;
    bool second = false;
    util.setWakeUpCallbackOnMediumResponse(M_BT, [&] { first = true; });
    // Registering again replaces the earlier wake-up and does not queue behind it, so one firing
    // runs the second function alone.
    util.setWakeUpCallbackOnMediumResponse(M_BT, [&] { second = true; });
    EXPECT_TRUE(util.wakeUpOnReconnectSuspend(M_BT));
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);

    // The first half has set this flag, so it is reset before the check that a cleared wake-up
    // does not run.
    second = false;
    util.setWakeUpCallbackOnMediumResponse(M_BT, [&] { second = true; });
    util.clearWakeUpCallbackOnMediumResponse(M_BT);
    EXPECT_FALSE(util.wakeUpOnReconnectSuspend(M_BT));
    EXPECT_FALSE(second);
}

// ---- Record line ----

TEST(QlmUtilReconnectInfoLine, ShowsEveryFieldInOrder)
{
    QlmUtil util;
    // Only the action is given, so the other fields show what the constructor leaves in them, such
    // as 4 for mType and 30 for the technologies.
    const QlmReconnectInfo record(RECACT_START_ONE);
    plumex::LogCapture capture;
    util.logReconnectInfo(record);
    // The technology names are taken from getTechnologyName, so a changed name does not break this
    // test, while a changed number or field order does. The last field is the address of the
    // record in decimal, so the logger has to work on the caller's object: a copy would print
    // another address.
    const std::string expected =
        "[UTIL][logReconnectInfo] mAction:7(RECACT_START_ONE), mType:4(RECTYPE_MAX), mItCount:0, "
        "mLastPosition:0, mPresetDeviceId:, mPresetTechnology:30" +
        std::string(getTechnologyName(TECH_MAX)) + ", mDeviceId:, mTechnology:30" +
        getTechnologyName(TECH_MAX) + ", mTechnologyMinor:30" + getTechnologyName(TECH_MAX) +
        ", mFromBtTurnOn:0, mForcedFinish:0, mMeetStopCondition:0, mResult:0, mSuspended:0, "
        "mAllowCarplayOnMaxSlot:0, mBasePointer:" +
        std::to_string(reinterpret_cast<uintptr_t>(&record));
    EXPECT_THAT(capture.texts(), ::testing::Contains(expected));
}

// ---- Pre-conditions with every projection technology enabled ----

class QlmUtilPreConditions : public ::testing::Test {
protected:
    // Both functions are registered before a test body runs, so no report is missed. Core and
    // application clients share one list, while the USB scan has its own because its function
    // takes no client type.
    void SetUp() override
    {
        util.setReconnectPreConditionOnCoreCallback(
            [this](CLIENT_TYPE_e client, bool ready) { coreCalls.emplace_back(client, ready); });
        util.setReconnectPreConditionOnUSBCallback([this](bool ready) { usbCalls.push_back(ready); });
    }

    QlmUtil util;
    std::vector<std::pair<CLIENT_TYPE_e, bool>> coreCalls;
    std::vector<bool> usbCalls;
};

// Its cases need a process of their own: every item of QlmUtil is static (switches, modes, the
// logic status, waiters, prepared flags), with no reset, and each case starts from the values a
// new process has.
ZORV_ISOLATED_CASES("QlmUtilPreConditions.*");

TEST_F(QlmUtilPreConditions, CoreLatchWaitsForEveryEnabledTechnologyAndTheUsbScan)
{
    plumex::LogCapture capture;
    // Five of the six required reports, in mixed order. CarLife is held back so that its report
    // alone closes the latch.
    for (PREPARED_ITEM_t item : {PREPAREDITEM_USB, PREPAREDITEM_HICAR, PREPAREDITEM_CARPLAY,
                                 PREPAREDITEM_ANDROIDAUTO, PREPAREDITEM_MIRRORLINK}) {
        util.setReconnectPreConditionComponent(item);
    }
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("All core clients are registered.")));
    EXPECT_THAT(capture, zorv::test::Logged("mPreparedOnAA:1, mPreparedOnCP:1,mPreparedOnML:1, mPreparedOnUSB:1, mPreparedOnCL:0"));
    util.setReconnectPreConditionComponent(PREPAREDITEM_CARLIFE);
    EXPECT_THAT(capture, zorv::test::LoggedTimes("All core clients are registered.", 1u));
    EXPECT_THAT(capture, zorv::test::Logged("mPreparedOnHC is true."));
    // The list follows the order of the reports. Six items give five entries, because the USB scan
    // goes to the other function.
    EXPECT_THAT(coreCalls, ElementsAre(Pair(CLIENT_CORE_HICAR, true), Pair(CLIENT_CORE_CARPLAY, true),
                                       Pair(CLIENT_CORE_ANDROIDAUTO, true),
                                       Pair(CLIENT_CORE_MIRRORLINK, true),
                                       Pair(CLIENT_CORE_CARLIFE, true)));
    EXPECT_THAT(usbCalls, ElementsAre(true));

    // After the latch the rule is left alone, but the reconnect manager is still told, so
    // that a wait for this client or the scan ends.
    util.setReconnectPreConditionComponent(PREPAREDITEM_CARPLAY);
    util.setReconnectPreConditionComponent(PREPAREDITEM_USB);
    // One line for each of the two late reports, CarPlay and USB.
    EXPECT_THAT(capture, zorv::test::LoggedTimes("Already set pre-condition for reconnect. Return~", 2u));
    // Five calls before the latch plus the late CarPlay report. The USB report adds to the other
    // list instead.
    ASSERT_EQ(coreCalls.size(), 6u);
    EXPECT_THAT(coreCalls.back(), Pair(CLIENT_CORE_CARPLAY, true));
    EXPECT_THAT(usbCalls, ElementsAre(true, true));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("All core clients are registered.", 1u));
}

// Repeated reports are not filtered out, so the registered function has to cope with hearing about
// the same client twice.
TEST_F(QlmUtilPreConditions, SameReportTwiceBeforeTheLatchTellsTheReconnectManagerTwice)
{
    util.setReconnectPreConditionComponent(PREPAREDITEM_ANDROIDAUTO);
    util.setReconnectPreConditionComponent(PREPAREDITEM_ANDROIDAUTO);
    EXPECT_THAT(coreCalls, ElementsAre(Pair(CLIENT_CORE_ANDROIDAUTO, true),
                                       Pair(CLIENT_CORE_ANDROIDAUTO, true)));
    EXPECT_TRUE(util.isAndroidAutoClientReady(CLIENT_CATEGORY_CORE));
    // CLIENT_CATEGORY_BOTH needs the core and the application flag. So far just the core client
    // has reported, and the application report below makes it true.
    EXPECT_FALSE(util.isAndroidAutoClientReady(CLIENT_CATEGORY_BOTH));
    util.setReconnectPreConditionComponentOnApp(PREPAREDITEM_APP_ANDROIDAUTO);
    EXPECT_TRUE(util.isAndroidAutoClientReady(CLIENT_CATEGORY_BOTH));
    EXPECT_TRUE(util.isAndroidAutoClientReady(CLIENT_CATEGORY_APP));
    EXPECT_FALSE(util.isCarplayClientReady(CLIENT_CATEGORY_APP));
}

// Each operation accepts its own items and no others. The last value, 12, is one above
// PREPAREDITEM_USB. A refused item must neither reach a callback nor set a flag, which the checks
// after the log line cover.
TEST_F(QlmUtilPreConditions, ItemsOfTheOtherOperationAreUnexpected)
{
    plumex::LogCapture capture;
    util.setReconnectPreConditionComponentOnApp(PREPAREDITEM_USB);
    util.setReconnectPreConditionComponentOnApp(PREPAREDITEM_CARPLAY);
    util.setReconnectPreConditionComponent(PREPAREDITEM_APP_CARPLAY);
    util.setReconnectPreConditionComponent(static_cast<PREPARED_ITEM_t>(12));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ ERR. Unexpected item!", 4u));
    EXPECT_TRUE(coreCalls.empty());
    EXPECT_TRUE(usbCalls.empty());
    EXPECT_FALSE(util.getReliabilityOnUSB());
    EXPECT_FALSE(util.isCarplayClientReady(CLIENT_CATEGORY_APP));
    EXPECT_FALSE(util.isCarplayClientReady(CLIENT_CATEGORY_CORE));
}

// Pairs an application item with the client type that the reconnect manager must receive for it.
struct AppItemCase {
    PREPARED_ITEM_t item;
    CLIENT_TYPE_e client;
};

void PrintTo(const AppItemCase& c, std::ostream* os)
{
    *os << "item" << c.item;
}

class AppPreCondition : public ::testing::TestWithParam<AppItemCase> {};

// Its cases need a process of their own: every item of QlmUtil is static (switches, modes, the
// logic status, waiters, prepared flags), with no reset, and each case starts from the values a
// new process has.
ZORV_ISOLATED_CASES("QlmUtil/AppPreCondition.*");

// Application reports have no slot of their own. They use the core one, so the client type is what
// tells the receiver an application client from a core client.
TEST_P(AppPreCondition, PassesTheApplicationClientTypeThroughTheCoreSlot)
{
    QlmUtil util;
    std::vector<std::pair<CLIENT_TYPE_e, bool>> calls;
    util.setReconnectPreConditionOnCoreCallback(
        [&](CLIENT_TYPE_e client, bool ready) { calls.emplace_back(client, ready); });
    util.setReconnectPreConditionComponentOnApp(GetParam().item);
    // ElementsAre also fixes the length, so the report must lead to exactly one call, with ready
    // set to true.
    EXPECT_THAT(calls, ElementsAre(Pair(GetParam().client, true)));
}

INSTANTIATE_TEST_SUITE_P(QlmUtil, AppPreCondition,
    ::testing::Values(AppItemCase{PREPAREDITEM_APP_ANDROIDAUTO, CLIENT_APP_ANDROIDAUTO},
                      AppItemCase{PREPAREDITEM_APP_CARPLAY, CLIENT_APP_CARPLAY},
                      AppItemCase{PREPAREDITEM_APP_MIRRORLINK, CLIENT_APP_MIRRORLINK},
                      AppItemCase{PREPAREDITEM_APP_CARLIFE, CLIENT_APP_CARLIFE},
                      AppItemCase{PREPAREDITEM_APP_HICAR, CLIENT_APP_HICAR},
                      AppItemCase{PREPAREDITEM_APP_IPOD, CLIENT_APP_IPOD}));

// Its cases need a process of their own: every item of QlmUtil is static (switches, modes, the
// logic status, waiters, prepared flags), with no reset, and each case starts from the values a
// new process has.
ZORV_ISOLATED_CASES("QlmUtilPreConditionsWithoutSlots.*");

// A missing callback is logged as an error but does not end the report: the flag is stored and the
// latch rule is still evaluated.
TEST(QlmUtilPreConditionsWithoutSlots, FlagIsSetAndTheRuleEvaluatedWhenTheSlotIsEmpty)
{
    QlmUtil util;
    plumex::LogCapture capture;
    util.setReconnectPreConditionComponent(PREPAREDITEM_USB);
    util.setReconnectPreConditionComponent(PREPAREDITEM_MIRRORLINK);
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. Callback Not registered! type: 11"));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. Callback Not registered! type: 2"));
    EXPECT_TRUE(util.getReliabilityOnUSB());
    EXPECT_TRUE(util.isMirrorLinkClientReady(CLIENT_CATEGORY_CORE));
    // Two reports were made, and each evaluated the rule and found CarLife and HiCar still
    // missing. A report that stopped at the missing callback would lower these counts.
    EXPECT_THAT(capture, zorv::test::LoggedTimes("mPreparedOnCL) is false yet!", 2u));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("mPreparedOnHC is false yet!", 2u));
}

// ---- Serialisation across threads ----

// Keeps a callback inside its call until the test lets it go, and records in which order the
// held call and a competing call finished.
class HeldCall {
public:
    // Announces that the call has begun, waits for release() and then records the name, so the
    // list shows when calls finish and not when they start. The ten-second limit lets a call end
    // by itself if nobody releases it. Once released, the object stays released, so it can hold
    // back one call.
    void holdHere(const char* name)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mEntered = true;
        mCond.notify_all();
        // The wait gives up the mutex, which is what lets record() and release() in meanwhile. The
        // predicate covers spurious wake-ups and a release that came before the wait.
        mCond.wait_for(lock, std::chrono::seconds(10), [this] { return mReleased; });
        mOrder.push_back(name);
    }

    // Has to succeed before a competing thread is started, or the competitor might run before
    // there is a call to compete with. Answers false if no call arrives within five seconds.
    bool waitUntilEntered()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mCond.wait_for(lock, std::chrono::seconds(5), [this] { return mEntered; });
    }

    void record(const char* name)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOrder.push_back(name);
    }

    void release()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mReleased = true;
        mCond.notify_all();
    }

    // Gives a competitor that does not wait for the held call the chance to finish first.
    void releaseLater()
    {
        // Sleeps without holding the mutex, so a competitor that is not blocked can call record()
        // in this time and appear first in the list.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        release();
    }

    std::vector<std::string> order()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Returns a copy made under the lock, so the caller can compare it without racing a thread
        // that is still recording.
        return mOrder;
    }

private:
    // Guards both flags and the list. The condition variable serves both directions, entry and
    // release, which is why notify_all is used.
    std::mutex mMutex;
    std::condition_variable mCond;
    bool mEntered = false;
    bool mReleased = false;
    std::vector<std::string> mOrder;
};

// Its cases need a process of their own: every item of QlmUtil is static (switches, modes, the
// logic status, waiters, prepared flags), with no reset, and each case starts from the values a
// new process has.
ZORV_ISOLATED_CASES("QlmUtilReconnectThreads.*");

// The enable query runs its function with the mutex held, so a setter has to wait until the query
// is over.
TEST(QlmUtilReconnectThreads, EnableSignalSlotIsNotReplacedWhileAQueryRunsThroughIt)
{
    QlmUtil util;
    HeldCall held;
    util.setGetReconnectEnableSignalCallback([&held] {
        held.holdHere("query");
        return true;
    });
    std::thread query([&util] { EXPECT_TRUE(util.getReconnectEnableSignal()); });
    ASSERT_TRUE(held.waitUntilEntered());
    std::thread setter([&util, &held] {
        util.setGetReconnectEnableSignalCallback([] { return false; });
        held.record("setter");
    });
    held.releaseLater();
    query.join();
    setter.join();
    // "query" is recorded inside the function, before the query can give up its mutex. A setter
    // that really waits can therefore only come second.
    EXPECT_THAT(held.order(), ElementsAre("query", "setter"));
    EXPECT_FALSE(util.getReconnectEnableSignal());
}

// The other slots are called on a copy: a setter does not wait for a call running through the
// slot, and that call finishes on the function (and the captured state) it started with.
TEST(QlmUtilReconnectThreads, SlotReplacedWhileACallRunsThroughItLeavesThatCallItsFunction)
{
    QlmUtil util;
    HeldCall held;
    // Captured state on the heap, read after the hold: a destroyed function is caught.
    const std::vector<unsigned int> firstState(4, 64u);
    // The vector is captured by value, so it lives inside the registered function. Reading it
    // after the hold depends on the running call still having its own copy.
    util.setGetReconnectInfoFunc([&held, firstState](RECONNECT_INFO_e) {
        held.holdHere("query");
        return firstState.back();
    });
    unsigned int answer = 0;
    std::thread query([&util, &answer] { answer = util.getReconnectInfo(RECINFO_ITER_COUNT); });
    ASSERT_TRUE(held.waitUntilEntered());
    std::thread setter([&util] { util.setGetReconnectInfoFunc([](RECONNECT_INFO_e) { return 7u; }); });
    // Joins while the query is still held. If the setter waited for the running call, this would
    // last until the ten-second hold ran out, and "query" would be recorded first.
    setter.join();
    held.record("setter");
    held.release();
    query.join();
    EXPECT_THAT(held.order(), ElementsAre("setter", "query"));
    // The plain variable may be read here because join() orders the write in the other thread
    // before it. The value 64 comes from the function the call started with, and the next query
    // gives 7 from the new one.
    EXPECT_EQ(answer, 64u);
    EXPECT_EQ(util.getReconnectInfo(RECINFO_ITER_COUNT), 7u);
}

// Firing keeps the wake-up slots locked while a function runs, so a registration from another
// thread has to wait for the whole round.
TEST(QlmUtilReconnectThreads, WakeUpsAreNotTouchedWhileOneRuns)
{
    QlmUtil util;
    HeldCall held;
    ASSERT_TRUE(util.setWakeUpCallbackOnMediumResponse(M_BT, [&held] { held.holdHere("wake-up"); }));
    // M_MAX reaches M_BT first, as medium 0, and is held there with M_WLAN still to come. A
    // registration let in now would be fired in this same round and set secondCalled too early.
    std::thread suspend([&util] { EXPECT_TRUE(util.wakeUpOnReconnectSuspend(M_MAX)); });
    ASSERT_TRUE(held.waitUntilEntered());
    bool secondCalled = false;
    std::thread controller([&util, &held, &secondCalled] {
        util.setWakeUpCallbackOnMediumResponse(M_WLAN, [&secondCalled] { secondCalled = true; });
        held.record("register");
    });
    held.releaseLater();
    suspend.join();
    controller.join();
    EXPECT_THAT(held.order(), ElementsAre("wake-up", "register"));
    // Registered after the suspend had run: still waiting to be fired.
    EXPECT_FALSE(secondCalled);
    EXPECT_TRUE(util.wakeUpOnReconnectSuspend(M_WLAN));
    EXPECT_TRUE(secondCalled);
}

// The communicator thread reports client registrations while the policy-manager thread reports
// the USB scan: each report runs whole, one after the other, and the latch closes once.
TEST(QlmUtilReconnectThreads, PreConditionReportsOfBothOperationsRunOneAtATime)
{
    QlmUtil util;
    // Number of callbacks running at the moment. It should not go above one, and overlaps counts
    // the times a callback found another one already inside.
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    // Plain integers although two threads change them: they rely on the serialisation under test,
    // so lost updates could also show in the totals at the end.
    int coreCalls = 0;
    int usbCalls = 0;
    auto enter = [&] {
        // fetch_add returns the value before the addition, so anything but 0 means that another
        // callback has not left yet. The yield after it gives the other thread a better chance to
        // get in if nothing keeps it out.
        if (inside.fetch_add(1) != 0) {
            overlaps.fetch_add(1);
        }
        std::this_thread::yield();
    };
    util.setReconnectPreConditionOnCoreCallback([&](CLIENT_TYPE_e, bool) {
        enter();
        ++coreCalls;
        inside.fetch_sub(1);
    });
    util.setReconnectPreConditionOnUSBCallback([&](bool) {
        enter();
        ++usbCalls;
        inside.fetch_sub(1);
    });

    constexpr int kRounds = 100;
    // Every technology is enabled here, so without the HiCar core client the core latch stays
    // open, and without the CarLife and HiCar application clients the application latch too.
    std::thread communicator([&util] {
        for (int round = 0; round < kRounds; ++round) {
            for (PREPARED_ITEM_t item : {PREPAREDITEM_ANDROIDAUTO, PREPAREDITEM_CARPLAY,
                                         PREPAREDITEM_MIRRORLINK, PREPAREDITEM_CARLIFE}) {
                util.setReconnectPreConditionComponent(item);
            }
        }
    });
    // Mixes the two operations in this thread, so that core, USB and application reports compete
    // for the same serialisation.
    std::thread policyManager([&util] {
        for (int round = 0; round < kRounds; ++round) {
            util.setReconnectPreConditionComponent(PREPAREDITEM_USB);
            util.setReconnectPreConditionComponentOnApp(PREPAREDITEM_APP_CARPLAY);
        }
    });
    communicator.join();
    policyManager.join();

    // Opened after both threads have ended, so the count below covers just the last report, the
    // one that completes the core set.
    plumex::LogCapture capture;
    util.setReconnectPreConditionComponent(PREPAREDITEM_HICAR);
    EXPECT_THAT(capture, zorv::test::LoggedTimes("All core clients are registered.", 1u));
    EXPECT_EQ(overlaps.load(), 0);
    // The application CarPlay report goes through the core function too, so each round gives 4 + 1
    // = 5 calls. With 100 rounds and the final HiCar report that makes 501.
    EXPECT_EQ(coreCalls, kRounds * 5 + 1);
    EXPECT_EQ(usbCalls, kRounds);
}

} // namespace
