// The roads of the projection reconnectors: wired first, the wireless fallbacks and their
// conditions, HFP beside the projection session. The policy side answers from a script.
#include "testsupport/LogMatchers.h"
#include "tarq/reconnect/technology/tests/ReconnectorFixture.h"

#include <gmock/gmock.h>

#include <functional>

#include "platform/plumex/LogCapture.h"
#include "tarq/handlers/bluetooth/QlmHandlerBluetooth.h"
#include "tarq/reconnect/QlmReconnectorFactory.h"
#include "tarq/reconnect/technology/QlmReconnectorAndroidAuto.h"
#include "testsupport/IsolatedCases.h"

namespace reconnecttest {
namespace {

using ::testing::ElementsAreArray;

// Set beside S in a state byte: the technology is supported but cannot be used now. With S | TNA
// on the cable, CarPlay falls back to the air; with it on wireless MirrorLink, the attempt ends
// before any request.
constexpr uint8_t TNA = SESSION_STATE_TEMP_NOT_AVAILABLE;
// Decides the HFP step of the MirrorLink and Android CarLife rows: with an address HFP is
// requested after the session, without one it is skipped and the session still counts as a
// success.
constexpr const char* kMac = "00:11:22:33:44:55";

// One scripted answer: its result, and the technology the policy side marks connected.
struct Reply {
    VOSK_RESULT_e result;
    // The default leaves the session states alone, so {VOSKRES_SUCCESS} by itself is a success
    // after which nothing is connected. CarLifeUnknownFailsWhenNoVariantConnected depends on that
    // difference.
    TECHNOLOGY_e marksConnected = TECH_MAX;
};

// For the usual case where the requested technology is the one that ends connected. A row where
// they differ spells out its Reply, as CarLifeUnknownTakesTheVariantThatConnected does.
Reply ok(TECHNOLOGY_e _technology)
{
    return {VOSKRES_SUCCESS, _technology};
}

// The rows of kRoads fill this by position, so a field added or moved here shifts the values of
// the whole table.
struct Road {
    // Becomes the suffix of the test name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    ReconnectorKind kind;
    // Where the attempt starts, not where it must end: the first row asks for wireless CarPlay and
    // gets the cable, because the cable is usable.
    TECHNOLOGY_e asked;
    // Binds the attempt to the asked technology. The two dedicated rows show both directions: an
    // unusable cable gives no fallback to the air, and a usable cable is passed over for the air.
    bool dedicated;
    std::vector<DEVICE> devices; // the device under reconnection is "11"
    Radios radios;
    // Used up in order, one for each entry of requested; a row that expects a refusal before any
    // request leaves both empty.
    std::vector<Reply> replies;
    std::vector<TECHNOLOGY_e> requested;
    // Not a plain copy of the last answer: a failed HFP request leaves a MirrorLink attempt true,
    // and so does the Android Auto answer 2, where the phone waits for its user.
    bool result;
    // Also set by attempts that fail on a condition, so it can name a technology that was never
    // requested. It may differ from asked and requested too: both CarLifeUnknown rows request
    // TECH_BCL_UNKNOWN_WIRELESS and expect TECH_BCL_IOS_WIRELESS here.
    TECHNOLOGY_e recorded; // RECINFO_TECHNOLOGY afterwards; TECH_MAX when nothing was recorded
    // Must not be null, as the test reads its first character to see whether there is a line to
    // look for.
    const char* line;      // a line the attempt writes; empty for none
};

// Starts from the default Radios and changes what the row names, so that a refusal can be traced
// to that one condition.
Radios radiosWith(std::function<void(Radios&)> _change)
{
    Radios radios;
    _change(radios);
    return radios;
}

std::vector<DEVICE> phone(std::initializer_list<std::pair<TECHNOLOGY_e, uint8_t>> _states, const std::string& _mac = "")
{
    return {knownDevice("11", _states, _mac)};
}

// Built during static initialisation, before a fixture exists, so the helpers called here must not
// depend on anything a fixture sets up.
const Road kRoads[] = {
    {"CarPlayOverTheCableWhenItIsUsable", ReconnectorKind::CarPlay, TECH_CARPLAY_WIRELESS, false,
     phone({{TECH_CARPLAY_WIRED, S}, {TECH_CARPLAY_WIRELESS, S}}), {}, {ok(TECH_CARPLAY_WIRED)},
     {TECH_CARPLAY_WIRED}, true, TECH_CARPLAY_WIRED, ""},
    {"CarPlayOverTheAirWithoutTheCable", ReconnectorKind::CarPlay, TECH_CARPLAY_WIRED, false,
     phone({{TECH_CARPLAY_WIRED, S | TNA}, {TECH_CARPLAY_WIRELESS, S}}), {}, {ok(TECH_CARPLAY_WIRELESS)},
     {TECH_CARPLAY_WIRELESS}, true, TECH_CARPLAY_WIRELESS, ""},
    {"CarPlayOverTheAirNeedsTheAccessPoint", ReconnectorKind::CarPlay, TECH_CARPLAY_WIRELESS, false,
     phone({{TECH_CARPLAY_WIRELESS, S}}), radiosWith([](Radios& r) { r.accessPoint = FM_OFF; }), {}, {}, false,
     TECH_CARPLAY_WIRELESS, "[RE_C][execute] @@@ WARN. checkAccessPointActive false! Return!"},
    {"CarPlayOverTheAirNeedsBluetoothSwitchedOn", ReconnectorKind::CarPlay, TECH_CARPLAY_WIRELESS, false,
     phone({{TECH_CARPLAY_WIRELESS, S}}), radiosWith([](Radios& r) { r.btSwitch = FM_OFF; }), {}, {}, false,
     TECH_CARPLAY_WIRELESS, "@@@ WARN. mMediumCtrlBT->checkSwitchedOnUI() is false! Return!"},
    {"CarPlayOverTheAirNeedsBootedWlan", ReconnectorKind::CarPlay, TECH_CARPLAY_WIRELESS, false,
     phone({{TECH_CARPLAY_WIRELESS, S}}), radiosWith([](Radios& r) { r.wlanBoot = FM_OFF; }), {}, {}, false,
     TECH_CARPLAY_WIRELESS, "@@@ ERR. mMediumCtrlWLan->checkFullyBootedUp() failed! Return!"},
    {"HiCarOverTheCable", ReconnectorKind::HiCar, TECH_HICAR_WIRELESS, false,
     phone({{TECH_HICAR_WIRED, S}, {TECH_HICAR_WIRELESS, S}}), {}, {ok(TECH_HICAR_WIRED)}, {TECH_HICAR_WIRED}, true,
     TECH_HICAR_WIRED, ""},
    {"HiCarNeverOverTheAir", ReconnectorKind::HiCar, TECH_HICAR_WIRELESS, false, phone({{TECH_HICAR_WIRELESS, S}}),
     {}, {}, {}, false, TECH_MAX, "[RE_HC][execute] @@@ WARN. Not support Hicar wireless. Return false!"},
    {"MirrorLinkOverTheCableThenHfpOutgoing", ReconnectorKind::MirrorLink, TECH_MIRRORLINK_WIRELESS, false,
     phone({{TECH_MIRRORLINK_WIRED, S}, {TECH_HFP, S}}, kMac), {}, {ok(TECH_MIRRORLINK_WIRED), ok(TECH_HFP)},
     {TECH_MIRRORLINK_WIRED, TECH_HFP}, true, TECH_MIRRORLINK_WIRED, "@@@ WARN. Unexpected _technology!"},
    {"MirrorLinkStandsWhenHfpOutgoingFails", ReconnectorKind::MirrorLink, TECH_MIRRORLINK_WIRED, false,
     phone({{TECH_MIRRORLINK_WIRED, S}, {TECH_HFP, S}}, kMac), {}, {ok(TECH_MIRRORLINK_WIRED), {VOSKRES_FAIL}},
     {TECH_MIRRORLINK_WIRED, TECH_HFP}, true, TECH_MIRRORLINK_WIRED, "@@@ ERR. HFP outgoing failed!"},
    {"MirrorLinkOverTheAirWaitsForTheRegistration", ReconnectorKind::MirrorLink, TECH_MIRRORLINK_WIRELESS, false,
     phone({{TECH_MIRRORLINK_WIRELESS, S | TNA}}, kMac), {}, {}, {}, false, TECH_MIRRORLINK_WIRELESS,
     "@@@ WARN. checkMLWLDeviceRegistred false. MLWL device not registered."},
    {"MirrorLinkOverTheAirWithoutBluetoothAddressSkipsHfp", ReconnectorKind::MirrorLink, TECH_MIRRORLINK_WIRELESS,
     false, phone({{TECH_MIRRORLINK_WIRELESS, S}, {TECH_HFP, S}}), {}, {ok(TECH_MIRRORLINK_WIRELESS)},
     {TECH_MIRRORLINK_WIRELESS}, true, TECH_MIRRORLINK_WIRELESS, "(ML.WL) findMacBTWithDeviceId() failed! return!"},
    {"CarLifeAndroidOverTheCableWithoutBluetoothAddressSkipsHfpQuietly", ReconnectorKind::CarLife,
     TECH_BCL_ANDROID_WIRED, false, phone({{TECH_BCL_ANDROID_WIRED, S}, {TECH_HFP, S}}), {},
     {ok(TECH_BCL_ANDROID_WIRED)}, {TECH_BCL_ANDROID_WIRED}, true, TECH_BCL_ANDROID_WIRED,
     "[RE_P][connectPontiloAndHFP] (CL.A.WD) findMacBTWithDeviceId() failed! return!"},
    {"CarLifeIosNeverAsksForHfp", ReconnectorKind::CarLife, TECH_BCL_IOS_WIRED, false,
     phone({{TECH_BCL_IOS_WIRED, S}, {TECH_HFP, S}}, kMac), {}, {ok(TECH_BCL_IOS_WIRED)}, {TECH_BCL_IOS_WIRED}, true,
     TECH_BCL_IOS_WIRED, "HFP connection is not supported in CarLife.IOS"},
    {"CarLifeUnknownTakesTheVariantThatConnected", ReconnectorKind::CarLife, TECH_BCL_UNKNOWN_WIRELESS, false,
     phone({{TECH_BCL_UNKNOWN_WIRELESS, S}, {TECH_HFP, S}}, kMac), {},
     {{VOSKRES_SUCCESS, TECH_BCL_ANDROID_WIRELESS}, ok(TECH_HFP)}, {TECH_BCL_UNKNOWN_WIRELESS, TECH_HFP}, true,
     TECH_BCL_IOS_WIRELESS, "_technology was changed to 10(CL.A.WL)"},
    {"CarLifeUnknownFailsWhenNoVariantConnected", ReconnectorKind::CarLife, TECH_BCL_UNKNOWN_WIRELESS, false,
     phone({{TECH_BCL_UNKNOWN_WIRELESS, S}, {TECH_HFP, S}}, kMac), {}, {{VOSKRES_SUCCESS}},
     {TECH_BCL_UNKNOWN_WIRELESS}, false, TECH_BCL_IOS_WIRELESS, " was not connected! Return!"},
    {"AndroidAutoOverTheCableGivesThePhoneTimeForHfp", ReconnectorKind::AndroidAuto, TECH_ANDROIDAUTO_WIRELESS, false,
     phone({{TECH_ANDROIDAUTO_WIRED, S}, {TECH_HFP, S}}), {}, {ok(TECH_ANDROIDAUTO_WIRED), ok(TECH_HFP)},
     {TECH_ANDROIDAUTO_WIRED, TECH_HFP}, true, TECH_ANDROIDAUTO_WIRED, "waitHFPConnectAndCheckHFP_l() is false!"},
    {"AndroidAutoPhoneWaitingForItsUser", ReconnectorKind::AndroidAuto, TECH_ANDROIDAUTO_WIRED, false,
     phone({{TECH_ANDROIDAUTO_WIRED, S}, {TECH_HFP, S}}), {}, {{static_cast<VOSK_RESULT_e>(2)}},
     {TECH_ANDROIDAUTO_WIRED}, true, TECH_ANDROIDAUTO_WIRED, "AA's FRX. Wait For User. Return!"},
    {"AndroidAutoDedicatedWiredNeverGoesOverTheAir", ReconnectorKind::AndroidAuto, TECH_ANDROIDAUTO_WIRED, true,
     phone({{TECH_ANDROIDAUTO_WIRED, S | TNA}, {TECH_ANDROIDAUTO_WIRELESS, S | LC}}), {}, {}, {}, false,
     TECH_ANDROIDAUTO_WIRED, "@@@ ERR. checkWiredCondition() is false! Return!"},
    {"AndroidAutoDedicatedWirelessSkipsTheCable", ReconnectorKind::AndroidAuto, TECH_ANDROIDAUTO_WIRELESS, true,
     phone({{TECH_ANDROIDAUTO_WIRED, S}, {TECH_ANDROIDAUTO_WIRELESS, S | LC}, {TECH_HFP, S | C}, {TECH_SPP, S | C}}), {},
     {ok(TECH_ANDROIDAUTO_WIRELESS)}, {TECH_ANDROIDAUTO_WIRELESS}, true, TECH_ANDROIDAUTO_WIRELESS, ""},
    {"AndroidAutoOverTheAirNotWithTelephonySlotsFull", ReconnectorKind::AndroidAuto, TECH_ANDROIDAUTO_WIRELESS, false,
     {knownDevice("11", {{TECH_ANDROIDAUTO_WIRELESS, S | LC}, {TECH_HFP, S}}),
      knownDevice("12", {{TECH_HFP, S | C}}), knownDevice("13", {{TECH_HFP, S | C}})},
     {}, {}, {}, false, TECH_ANDROIDAUTO_WIRELESS, ""},
    {"AndroidAutoOverTheAirNotOn2GhzOnly", ReconnectorKind::AndroidAuto, TECH_ANDROIDAUTO_WIRELESS, false,
     phone({{TECH_ANDROIDAUTO_WIRELESS, S | LC}, {TECH_HFP, S | C}, {TECH_SPP, S | C}}),
     radiosWith([](Radios& r) { r.band = WIFI_MODE_2_4GHZ; }), {}, {}, false, TECH_ANDROIDAUTO_WIRELESS,
     "@@@ WARN. AP'band is 2.4GHz only! AAWL is unavailable! Return!"},
    {"AndroidAutoOverTheAirNeedsBluetooth", ReconnectorKind::AndroidAuto, TECH_ANDROIDAUTO_WIRELESS, false,
     phone({{TECH_ANDROIDAUTO_WIRELESS, S | LC}, {TECH_HFP, S}}), radiosWith([](Radios& r) { r.btSwitch = FM_OFF; }),
     {}, {}, false, TECH_ANDROIDAUTO_WIRELESS, "checkBTConditionForWirelessConnection_l failed! Return!"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Road.
// Without it a failing case would show its parameter as raw bytes.
void PrintTo(const Road& _road, std::ostream* _os)
{
    *_os << _road.name;
}

// Adds the parameter to the same fixture that the TEST_F cases below use directly, so both kinds
// of test share one setup.
class ProjectionRoad : public ReconnectorFixture, public ::testing::WithParamInterface<Road> {};

// Its cases need a process of their own: the fixture grants permissions in the permission map, a
// singleton of the process with no reset.
ZORV_ISOLATED_CASES("Roads/ProjectionRoad.*");

TEST_P(ProjectionRoad, RequestsTheTechnologiesOfItsRoadInOrder)
{
    const Road& road = GetParam();
    setKnownDevices(road.devices);
    reportRadios(road.radios);
    // All answers are queued before execute(), because the requests are made and answered inside
    // that call.
    for (const Reply& reply : road.replies) {
        PolicyStandIn::Answer next;
        next.result = reply.result;
        const TECHNOLOGY_e marks = reply.marksConnected;
        // Runs when the request is answered, so the reconnector finds the new state when it looks
        // at the device again. In the unknown CarLife row the mark on TECH_BCL_ANDROID_WIRELESS is
        // what lets the attempt go on to HFP.
        next.effect = [marks](const ConnectRequest& _request) {
            if (marks != TECH_MAX) {
                setSessionState_l(_request.deviceId, marks, SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED);
            }
        };
        mPolicy.script(next);
    }
    QlmUtil util;
    // The record is shared beyond this object, so it is cleared first; otherwise
    // HiCarNeverOverTheAir could not tell "nothing recorded" from an old value.
    util.setReconnectInfo(RECINFO_TECHNOLOGY, TECH_MAX);
    std::unique_ptr<QlmReconnector> reconnector(makeTechnologyReconnector(road.kind, REC_MSG_ACTION_TO_RECONNECTOR));
    ASSERT_NE(reconnector, nullptr);
    reconnector->prepare();
    // Accepts whatever technology it is given, so this check never decides the outcome of a row.
    reconnector->setCheckReliabilityOnClientCallback([](TECHNOLOGY_e) { return true; });
    // Created after prepare(), so that a line found below comes from the attempt itself.
    plumex::LogCapture capture;

    EXPECT_EQ(reconnector->execute("11", road.asked, ProjectionAttempt().Dedicated(road.dedicated)), road.result);
    EXPECT_THAT(requested(), ElementsAreArray(road.requested));
    EXPECT_EQ(util.getReconnectInfo(RECINFO_TECHNOLOGY), static_cast<unsigned>(road.recorded));
    // The text id "11" is recorded as a number, and this holds for refused attempts too, even the
    // HiCar one that records no technology.
    EXPECT_EQ(util.getReconnectInfo(RECINFO_DEVICE_ID), 11u);
    if (road.line[0] != '\0') {
        EXPECT_THAT(capture, zorv::test::Logged(road.line)) << road.line;
    }
    // The attempt was built without FromApp(), so its requests must carry the ordinary start, HFP
    // requests included. With no requests the loop checks nothing; the comparison with
    // road.requested covers that case.
    for (const ConnectRequest& request : mPolicy.requests()) {
        EXPECT_EQ(request.deviceId, "11");
        EXPECT_EQ(request.request, REC_REQ_START);
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, ProjectionRoad, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& _info) { return _info.param.name; });

TEST_F(ReconnectorFixture, AnInvalidAttemptRecordsNothingAndAsksForNothing)
{
    setKnownDevices(phone({{TECH_CARPLAY_WIRED, S}}));
    QlmUtil util;
    // A value that belongs to no device here. If it is still there at the end, the parameters were
    // refused before the device id was recorded.
    util.setReconnectInfo(RECINFO_DEVICE_ID, 99);
    // Spans the whole loop, so the counts below are sums over the five kinds.
    plumex::LogCapture capture;
    for (ReconnectorKind kind : {ReconnectorKind::CarPlay, ReconnectorKind::AndroidAuto, ReconnectorKind::MirrorLink,
                                 ReconnectorKind::CarLife, ReconnectorKind::HiCar}) {
        std::unique_ptr<QlmReconnector> reconnector(makeTechnologyReconnector(kind, REC_MSG_ACTION_TO_RECONNECTOR));
        reconnector->prepare();
        EXPECT_FALSE(reconnector->execute("", TECH_CARPLAY_WIRED, ProjectionAttempt().FromApp()));
        // The device is known this time, which leaves TECH_MAX as the reason for the refusal.
        EXPECT_FALSE(reconnector->execute("11", TECH_MAX, ProjectionAttempt().FromApp()));
    }
    EXPECT_TRUE(mPolicy.requests().empty());
    EXPECT_EQ(util.getReconnectInfo(RECINFO_DEVICE_ID), 99u);
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[RE_C][execute] @@@ ERR. [CP] checkParamValidation() is false!", 2u));
    // Five kinds with two calls each give ten refusals. CarPlay's two have "[CP]" inside the text
    // and do not match here, which leaves 4 x 2 = 8.
    EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ ERR. checkParamValidation() is false!", 8u));
}

// The counterpart of the road cases: FromApp() changes the kind of request sent, and a result that
// is not success makes execute() return false after a single request.
TEST_F(ReconnectorFixture, AnApplicationRequestTravelsAsSuchAndItsAnswerIsTakenAsItIs)
{
    setKnownDevices(phone({{TECH_HICAR_WIRED, S}}));
    reportRadios({});
    PolicyStandIn::Answer passedOn;
    passedOn.result = static_cast<VOSK_RESULT_e>(303);
    mPolicy.script(passedOn);
    std::unique_ptr<QlmReconnector> hicar(makeTechnologyReconnector(ReconnectorKind::HiCar, REC_MSG_ACTION_TO_RECONNECTOR_ONCE));
    hicar->prepare();
    EXPECT_FALSE(hicar->execute("11", TECH_HICAR_WIRED, ProjectionAttempt().FromApp()));
    // Has to stop the test on a mismatch, since the next line reads the first element.
    ASSERT_EQ(mPolicy.requests().size(), 1u);
    EXPECT_EQ(mPolicy.requests()[0].request, REC_REQ_START_FROM_APP);
}

} // namespace
} // namespace reconnecttest

namespace reconnecttest {
namespace {

TEST_F(ReconnectorFixture, TheBluetoothHandlerReachesThePreparedReconnectorOnlyWhileItLives)
{
    setKnownDevices(phone({{TECH_ANDROIDAUTO_WIRED, S | C}, {TECH_HFP, S | C}}));
    QlmHandlerBluetooth bluetooth(nullptr);
    bluetooth.setOpMode(OPMODE_RECONNECT);
    const auto incomingHfp = [&bluetooth] {
        // Held for the handler call alone and released when the lambda returns, so the reconnector
        // is made and destroyed without this lock.
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        bluetooth.checkHFPConnectForReconnect_l("11");
    };
    // Covers both halves of the test, so the counts add up: 0 after the first call, then 1 after
    // the second.
    plumex::LogCapture capture;
    // A destroyed reconnector took its wake-up with it: the handler finds the slot empty.
    make<QlmReconnectorAndroidAuto>().reset();
    incomingHfp();
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[RE_A][wakeUpWaitHFP]", 0u));

    // Must stay a named variable: a temporary would be destroyed before the handler is called, and
    // the case would repeat the first half.
    auto reconnector = make<QlmReconnectorAndroidAuto>();
    incomingHfp();
    // Exactly one also shows that the earlier call, made with no reconnector alive, was not kept
    // and delivered later.
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[RE_A][wakeUpWaitHFP]", 1u));
}

} // namespace
} // namespace reconnecttest
