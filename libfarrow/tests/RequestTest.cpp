// Tests of Request.
#include "testsupport/LogMatchers.h"
#include "libfarrow/include/FarrowTimer.h"
#include "libfarrow/src/PermissionPopupTimer.h"
#include "libfarrow/tests/AdaptorFixture.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/TarqMessages.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmMessage.h"
#include "libfarrow/src/AppFrame.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/WaitFor.h"

#include <gmock/gmock.h>

namespace farrow::test {
namespace {

using namespace qlm;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The four bytes of the id come first and payloadLength counts only what follows, so
// bytes(E_KNOWN_DEVICES, 1691) is a packet of 1695 bytes and bytes(1004, 0) is the id alone.
std::string bytes(int32_t id, std::size_t payloadLength, uint8_t fill = 0)
{
    std::string packet(4 + payloadLength, static_cast<char>(fill));
    std::memcpy(packet.data(), &id, sizeof(id));
    return packet;
}

// The length counts the whole packet, id included, and the packet is cut or padded with zeros to
// reach it. A connect cut to 271 bytes lacks just the last byte of its 272.
template <typename T>
std::string withLength(int32_t id, const T& payload, std::size_t length)
{
    std::string packet = packetOf(id, payload);
    packet.resize(length, '\0');
    return packet;
}

// Only the service type is set and the rest of the record stays zero. In these tests 7 starts an
// emergency call and 0 ends it.
QlmBraxCall call(uint8_t serviceType)
{
    QlmBraxCall c{};
    c.mServiceType = serviceType;
    return c;
}

// State 0 starts a discovery, 1 ends it and 2 suspends it; the table below also sends 7, which the
// adaptor ignores. With infinite set, the tests pass 0 iterations.
QlmBraxDiscovery discovery(uint8_t state, uint32_t iterations, bool infinite)
{
    QlmBraxDiscovery d{};
    d.mState = state;
    d.mRemainingIterations = iterations;
    d.mInfiniteIterations = infinite ? 1 : 0;
    return d;
}

// The tests use results 0 and 1 both as a grant, and 2 as a denial.
QlmBraxApplyPermission apply(uint8_t service, uint8_t type, uint8_t result)
{
    QlmBraxApplyPermission a{};
    a.mService = service;
    a.mType = type;
    a.mResult = result;
    return a;
}

// The text lands at the very start of the record, so this only suits records whose first field is
// the wanted text. At most sizeof(T) - 1 bytes are copied into the zeroed record, which leaves a
// zero after the text even when it is too long. T must be a plain record, as it is filled with
// memcpy.
template <typename T>
T fromBytes(const char* text)
{
    T record{};
    std::memcpy(&record, text, std::min(std::strlen(text), sizeof(T) - 1));
    return record;
}

// One request packet of the projection service and what the adaptor does with it, from a
// fresh adaptor.
struct RequestCase {
    const char* name;
    std::string packet;
    // The ids expected at the projection service, in order and complete: an empty list means that
    // nothing at all may be sent to it.
    std::vector<int32_t> toVyn;
    // The same for the ids expected at the daemon.
    std::vector<int32_t> toTarq;
};

// Each row states both directions, so a packet that is dropped (both lists empty) is told apart
// from one the adaptor answers by itself (only toVyn filled) and one it forwards (toTarq filled).
TEST_F(AdaptorTest, RequestsAreCheckedAndForwarded)
{
    QlmBraxAcceptTransferData accepted{};
    std::strcpy(accepted.mDeviceId, "0007");
    accepted.mServiceType = E_CONNECTION_SERVICETYPE_CP;
    accepted.mAccepted = 1;
    // Differs from the accepted record in mAccepted alone, so the two rows show that this field
    // decides: 1 goes to the daemon as 90, 0 is answered to the projection service and stays away
    // from the daemon.
    QlmBraxAcceptTransferData cancelled = accepted;
    cancelled.mAccepted = 0;
    // Suspended and active are both answered and passed on as 82, while inactive is answered only.
    QlmBraxAutomaticReconnectStatus suspended{E_AUTOMATIC_RECONNECT_SUSPENDED, 0};
    QlmBraxAutomaticReconnectStatus inactive{E_AUTOMATIC_RECONNECT_INACTIVE, 0};
    QlmBraxAutomaticReconnectStatus active{E_AUTOMATIC_RECONNECT_ACTIVE, 0};

    // The rows of 271 and 273 bytes stand on either side of the right length, 272, so a check for
    // a minimum or a maximum alone would fail one of them. An invalid service type is answered,
    // whereas a wrong length or an unknown connection type gets no answer.
    const std::vector<RequestCase> cases = {
        {"connect HFP", packetOf(E_CONNECTION, connection("0001", E_CONNECTION_SERVICETYPE_HFP, 0)), {}, {78}},
        {"connect 271 bytes", withLength(E_CONNECTION, connection("0001", 0, 0), 271), {}, {}},
        {"connect 273 bytes", withLength(E_CONNECTION, connection("0001", 0, 0), 273), {}, {}},
        {"connect invalid service", packetOf(E_CONNECTION, connection("0001", 8, 0)), {E_CONNECTION}, {}},
        {"disconnect AA", packetOf(E_CONNECTION, connection("0001", E_CONNECTION_SERVICETYPE_AA, 1)), {}, {79}},
        {"disconnect invalid service", packetOf(E_CONNECTION, connection("0001", 9, 1)), {E_CONNECTION}, {}},
        {"abort", packetOf(E_CONNECTION, connection("0001", E_CONNECTION_SERVICETYPE_CP, 2)), {}, {89}},
        {"unknown connection type", packetOf(E_CONNECTION, connection("0001", 0, 5)), {}, {}},
        {"removal", packetOf(E_DEVICE_REMOVAL, fromBytes<QlmBraxDeviceRemoval>("0003")), {}, {83}},
        {"removal 9 bytes", withLength(E_DEVICE_REMOVAL, fromBytes<QlmBraxDeviceRemoval>("0003"), 9), {}, {}},
        // Before the daemon's first known list there is no known list to send; the discovered
        // list goes empty, so that a phone an earlier daemon listed is dropped.
        {"known list, id only", bytes(E_KNOWN_DEVICES, 0), {E_DISCOVERED_DEVICES}, {}},
        {"known list, full size", bytes(E_KNOWN_DEVICES, 1691), {E_DISCOVERED_DEVICES}, {}},
        {"no handler 1004", bytes(1004, 0), {}, {}},
        {"no handler 2000", bytes(2000, 0), {}, {}},
        {"discovery active", packetOf(E_DISCOVERY, discovery(0, 3, false)), {}, {80}},
        {"discovery inactive while stopped", packetOf(E_DISCOVERY, discovery(1, 0, false)), {E_DISCOVERY}, {}},
        {"discovery unknown state", packetOf(E_DISCOVERY, discovery(7, 0, false)), {}, {}},
        {"discovery 15 bytes", withLength(E_DISCOVERY, discovery(0, 0, true), 15), {}, {}},
        {"factory reset", packetOf<uint8_t>(E_FACTORY_RESET, 2), {}, {85}},
        {"factory reset, other state", packetOf<uint8_t>(E_FACTORY_RESET, 1), {}, {}},
        {"call ended", packetOf(E_EMERGENCY_CALL, call(0)), {}, {88}},
        {"call acknowledged only", packetOf(E_EMERGENCY_CALL, call(3)), {E_EMERGENCY_CALL}, {}},
        {"emergency call", packetOf(E_EMERGENCY_CALL, call(7)), {}, {88}},
        {"call of unknown type", packetOf(E_EMERGENCY_CALL, call(11)), {}, {}},
        {"collect factory reset, 5 bytes", bytes(E_COLLECT_FACTORY_RESET, 1), {}, {}},
        {"no foreground phone", packetOf(E_FOREGROUND_PHONE, fromBytes<QlmBraxForegroundPhone>("0")), {}, {}},
        {"foreground phone", packetOf(E_FOREGROUND_PHONE, fromBytes<QlmBraxForegroundPhone>("0002")), {}, {86}},
        {"reconnect suspended", packetOf(E_AUTO_RECONNECT_STATUS, suspended), {E_AUTO_RECONNECT_STATUS}, {82}},
        {"reconnect active", packetOf(E_AUTO_RECONNECT_STATUS, active), {E_AUTO_RECONNECT_STATUS}, {82}},
        {"reconnect inactive", packetOf(E_AUTO_RECONNECT_STATUS, inactive), {E_AUTO_RECONNECT_STATUS}, {}},
        {"factory reset status", packetOf<uint8_t>(E_FACTORY_RESET_STATUS, 0), {}, {}},
        {"transfer data accepted", packetOf(E_ACCEPT_TRANSFER_DATA, accepted), {}, {90}},
        {"transfer data cancelled", packetOf(E_ACCEPT_TRANSFER_DATA, cancelled), {E_ACCEPT_TRANSFER_DATA}, {}},
        {"permission update", packetOf(E_UPDATE_PERMISSION, QlmBraxUpdatePermission{}), {}, {91}},
        {"initial permissions", packetOf(E_UPDATE_PERMISSION_INITIAL, QlmBraxUpdatePermission{}), {}, {91}},
        {"permission answer, no service", packetOf(E_APPLY_PERMISSION, apply(0, 0, 0)), {}, {}},
        // A pop-up's answers with no connect waiting for them (the adaptor of a daemon that
        // ended asked): the grant goes to the daemon, no connect is made and nothing answered.
        {"location granted, no connect waiting",
         packetOf(E_APPLY_PERMISSION, apply(E_PERM_SERVICE_CARPLAY, E_PERM_TYPE_LOCATION, 1)), {}, {92}},
        {"microphone granted, no connect waiting",
         packetOf(E_APPLY_PERMISSION, apply(E_PERM_SERVICE_HICAR, E_PERM_TYPE_MICROPHONE, 0)), {}, {92}},
        {"denied, no connect waiting",
         packetOf(E_APPLY_PERMISSION, apply(E_PERM_SERVICE_CARLIFE, E_PERM_TYPE_LOCATION, 2)), {}, {}},
    };
    for (const RequestCase& c : cases) {
        // Names the row in a failure message, since all rows share the same two expectations.
        SCOPED_TRACE(c.name);
        // Rows must not inherit state. The row "discovery inactive while stopped", for one, comes
        // after a row that starts a discovery and expects the answer of an adaptor that has none
        // running.
        restartAdaptor();
        request(c.packet);
        // These are EXPECTs, so a failing row does not keep the later rows from running.
        EXPECT_THAT(idsOf(settleVyn()), ElementsAreArray(c.toVyn));
        EXPECT_THAT(idsOf(takeTarq()), ElementsAreArray(c.toTarq));
    }
}

// The table above only shows that such a packet has no effect; here the log line must give the
// received length first and the required one second.
TEST_F(AdaptorTest, WrongLengthIsLoggedWithBothLengths)
{
    // Has to exist before the request is sent, or the line could be written before the capture
    // starts.
    plumex::LogCapture log;
    request(withLength(E_CONNECTION, connection("0001", 0, 0), 271));
    // The outcome is not looked at; the call is there so that the request has been handled before
    // the log is read.
    settleVyn();
    EXPECT_THAT(log, zorv::test::Logged("size is wrong (271 272)"));
}

// The projection service and the daemon number the service types separately, so the type is
// compared with the daemon's own constant and not with the value that was sent.
TEST_F(AdaptorTest, ConnectCarriesIdsAndConvertedServiceType)
{
    // The 0 makes this a connect and the fourth argument names the phone to be replaced, which
    // must arrive as replaceId and not be mixed up with deviceId.
    request(E_CONNECTION, connection("0001", E_CONNECTION_SERVICETYPE_AA, 0, "0002"));
    settleVyn();
    const auto tarq = takeTarq();
    // Stops the test here if the message is missing, because the lines below index the first
    // element.
    ASSERT_EQ(tarq.size(), 1U);
    const auto msg = tarq[0].message<ServiceConnectMsg>();
    EXPECT_EQ(msg.header.origin, MSG_ORIGIN_APP);
    EXPECT_EQ(msg.serviceType, E_SERVICE_TYPE_AA);
    EXPECT_STREQ(msg.deviceId, "0001");
    EXPECT_STREQ(msg.replaceId, "0002");
}

// The adaptor itself refuses while the call lasts. The requests are answered without the daemon
// hearing of them, and the end of the call lifts the refusal with nothing else to be done.
TEST_F(AdaptorTest, EmergencyCallRefusesUserRequestsUntilItEnds)
{
    // The start of the call goes to the daemon as 88 and the projection service hears nothing yet.
    // Both are ASSERTs because the refusals below depend on this state.
    request(E_EMERGENCY_CALL, call(7));
    ASSERT_THAT(idsOf(settleVyn()), IsEmpty());
    ASSERT_THAT(idsOf(takeTarq()), ElementsAre(88));

    // A connect, a disconnect, a removal and the start of a discovery: one request of each kind
    // that must be refused.
    request(E_CONNECTION, connection("0001", E_CONNECTION_SERVICETYPE_HFP, 0));
    request(E_CONNECTION, connection("0001", E_CONNECTION_SERVICETYPE_HFP, 1));
    request(E_DEVICE_REMOVAL, fromBytes<QlmBraxDeviceRemoval>("0001"));
    request(E_DISCOVERY, discovery(0, 2, false));
    const auto refused = settleVyn();
    // One answer for each request, in the order of the requests, which the indexes below rely on.
    ASSERT_THAT(idsOf(refused), ElementsAre(E_CONNECTION, E_CONNECTION, E_DEVICE_REMOVAL, E_DISCOVERY));
    EXPECT_EQ(refused[0].payload<QlmBraxConnection>().mErrorCode, 15);  // the daemon's 19
    EXPECT_EQ(refused[1].payload<QlmBraxConnection>().mErrorCode, 15);
    // Each kind of answer has its own error codes, so the same refusal reads 15 in a connection, 0
    // in a removal and 2 in a discovery.
    EXPECT_EQ(refused[2].payload<QlmBraxDeviceRemoval>().mErrorCode, 0);
    EXPECT_EQ(refused[3].payload<QlmBraxDiscovery>().mErrorCode, 2);
    EXPECT_THAT(idsOf(takeTarq()), IsEmpty());

    request(E_EMERGENCY_CALL, call(0));
    request(E_CONNECTION, connection("0001", E_CONNECTION_SERVICETYPE_HFP, 0));
    EXPECT_THAT(idsOf(settleVyn()), IsEmpty());
    // The end of the call is itself an 88 and comes before the connect's 78. None of the four
    // refused requests turns up here, so they were not kept for later.
    EXPECT_THAT(idsOf(takeTarq()), ElementsAre(88, 78));
}

// A hands-free connect is forwarded at once, but a projection connect is held back until both
// permissions are granted, location first and then microphone. Each pop-up is asked for only after
// the one before it was answered.
TEST_F(AdaptorTest, ProjectionConnectWaitsForLocationAndMicrophonePermission)
{
    request(E_CONNECTION, connection("0001", E_CONNECTION_SERVICETYPE_HC, 0));
    auto vyn = settleVyn();
    ASSERT_THAT(idsOf(vyn), ElementsAre(E_APPLY_PERMISSION));
    EXPECT_EQ(vyn[0].payload<QlmBraxPermissionRequest>().mService, E_PERM_SERVICE_HICAR);
    EXPECT_EQ(vyn[0].payload<QlmBraxPermissionRequest>().mType, E_PERM_TYPE_LOCATION);
    EXPECT_THAT(idsOf(takeTarq()), IsEmpty());

    // Another connect while the pop-up is shown is refused, not left unanswered.
    request(E_CONNECTION, connection("0002", E_CONNECTION_SERVICETYPE_CP, 0));
    vyn = settleVyn();
    ASSERT_THAT(idsOf(vyn), ElementsAre(E_CONNECTION));
    // Two connects are open at this point; the id shows that the second one was refused and the
    // first goes on waiting.
    EXPECT_STREQ(vyn[0].payload<QlmBraxConnection>().mDeviceId, "0002");
    EXPECT_EQ(vyn[0].payload<QlmBraxConnection>().mErrorCode, 2);  // the adaptor's 4: refused
    EXPECT_THAT(idsOf(takeTarq()), IsEmpty());

    request(E_APPLY_PERMISSION, apply(E_PERM_SERVICE_HICAR, E_PERM_TYPE_LOCATION, 1));
    vyn = settleVyn();
    ASSERT_THAT(idsOf(vyn), ElementsAre(E_APPLY_PERMISSION));
    EXPECT_EQ(vyn[0].payload<QlmBraxPermissionRequest>().mType, E_PERM_TYPE_MICROPHONE);
    // The location grant is passed to the daemon straight away, while the connect stays held until
    // the microphone is granted too.
    EXPECT_THAT(idsOf(takeTarq()), ElementsAre(92));

    request(E_APPLY_PERMISSION, apply(E_PERM_SERVICE_HICAR, E_PERM_TYPE_MICROPHONE, 0));
    EXPECT_THAT(idsOf(settleVyn()), IsEmpty());
    const auto tarq = takeTarq();
    // The last grant releases the connect, and the connect is sent ahead of the permission
    // message.
    ASSERT_THAT(idsOf(tarq), ElementsAre(78, 92));
    // It is the held connect of 0001 that is sent, with its service type, and not the refused one
    // of 0002.
    EXPECT_STREQ(tarq[0].message<ServiceConnectMsg>().deviceId, "0001");
    EXPECT_EQ(tarq[0].message<ServiceConnectMsg>().serviceType, E_SERVICE_TYPE_HC);
}

// Whichever way the pop-up ends without a grant, the outcome must be the same: the waiting connect
// is answered with code 2 and the adaptor is ready for the next one.
TEST_F(AdaptorTest, DeniedOrUnansweredPermissionEndsTheConnect)
{
    struct Case {
        const char* name;
        // Run in the loop once the location pop-up is asked for; it ends that pop-up in the row's
        // own way.
        std::function<void()> end;
    };
    const std::vector<Case> cases = {
        {"denied", [&] { request(E_APPLY_PERMISSION, apply(E_PERM_SERVICE_CARPLAY, E_PERM_TYPE_LOCATION, 2)); }},
        {"answer without a valid service",
         [&] { request(E_APPLY_PERMISSION, apply(7, E_PERM_TYPE_LOCATION, 0)); }},
        {"timed out", [&] {
             // Loaded when the row runs and not when the table is built, because restartAdaptor
             // comes in between.
             FarrowTimerManager* timers = mTimerMgr.load();
             // A failing ASSERT leaves only this lambda; the loop then goes on and fails on the
             // missing answer.
             ASSERT_NE(timers, nullptr);
             ASSERT_TRUE(timers->expireNow(kPermissionPopupTimerKey));
             // The test waits until the timer is released, so that the expiry has been taken up
             // before the answers are read.
             ASSERT_TRUE(zorv::test::waitFor([&] { return !timers->isInUse(kPermissionPopupTimerKey); }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartAdaptor();
        request(E_CONNECTION, connection("0001", E_CONNECTION_SERVICETYPE_CP, 0));
        ASSERT_THAT(idsOf(settleVyn()), ElementsAre(E_APPLY_PERMISSION));
        c.end();
        // The connect is answered as refused then, with no other request to bring it about:
        // the projection service takes none while its connect waits.
        auto vyn = settleVyn();
        ASSERT_THAT(idsOf(vyn), ElementsAre(E_CONNECTION));
        EXPECT_STREQ(vyn[0].payload<QlmBraxConnection>().mDeviceId, "0001");
        EXPECT_EQ(vyn[0].payload<QlmBraxConnection>().mErrorCode, 2);
        // The next connect asks for the location permission anew.
        request(E_CONNECTION, connection("0003", E_CONNECTION_SERVICETYPE_CL, 0));
        // This also proves that the waiting state was cleared: with a connect still waiting, 0003
        // would be refused instead of getting a pop-up.
        vyn = settleVyn();
        ASSERT_THAT(idsOf(vyn), ElementsAre(E_APPLY_PERMISSION));
        EXPECT_EQ(vyn[0].payload<QlmBraxPermissionRequest>().mService, E_PERM_SERVICE_CARLIFE);
        // Other messages to the daemon are allowed here; what must not appear is a connect,
        // neither for 0001 nor for 0003.
        for (const Out& out : takeTarq()) {
            EXPECT_NE(out.id, MSGID_APP_CONNECT);
        }
    }
}

// The time-out of an answered pop-up, or of one a newer pop-up replaced, ends nothing: the
// microphone pop-up that follows the location's runs its own time.
TEST_F(AdaptorTest, OnlyTheTimeOutOfTheShownPopupEndsItsConnect)
{
    FarrowTimerManager* timers = nullptr;
    request(E_CONNECTION, connection("0001", E_CONNECTION_SERVICETYPE_CP, 0));
    ASSERT_THAT(idsOf(settleVyn()), ElementsAre(E_APPLY_PERMISSION));
    timers = mTimerMgr.load();
    ASSERT_NE(timers, nullptr);
    // With this much time left the pop-up cannot expire by itself during the test, so an expiry
    // comes only from expireNow or from the event pushed below.
    EXPECT_GT(timers->remaining(kPermissionPopupTimerKey).count(), 50000);
    // An expiry that is not the shown pop-up's, as one handed over just before the answer
    // came, is dropped.
    const uint32_t stale = UINT32_MAX;
    frame::Message* app = Mesquite::getInstance()->getMessage()->get(QlmMessage::INDEX_APP);
    // The event carries a four-byte number that is compared with the shown pop-up's, so UINT32_MAX
    // plays the expiry of some other pop-up. It is pushed straight into the queue, without the
    // timer.
    app->push(kAppEventPopupTimeout, sizeof(stale), reinterpret_cast<const char*>(&stale));
    request(E_APPLY_PERMISSION, apply(E_PERM_SERVICE_CARPLAY, E_PERM_TYPE_LOCATION, 0));
    // A second pop-up request, and no refused connect, shows that the stale expiry was dropped and
    // the location grant still counted.
    ASSERT_THAT(idsOf(settleVyn()), ElementsAre(E_APPLY_PERMISSION));
    // The microphone pop-up's own time-out ends the connect.
    ASSERT_TRUE(timers->expireNow(kPermissionPopupTimerKey));
    ASSERT_TRUE(zorv::test::waitFor([&] { return !timers->isInUse(kPermissionPopupTimerKey); }));
    const auto vyn = settleVyn();
    ASSERT_THAT(idsOf(vyn), ElementsAre(E_CONNECTION));
    EXPECT_STREQ(vyn[0].payload<QlmBraxConnection>().mDeviceId, "0001");
    // The error code would not tell a time-out from a denial, so the hint text is checked.
    EXPECT_STREQ(vyn[0].payload<QlmBraxConnection>().mErrorHint, "the permission pop-up was not answered in time");
    // The user's late answer makes no connect.
    request(E_APPLY_PERMISSION, apply(E_PERM_SERVICE_CARPLAY, E_PERM_TYPE_MICROPHONE, 0));
    EXPECT_THAT(idsOf(settleVyn()), IsEmpty());
    for (const Out& out : takeTarq()) {
        EXPECT_NE(out.id, MSGID_APP_CONNECT);
    }
}

TEST_F(AdaptorTest, DiscoveryDuringUserRequestIsSuspendedAtOnce)
{
    // No result of the daemon follows yet, so this connect remains an open user request while the
    // discovery is asked for.
    request(E_CONNECTION, connection("0001", E_CONNECTION_SERVICETYPE_HFP, 0));
    request(E_DISCOVERY, discovery(0, 0, true));
    settleVyn();
    // Only the connect is sent to the daemon; the discovery shows up as packets to Bluetooth
    // instead.
    EXPECT_THAT(idsOf(takeTarq()), ElementsAre(78));
    // The discovery is started and then suspended right behind it: state 0 first, then state 2. An
    // infinite discovery is sent with iteration 0.
    const auto first = next(*mBt).message<RequestDiscoveryPacket>();
    const auto second = next(*mBt).message<RequestDiscoveryPacket>();
    EXPECT_EQ(first.state, 0);
    EXPECT_EQ(first.duration, 10);
    EXPECT_EQ(first.iteration, 0);
    EXPECT_EQ(second.state, 2);
    expectNothingMoreToBt();

    // The daemon's result ends the user request; the discovery resumes.
    auto result = makeMsg<ResultTextMsg>(MSG_ORIGIN_TARQ, MSGID_APP_RESPONSE_CONNECT_SERVICE);
    pushApp(result);
    EXPECT_THAT(idsOf(settleVyn()), ElementsAre(E_CONNECTION));
    // State 3 resumes the suspended discovery; it is not started afresh with state 0.
    EXPECT_EQ(next(*mBt).message<RequestDiscoveryPacket>().state, 3);
}

// Without an open user request a discovery of 4 iterations goes to the daemon as 80, and
// suspending it arrives there as 81, a stop. The duration of 10 is added by the adaptor, since the
// request sets none.
TEST_F(AdaptorTest, SuspendDiscoveryStopsIt)
{
    request(E_DISCOVERY, discovery(0, 4, false));
    request(E_DISCOVERY, discovery(2, 0, false));
    settleVyn();
    const auto tarq = takeTarq();
    ASSERT_THAT(idsOf(tarq), ElementsAre(80, 81));
    EXPECT_EQ(tarq[0].message<DiscoveryMsg>().duration, 10U);
    EXPECT_EQ(tarq[0].message<DiscoveryMsg>().iterations, 4);
}

} // namespace
} // namespace farrow::test
