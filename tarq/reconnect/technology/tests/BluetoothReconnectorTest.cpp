// The Bluetooth reconnector's orders: wireless CarPlay first, HFP first, A2DP first, requests
// from Bluetooth, the dedicated technology, the idle pause after a refusal, and the link loss.
#include "testsupport/LogMatchers.h"
#include "tarq/reconnect/technology/tests/ReconnectorFixture.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/handlers/reconnect/ReconnectorWakeUps.h"
#include "tarq/reconnect/technology/QlmReconnectorBluetooth.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/WaitFor.h"

namespace reconnecttest {
namespace {

using ::testing::ElementsAreArray;


// Runs the Bluetooth reconnector against a scripted policy side and compares the requests that
// arrive there, the result and the log. The answer makers each build one scripted reply, whose
// effect may change the session state of the device as a real connect would. The kOrders table
// drives execute() through the parameterised suite; the later tests cover link loss, a missing
// device or radio, an HFP that is already up, a halt and a shortened pause. Answers have to be
// scripted before the attempt starts, in the order in which the requests are expected.
PolicyStandIn::Answer okAnswer(TECHNOLOGY_e _technology)
{
    PolicyStandIn::Answer answer;
    answer.result = VOSKRES_SUCCESS;
    answer.effect = [_technology](const ConnectRequest& _request) {
        setSessionState_l(_request.deviceId, _technology, S | C);
    };
    return answer;
}

// The connect is carried out, and the phone ends its link right after it (its user: the
// application's list tells the technology disconnected before the reconnector goes on).
PolicyStandIn::Answer endedRightAfter(TECHNOLOGY_e _technology)
{
    PolicyStandIn::Answer answer;
    answer.result = VOSKRES_SUCCESS;
    answer.effect = [_technology](const ConnectRequest& _request) {
        setSessionState_l(_request.deviceId, _technology, S | LC);
    };
    return answer;
}

// A failure that is really answered, with no effect set, so the session state stays as it was. For
// HFP, A2DP and iAP2 in the ordinary passes the rows expect the idle pause after it; after a
// refused wireless CarPlay they expect none.
PolicyStandIn::Answer refused()
{
    PolicyStandIn::Answer answer;
    answer.result = VOSKRES_FAIL;
    return answer;
}

// No answer at all, so the request runs into its timeout. The difference from refused() matters:
// the HFP row with this answer expects the order to end without the idle pause.
PolicyStandIn::Answer silent()
{
    PolicyStandIn::Answer answer;
    answer.answered = false;
    return answer;
}

// One row is one execute() call with its surroundings and its expected outcome. The rows are
// filled in by position, and four bools stand side by side from reqFromBT to carPlayPermitted, so
// two swapped values still compile.
struct Order {
    const char* name;
    std::vector<DEVICE> devices; // the device under reconnection is "21"
    // Also decides which technology must be recorded afterwards: the row's own when true, TECH_BT
    // otherwise.
    bool dedicated;
    // TECH_MAX in the ordinary passes and TECH_BT in the requests from Bluetooth; a dedicated row
    // names the one technology to connect.
    TECHNOLOGY_e technology;
    // The pass number, 1 or 2, in the ordinary passes; 0 in the rows for requests from Bluetooth
    // and for a dedicated technology.
    int iterCount;
    bool reqFromBT;
    bool exitOnAnyFail;
    bool clientReliable;
    bool carPlayPermitted;
    // One answer for each entry of requested, in the same order. A row that expects no request has
    // both lists empty.
    std::vector<PolicyStandIn::Answer> answers;
    std::vector<TECHNOLOGY_e> requested;
    // Not the same as "all connected": a row whose HFP succeeds and whose A2DP is then refused
    // still expects true, while a refused HFP at the start of the order gives false.
    bool result;
    // Whether the pause must have run to its end. False demands that the expiry line is absent
    // from the log.
    bool idlePause;
    const char* line; // a line the attempt writes; empty for none
};

// A known list holding just the phone "21", the id that the tests pass to the reconnector.
std::vector<DEVICE> bluetoothPhone(std::initializer_list<std::pair<TECHNOLOGY_e, uint8_t>> _states)
{
    return {knownDevice("21", _states)};
}

// The phones below are copied into kOrders, so they must stay defined above it: within one source
// file such objects are initialised in the order of their definitions.
const std::vector<DEVICE> kCarPlayWirelessPhone =
    bluetoothPhone({{TECH_CARPLAY_WIRELESS, S | LC}, {TECH_HFP, S | LC}, {TECH_A2DP_AVRCP, S | LC}});
// HFP and A2DP carry the same state, and the expected order is HFP, iAP2, A2DP.
const std::vector<DEVICE> kHfpFirstPhone =
    bluetoothPhone({{TECH_HFP, S | LC}, {TECH_A2DP_AVRCP, S | LC}, {TECH_IAP2_WIRELESS, S}});
// Differs from kHfpFirstPhone in the HFP state alone, which is enough to drop HFP from the
// expected requests: A2DP, then iAP2.
const std::vector<DEVICE> kA2dpFirstPhone = bluetoothPhone({{TECH_HFP, S}, {TECH_A2DP_AVRCP, S | LC}, {TECH_IAP2_WIRELESS, S}});
// All three technologies have the same plain state. Used for requests from Bluetooth, where the
// expected order is HFP, A2DP, iAP2.
const std::vector<DEVICE> kUnusedPhone = bluetoothPhone({{TECH_HFP, S}, {TECH_A2DP_AVRCP, S}, {TECH_IAP2_WIRELESS, S}});

// Several rows are pairs that differ in one input. With HFP at S | C and A2DP at S, pass 2
// requests A2DP and returns true, while pass 1 requests nothing and returns false. In the capacity
// row phone "22" holds HFP and phone "23" wired CarPlay, so HFP is passed over for "21" and A2DP
// is the single request. When adding a row, keep its name unique, since it becomes part of the
// test's name.
const Order kOrders[] = {
    {"WirelessCarPlayFirstWhenLastConnected", kCarPlayWirelessPhone, false, TECH_MAX, 1, false, false, true, true,
     {okAnswer(TECH_CARPLAY_WIRELESS)}, {TECH_CARPLAY_WIRELESS}, true, false, ", _needToCheckSkipPontiloOn1stRound:1"},
    {"WirelessCarPlaySkippedWithoutPermission", kCarPlayWirelessPhone, false, TECH_MAX, 1, false, false, true, false,
     {okAnswer(TECH_HFP), okAnswer(TECH_A2DP_AVRCP)}, {TECH_HFP, TECH_A2DP_AVRCP}, true, false,
     "Skip trying CP.WL! continue reconnection for BT technology"},
    {"WirelessCarPlaySkippedForAnUnreadyClient", kCarPlayWirelessPhone, false, TECH_MAX, 1, false, false, false, true,
     {okAnswer(TECH_HFP), okAnswer(TECH_A2DP_AVRCP)}, {TECH_HFP, TECH_A2DP_AVRCP}, true, false,
     "checkReliabilityOnClient_l() is false! continue reconnection for BT technology"},
    {"WirelessCarPlayFailureFallsBackToBluetooth", kCarPlayWirelessPhone, false, TECH_MAX, 1, false, false, true, true,
     {refused(), okAnswer(TECH_HFP), okAnswer(TECH_A2DP_AVRCP)}, {TECH_CARPLAY_WIRELESS, TECH_HFP, TECH_A2DP_AVRCP}, true, false,
     "Fail to connect Carplay Wireless. continue reconnection for BT technology"},
    {"HfpFirstThenIap2ThenA2dpWhoseRefusalPauses", kHfpFirstPhone, false, TECH_MAX, 1, false, false, true, true,
     {okAnswer(TECH_HFP), okAnswer(TECH_IAP2_WIRELESS), refused()}, {TECH_HFP, TECH_IAP2_WIRELESS, TECH_A2DP_AVRCP}, true, true,
     "connect(a2dp) failed!"},
    {"HfpFirstIgnoresExitOnAnyFail", kHfpFirstPhone, false, TECH_MAX, 1, false, true, true, true,
     {okAnswer(TECH_HFP), okAnswer(TECH_IAP2_WIRELESS), refused()}, {TECH_HFP, TECH_IAP2_WIRELESS, TECH_A2DP_AVRCP}, true, true,
     "connect(a2dp) failed!"},
    {"HfpWhoseLinkThePhoneEndsRightAfterEndsTheOrder", kHfpFirstPhone, false, TECH_MAX, 1, false, false, true, true,
     {endedRightAfter(TECH_HFP)}, {TECH_HFP}, true, false,
     "_connected:0(HFP) went again after its connect: the phone's link ended. No further technology!"},
    {"RefusedHfpPausesAndEndsTheOrder", kHfpFirstPhone, false, TECH_MAX, 1, false, false, true, true, {refused()},
     {TECH_HFP}, false, true, "connect(hfp) failed!"},
    {"HfpTimeOutEndsTheOrderWithoutPause", kHfpFirstPhone, false, TECH_MAX, 1, false, false, true, true, {silent()},
     {TECH_HFP}, false, false, "connect(hfp) failed!"},
    {"A2dpFirstNeverAsksForHfp", kA2dpFirstPhone, false, TECH_MAX, 1, false, false, true, true,
     {okAnswer(TECH_A2DP_AVRCP), okAnswer(TECH_IAP2_WIRELESS)}, {TECH_A2DP_AVRCP, TECH_IAP2_WIRELESS}, true, false, ""},
    {"A2dpWhoseLinkThePhoneEndsRightAfterEndsTheOrder", kA2dpFirstPhone, false, TECH_MAX, 1, false, false, true, true,
     {endedRightAfter(TECH_A2DP_AVRCP)}, {TECH_A2DP_AVRCP}, true, false,
     "_connected:1(A2DP.AVRCP) went again after its connect: the phone's link ended. No further technology!"},
    {"A2dpFirstPausesAfterARefusedIap2", kA2dpFirstPhone, false, TECH_MAX, 1, false, false, true, true,
     {okAnswer(TECH_A2DP_AVRCP), refused()}, {TECH_A2DP_AVRCP, TECH_IAP2_WIRELESS}, true, true, "connect(iap2) failed!"},
    {"SecondPassTriesA2dpBesideAConnectedHfp", bluetoothPhone({{TECH_HFP, S | C}, {TECH_A2DP_AVRCP, S}}), false, TECH_MAX, 2,
     false, false, true, true, {okAnswer(TECH_A2DP_AVRCP)}, {TECH_A2DP_AVRCP}, true, false, "A2DP try condition : OK"},
    {"FirstPassLeavesANeverUsedA2dp", bluetoothPhone({{TECH_HFP, S | C}, {TECH_A2DP_AVRCP, S}}), false, TECH_MAX, 1, false,
     false, true, true, {}, {}, false, false, "extractTechForFirstTry_l() failed! Return!"},
    {"HfpCapacityFullGoesOnWithA2dp",
     {knownDevice("21", {{TECH_HFP, S | LC}, {TECH_A2DP_AVRCP, S | LC}}), knownDevice("22", {{TECH_HFP, S | C}}),
      knownDevice("23", {{TECH_CARPLAY_WIRED, S | C}})},
     false, TECH_MAX, 1, false, false, true, true, {okAnswer(TECH_A2DP_AVRCP)}, {TECH_A2DP_AVRCP}, true, false,
     "HFP Capacity Full! Return!"},
    {"RequestFromBluetoothWalksHfpA2dpIap2", kUnusedPhone, false, TECH_BT, 0, true, false, true, true,
     {okAnswer(TECH_HFP), okAnswer(TECH_A2DP_AVRCP), okAnswer(TECH_IAP2_WIRELESS)}, {TECH_HFP, TECH_A2DP_AVRCP, TECH_IAP2_WIRELESS}, true,
     false, "techList.size():3"},
    {"RequestFromBluetoothStopsAtTheFirstFailure", kUnusedPhone, false, TECH_BT, 0, true, false, true, true,
     {okAnswer(TECH_HFP), refused()}, {TECH_HFP, TECH_A2DP_AVRCP}, true, false, "@@@ ERR. connect() failed! _tech:1(A2DP.AVRCP)"},
    {"RequestFromBluetoothIap2AloneNeedsALink", bluetoothPhone({{TECH_IAP2_WIRELESS, S}}), false, TECH_BT, 0, true, false, true,
     true, {}, {}, false, false, "techList.size():1"},
    {"RequestFromBluetoothIap2BesideAConnectedHfp", bluetoothPhone({{TECH_HFP, S | C}, {TECH_IAP2_WIRELESS, S}}), false, TECH_BT,
     0, true, false, true, true, {okAnswer(TECH_IAP2_WIRELESS)}, {TECH_IAP2_WIRELESS}, true, false, ""},
    {"RequestFromBluetoothWithNothingToTry", bluetoothPhone({{TECH_HFP, S | C}}), false, TECH_BT, 0, true, false, true, true, {},
     {}, false, false, "@@@ WARN. techList is empty!"},
    {"DedicatedTechnologyAlone", kHfpFirstPhone, true, TECH_A2DP_AVRCP, 0, false, true, true, true,
     {okAnswer(TECH_A2DP_AVRCP)}, {TECH_A2DP_AVRCP}, true, false, ""},
};

// GoogleTest finds this function by the argument's namespace and prints the row's name in its
// messages; without it the struct would appear as raw bytes.
void PrintTo(const Order& _order, std::ostream* _os)
{
    *_os << _order.name;
}

// WithParamInterface adds just the parameter, because ReconnectorFixture already brings the
// GoogleTest base class.
class BluetoothOrder : public ReconnectorFixture, public ::testing::WithParamInterface<Order> {};

// Its cases need a process of their own: the fixture grants permissions in the permission map, a
// singleton of the process with no reset.
ZORV_ISOLATED_CASES("Orders/BluetoothOrder.*");

// Sets up the phone, the radios, the permissions and the answers before the reconnector is made,
// runs one attempt, and then checks result, requests, pause, recorded values and log line against
// the row.
TEST_P(BluetoothOrder, RequestsItsTechnologiesInOrder)
{
    const Order& order = GetParam();
    setKnownDevices(order.devices);
    reportRadios({});
    grantPermissions(true, order.carPlayPermitted);
    for (const PolicyStandIn::Answer& answer : order.answers) {
        mPolicy.script(answer);
        if (!answer.answered) {
            // The unanswered request times out at once.
            ReconnectWaitTime::setOverride([](int) { return 0; });
        }
    }
    QlmUtil util;
    // Preset to a value that no row expects afterwards, so the check of the recorded technology
    // passes only if the attempt wrote it.
    util.setReconnectInfo(RECINFO_TECHNOLOGY, TECH_MAX);
    auto reconnector = make<QlmReconnectorBluetooth>(REC_MSG_ACTION_TO_RECONNECTOR, order.clientReliable);
    // Has to exist before execute() runs, as the checks below look for lines that the attempt
    // writes.
    plumex::LogCapture capture;

    const BluetoothAttempt attempt{order.dedicated, order.iterCount, order.reqFromBT, order.exitOnAnyFail};
    EXPECT_EQ(reconnector->execute("21", order.technology, attempt), order.result);
    // A request that timed out may reach the policy side after the attempt has ended.
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return mPolicy.requests().size(); },
                                              ::testing::Ge(order.requested.size())));
    // The wait above is satisfied by "at least as many" requests, so this comparison is the one
    // that catches a wrong order or a surplus request. With no request expected the wait ends at
    // once.
    EXPECT_THAT(requested(), ElementsAreArray(order.requested));
    // Compared in both directions: a row without a pause fails if the expiry line turns up. The
    // line stands for a pause that ran out, not for one ended by a wake-up.
    EXPECT_EQ(capture.contains("Timer expired for BT idle time. Normal opeation. Return!"), order.idlePause);
    // The id is handed over as the text "21" and recorded as the number 21.
    EXPECT_EQ(util.getReconnectInfo(RECINFO_DEVICE_ID), 21u);
    EXPECT_EQ(util.getReconnectInfo(RECINFO_TECHNOLOGY),
              static_cast<unsigned>(order.dedicated ? order.technology : TECH_BT));
    if (order.line[0] != '\0') {
        EXPECT_THAT(capture, zorv::test::Logged(order.line)) << order.line;
    }
}

// The prefix "Orders" is part of the filter given to ZORV_ISOLATED_CASES above, so the two must
// change together. GoogleTest accepts letters, digits and underscores in the names taken from the
// rows.
INSTANTIATE_TEST_SUITE_P(Orders, BluetoothOrder, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<Order>& _info) { return _info.param.name; });

using BluetoothReconnector = ReconnectorFixture;

// Its cases need a process of their own: the fixture grants permissions in the permission map, a
// singleton of the process with no reset.
ZORV_ISOLATED_CASES("BluetoothReconnector.*");

// Checks that executeLinkLoss() judges by HFP alone. The first phone gets HFP back and counts as
// restored; the second connects A2DP and iAP2 successfully and still gives false; the third has
// its HFP refused.
TEST_F(BluetoothReconnector, LinkLossCountsOnlyWhenHfpEndsConnected)
{
    struct Case {
        std::vector<DEVICE> devices;
        std::vector<PolicyStandIn::Answer> answers;
        std::vector<TECHNOLOGY_e> requested;
        bool result;
    };
    const Case cases[] = {
        {kHfpFirstPhone, {okAnswer(TECH_HFP), okAnswer(TECH_IAP2_WIRELESS), okAnswer(TECH_A2DP_AVRCP)},
         {TECH_HFP, TECH_IAP2_WIRELESS, TECH_A2DP_AVRCP}, true},
        // Only A2DP comes back: the link is not restored.
        {kA2dpFirstPhone, {okAnswer(TECH_A2DP_AVRCP), okAnswer(TECH_IAP2_WIRELESS)}, {TECH_A2DP_AVRCP, TECH_IAP2_WIRELESS}, false},
        {kHfpFirstPhone, {refused()}, {TECH_HFP}, false},
    };
    reportRadios({});
    // The policy side keeps its requests across the cases, so this marks where the current case
    // begins. The first case leaves 3 requests, the second adds 2 and is read from index 3, and
    // the third is read from index 5.
    size_t seen = 0;
    for (const Case& c : cases) {
        // Set anew for each case, because the effects of the earlier answers have changed the
        // session states.
        setKnownDevices(c.devices);
        for (const PolicyStandIn::Answer& answer : c.answers) {
            mPolicy.script(answer);
        }
        auto reconnector = make<QlmReconnectorBluetooth>(REC_MSG_ACTION_TO_RECONNECTOR);
        EXPECT_EQ(reconnector->executeLinkLoss("21"), c.result);
        // Held in one variable because the two iterators below must belong to the same vector.
        const std::vector<TECHNOLOGY_e> all = requested();
        EXPECT_THAT(std::vector<TECHNOLOGY_e>(all.begin() + seen, all.end()), ElementsAreArray(c.requested));
        seen = all.size();
    }
}

// Goes through both entry points twice: first with an id that is not in the known list, then with
// the known phone while Bluetooth is switched off.
TEST_F(BluetoothReconnector, NothingIsAskedWithoutTheDeviceOrTheRadio)
{
    setKnownDevices(kHfpFirstPhone);
    reportRadios({});
    plumex::LogCapture capture;
    auto reconnector = make<QlmReconnectorBluetooth>(REC_MSG_ACTION_TO_RECONNECTOR);
    EXPECT_FALSE(reconnector->execute("99", TECH_MAX, BluetoothAttempt().InPass(1)));
    EXPECT_FALSE(reconnector->executeLinkLoss("99"));
    // Exactly two, one from each entry point. It is checked before the radio half so that later
    // lines cannot add to the count.
    EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ ERR. findDevice() failed!", 2u));

    // Just the Bluetooth switch differs from the radio state reported above, and the phone "21" is
    // known, so these failures come from the radio.
    Radios off;
    off.btSwitch = FM_OFF;
    reportRadios(off);
    EXPECT_FALSE(reconnector->execute("21", TECH_MAX, BluetoothAttempt().InPass(1)));
    EXPECT_FALSE(reconnector->executeLinkLoss("21"));
    EXPECT_THAT(capture, zorv::test::Logged("[RE_B][execute] checkWirelessCondition() failed! Return!"));
    EXPECT_THAT(capture, zorv::test::Logged("[RE_B][executeLinkLoss] @@@ ERR. checkWirelessCondition() failed! Return!"));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. checkSwitchedOnUI() is false! Return"));
    // Covers all four calls, since the policy side has not been cleared in between.
    EXPECT_TRUE(mPolicy.requests().empty());
}

// Sets the reconnect action for this case and then runs the same dedicated HFP call twice. With
// HFP already at S | C it succeeds without a request; with HFP at S it has to ask.
TEST_F(BluetoothReconnector, AnHfpThePhoneBroughtUpAfterItsUserAgreedNeedsNoRequest)
{
    reportRadios({});
    QlmUtil().setReconnectInfo(RECINFO_ACTION, RECACT_START_ONE_HFP_FOR_FRX);
    plumex::LogCapture capture;
    setKnownDevices(bluetoothPhone({{TECH_HFP, S | C}}));
    auto reconnector = make<QlmReconnectorBluetooth>();
    EXPECT_TRUE(reconnector->execute("21", TECH_HFP, BluetoothAttempt().Dedicated().ExitOnAnyOneFail()));
    EXPECT_TRUE(mPolicy.requests().empty());
    EXPECT_THAT(capture, zorv::test::Logged("Incoming HFP established after FRX finished(Agreed)."));

    // Without the phone's own HFP the dedicated request follows.
    setKnownDevices(bluetoothPhone({{TECH_HFP, S}}));
    mPolicy.script(okAnswer(TECH_HFP));
    EXPECT_TRUE(reconnector->execute("21", TECH_HFP, BluetoothAttempt().Dedicated().ExitOnAnyOneFail()));
    // One entry for the whole test, which also confirms that the first call added nothing.
    EXPECT_THAT(requested(), ElementsAreArray({TECH_HFP}));
}

// The phone would normally be asked for HFP, iAP2 and A2DP. The enable signal is withdrawn while
// HFP is being answered, so the order stops after the first request, and the attempt still counts
// as a success because HFP was connected.
TEST_F(BluetoothReconnector, AHaltBetweenTheStepsEndsTheOrderAsSuccess)
{
    setKnownDevices(kHfpFirstPhone);
    reportRadios({});
    PolicyStandIn::Answer hfpThenHalt = okAnswer(TECH_HFP);
    // Replaces the effect that okAnswer() installed, so it has to set the HFP state itself before
    // it withdraws the signal; the successful result is kept.
    hfpThenHalt.effect = [](const ConnectRequest& _request) {
        setSessionState_l(_request.deviceId, TECH_HFP, S | C);
        QlmUtil().setReconnectEnableSignal(false);
    };
    mPolicy.script(hfpThenHalt);
    plumex::LogCapture capture;
    auto reconnector = make<QlmReconnectorBluetooth>(REC_MSG_ACTION_TO_RECONNECTOR);
    EXPECT_TRUE(reconnector->execute("21", TECH_MAX, BluetoothAttempt().InPass(1)));
    EXPECT_THAT(requested(), ElementsAreArray({TECH_HFP}));
    EXPECT_THAT(capture, zorv::test::Logged("[RE_B][haltRequested] halt the Reconnection"));
}

// A refused HFP starts the idle pause, and a second thread wakes it. The override lengthens the
// pause to 600 so that the wake-up, not the expiry, ends it. Attempt and wake-ups run at the same
// time, so the test must not rely on when the first wake-up arrives.
TEST_F(BluetoothReconnector, ASuspendDuringTheIdlePauseEndsItEarly)
{
    setKnownDevices(kHfpFirstPhone);
    reportRadios({});
    // The pause keeps its specified bound; every other wait ends at once.
    ReconnectWaitTime::setOverride(
        [](int _seconds) { return _seconds == QlmReconnector::kIdleTimeWaitSec ? 600 : cutNonConnectWaits(_seconds); });
    mPolicy.script(refused());
    plumex::LogCapture capture;
    auto reconnector = make<QlmReconnectorBluetooth>(REC_MSG_ACTION_TO_RECONNECTOR);
    // Written by the test's thread and read by the suspender, hence atomic.
    std::atomic<bool> done{false};
    // The suspend's wake-up is repeated until the attempt ends: one that comes before the
    // pause is armed is rightly dropped.
    std::thread suspender([&] {
        while (!done) {
            ReconnectorWakeUps::callWakeIdleTime();
            std::this_thread::yield();
        }
    });
    // False because of the refused HFP; the early end of the pause does not turn it into a
    // success.
    EXPECT_FALSE(reconnector->execute("21", TECH_MAX, BluetoothAttempt().InPass(1)));
    // Must come before the join, or the loop would never end. The join itself is required too:
    // destroying a std::thread that is still joinable terminates the process.
    done = true;
    suspender.join();
    // The suspend (a user's request) going first is a state of the reconnection, no fault.
    EXPECT_THAT(capture, zorv::test::Logged("[waitForBtIdleTimeInFail_l] Waked up before expiration of BT idle time. "
                                            "Something happened! Return!"));
    // The levels are part of what is tested: the early wake-up is logged as information and the
    // line that follows from it as debug, neither as a warning or an error.
    EXPECT_EQ(capture.levelOf("Waked up before expiration of BT idle time."), plumex::kTraceInfo);
    EXPECT_THAT(capture, zorv::test::Logged("[pauseAfterFailure_l] waitForBtIdleTimeInFail_l() failed!"));
    EXPECT_EQ(capture.levelOf("waitForBtIdleTimeInFail_l() failed!"), plumex::kTraceDebug);
}

} // namespace
} // namespace reconnecttest
