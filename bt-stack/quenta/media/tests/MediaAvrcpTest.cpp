// The media service's remote control against the stack kit's AVRCP and the scripted phone as its
// target: the keys the application sends and the functions their confirmations, rejects and
// time-outs complete, the fast keys held with the mute, who may connect AVRCP and when the
// service retries, the phone's version, and the phone's absolute volume and volume keys.

#include "bt-stack/quenta/media/tests/MediaFixture.h"

#include <stackkit/avrcp.h>
#include <stackkit/player_control.h>

#include <quenta/qjutils.h>

namespace quenta::test {
namespace {

using MediaService = MediaFixture;

// Each call takes a fresh snapshot from the kit, so a wait has to call it inside its predicate; a
// copy kept in a variable does not move on. The struct starts zeroed, and leaving out the address
// reads the phone in use.
STACKKIT_AvrcpState avrcpState(const uint8_t* phone = kPhone)
{
    STACKKIT_AvrcpState s{};
    STACKKIT_AvrcpGetState(phone, &s);
    return s;
}

// The latest connection update decides, not any earlier one: a version reported before a
// disconnect no longer counts. The empty check has to stay first, because back() on an empty list
// is undefined.
bool controlConnected()
{
    return !updates(QJMEDIA_UPDATE_AVRCP_CONNECTION).empty() &&
           updates(QJMEDIA_UPDATE_AVRCP_CONNECTION).back().value >= QJMEDIA_AVRCP_VERSION_1_0 &&
           updates(QJMEDIA_UPDATE_AVRCP_CONNECTION).back().value <= QJMEDIA_AVRCP_VERSION_1_6;
}

// Adds to the shared fixture a bring-up that ends with the control channel idle, and a short form
// for sending a key as the application does.
class Avrcp : public MediaFixture {
protected:
    // The phone opens its stream and, when the service's connect job ran, AVRCP is up and has
    // registered the phone's notifications.
    void controlUp(QJMEDIA_ServiceSettings settings = defaults())
    {
        // The service has to exist before the phone opens its stream. The clock is then moved on,
        // since the connect job runs from a timer. A failed assertion in here leaves this helper
        // but not the test that called it.
        create(settings);
        phoneOpens();
        ASSERT_TRUE(advanceUntil(controlConnected));
        // An AVRCP connection alone is not enough. Waiting until everything the phone offers is
        // registered and the library is idle keeps the bring-up's traffic out of the keys,
        // confirmations and log lines a test looks at next.
        ASSERT_TRUE(waitFor([] {
            STACKKIT_PlayerState player{};
            STACKKIT_PlayerGetState(kPhone, &player);
            return player.registered == player.events && librarySettled();
        }));
    }

    // The last argument 0 marks the request as the application's own, which earns it a completion
    // event; the internal play below passes 1 instead.
    QJSTATUS_t control(uint32_t group, uint32_t fid) { return QJMEDIA_MediaControl(kMedia, {group, fid}, 0); }
};

// The group and the function must fit together: the same function is accepted in one group and
// refused in another. A matching pair is confirmed later by one completion, while a pair that does
// not match is refused by the return value of the call itself.
TEST_F(Avrcp, KeysGoToThePhoneAsItsOperations)
{
    struct Case {
        uint32_t group, fid;
        uint16_t operation;
    } cases[] = {
        {0, QJMEDIA_FID_PLAY, AVRCP_POP_PLAY},          {0, QJMEDIA_FID_STOP, AVRCP_POP_STOP},
        {0, QJMEDIA_FID_PAUSE, AVRCP_POP_PAUSE},        {0, QJMEDIA_FID_PREVIOUS, AVRCP_POP_BACKWARD},
        {0, QJMEDIA_FID_NEXT, AVRCP_POP_FORWARD},       {2, QJMEDIA_FID_VOLUME_UP, AVRCP_POP_VOLUME_UP},
        {2, QJMEDIA_FID_VOLUME_DOWN, AVRCP_POP_VOLUME_DOWN}, {3, QJMEDIA_FID_GROUP_PREVIOUS, AVRCP_POP_PREV_GROUP},
        {3, QJMEDIA_FID_GROUP_NEXT, AVRCP_POP_NEXT_GROUP},
    };
    controlUp();
    for (const Case& c : cases) {
        // The phone's key counter is not cleared between cases, so each case compares with its own
        // start: PLAY takes it from 0 to 2, STOP from 2 to 4, one step for the press and one for
        // the release.
        const uint32_t keysBefore = avrcpState().keys;
        ASSERT_EQ(control(c.group, c.fid), QJSTATUS_OK) << c.fid;
        ASSERT_TRUE(waitFor([&] { return completions(c.fid).size() == 1; })) << c.fid;
        EXPECT_EQ(completions(c.fid)[0].status, QJSTATUS_OK) << c.fid;
        const STACKKIT_AvrcpState phone = avrcpState();
        EXPECT_EQ(phone.lastOperation, c.operation) << c.fid;
        EXPECT_EQ(phone.keys, keysBefore + 2) << "press and release of " << c.fid;
        clearEvents();
    }
    // VOLUME_UP succeeded above in group 2 and PLAY in group 0, so it is the pairing that is
    // refused here and not the function.
    EXPECT_EQ(control(0, QJMEDIA_FID_VOLUME_UP), QJSTATUS_NOT_SUPPORTED) << "not a basic key";
    EXPECT_EQ(control(2, QJMEDIA_FID_PLAY), QJSTATUS_NOT_SUPPORTED) << "not a volume key";
    EXPECT_EQ(control(7, QJMEDIA_FID_PLAY), QJSTATUS_NOT_SUPPORTED) << "not a scan value";
    EXPECT_EQ(control(10, QJMEDIA_FID_PLAY), QJSTATUS_NOT_SUPPORTED) << "a group not carried";
}

// Each key is two commands but one completion. With the press accepted (0x09), the answer to the
// release decides: 0x08 there gives not supported and 0x0A a remote failure. A press answered 0x08
// decides by itself, and the accepting 0x09 scripted for its release changes nothing.
TEST_F(Avrcp, ThePhonesAnswersCompleteTheFunction)
{
    struct Case {
        const char* what;
        uint8_t mode, press, release;
        QJSTATUS_t status;
    } cases[] = {
        {"accepted", STACKKIT_AVRCP_ANSWER, 0x09, 0x09, QJSTATUS_OK},
        {"not implemented", STACKKIT_AVRCP_ANSWER, 0x09, 0x08, QJSTATUS_NOT_SUPPORTED},
        {"the kit's time-out code", STACKKIT_AVRCP_ANSWER, 0x09, 0xF1, QJSTATUS_REMOTE_TIMEOUT},
        {"rejected in its response", STACKKIT_AVRCP_ANSWER, 0x09, 0x0A, QJSTATUS_REMOTE_FAILURE},
        {"press accepted, release by the kit", STACKKIT_AVRCP_ANSWER, 0x09, 0xF0, QJSTATUS_OK},
        {"press not implemented, release skipped", STACKKIT_AVRCP_ANSWER, 0x08, 0x09, QJSTATUS_NOT_SUPPORTED},
        {"a reject of the command", STACKKIT_AVRCP_REJECT, 0, 0, QJSTATUS_REMOTE_FAILURE},
    };
    controlUp();
    for (const Case& c : cases) {
        // The answer is scripted before the key goes out, since the phone replies as soon as the
        // press reaches it.
        STACKKIT_AvrcpSetAnswer(kPhone, c.mode, c.press, c.release);
        ASSERT_EQ(control(0, QJMEDIA_FID_NEXT), QJSTATUS_OK) << c.what;
        ASSERT_TRUE(waitFor([] { return !completions(QJMEDIA_FID_NEXT).empty(); })) << c.what;
        // The wait above ends at the first completion. Settling gives a second one, for instance
        // for the release, time to arrive, so that the count of exactly one means something.
        settle();
        ASSERT_EQ(completions(QJMEDIA_FID_NEXT).size(), 1u) << c.what;
        EXPECT_EQ(completions(QJMEDIA_FID_NEXT)[0].status, c.status) << c.what;
        clearEvents();
    }

    // A phone that never answers: the kit's command time-out on the library's clock.
    STACKKIT_AvrcpSetAnswer(kPhone, STACKKIT_AVRCP_SILENT, 0, 0);
    ASSERT_EQ(control(0, QJMEDIA_FID_PAUSE), QJSTATUS_OK);
    settle();
    EXPECT_TRUE(completions(QJMEDIA_FID_PAUSE).empty()) << "the time-out is not due yet";
    // The library's clock moves in steps of 100 ms for at most 2000 ms, so the command time-out
    // has to fall within that span.
    ASSERT_TRUE(advanceUntil([] { return !completions(QJMEDIA_FID_PAUSE).empty(); }, 100, 2000));
    // A command that is never answered ends as a remote failure, just like a reject. The remote
    // time-out status in the table came from a release answered with the code 0xF1.
    EXPECT_EQ(completions(QJMEDIA_FID_PAUSE)[0].status, QJSTATUS_REMOTE_FAILURE);
    EXPECT_TRUE(waitFor([] { return lib().logHas("Reject/Timeout FID: 34"); }));
    EXPECT_THAT(lib().logView(), ::testing::Not(zorv::test::Logged("Mismatch Int/Ext response Q")));
}

TEST_F(Avrcp, AnInternalPlayCompletesNothingForTheApplication)
{
    controlUp();
    // The 1 marks the play as the service's own. The phone still receives a full press and
    // release, but the confirmation must be matched to an internal request and go no further.
    ASSERT_EQ(QJMEDIA_MediaControl(kMedia, {0, QJMEDIA_FID_PLAY}, 1), QJSTATUS_OK);
    // No completion will come to wait for, so the phone's counter shows the progress: 2 is the
    // press and the release, counted from zero after the bring-up.
    ASSERT_TRUE(waitFor([] { return avrcpState().keys == 2; }));
    settle();
    EXPECT_TRUE(completions(QJMEDIA_FID_PLAY).empty());
    EXPECT_THAT(lib().logView(), ::testing::Not(zorv::test::Logged("Mismatch Int/Ext response Q")));
}

// Press and release are separate functions here, each with its own completion. The mute has to
// span everything between them, including the repeats the kit sends on its own while the key is
// held.
TEST_F(Avrcp, AHeldFastForwardMutesTheAudioUntilItsRelease)
{
    controlUp();
    phoneStreams();
    // The start of the stream writes to the log too. Forgetting it here makes the mute and unmute
    // checks below speak of the held key alone.
    lib().forget();
    ASSERT_EQ(control(1, QJMEDIA_FID_FAST_FORWARD_PRESS), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return completions(QJMEDIA_FID_FAST_FORWARD_PRESS).size() == 1; }));
    EXPECT_EQ(completions(QJMEDIA_FID_FAST_FORWARD_PRESS)[0].status, QJSTATUS_OK);
    EXPECT_TRUE(waitFor([] { return lib().logHas("A2DP Audio Stopped, muted"); }));
    // The kit repeats the held press; its confirmations are not the application's.
    STACKKIT_AvrcpRepeatHeld(kPhone);
    STACKKIT_AvrcpRepeatHeld(kPhone);
    // Three keys at the phone are the application's press and the two repeats; the release has not
    // been sent yet.
    ASSERT_TRUE(waitFor([] { return avrcpState().keys == 3; }));
    settle();
    EXPECT_EQ(completions(QJMEDIA_FID_FAST_FORWARD_PRESS).size(), 1u);
    EXPECT_TRUE(waitFor([] { return lib().logHas("Ignored - hold down repeat by blueSDK"); }));
    // The confirmed repeats must not end the mute, which lasts until the release.
    EXPECT_THAT(lib().logView(), ::testing::Not(zorv::test::Logged("A2DP Stream Playing, unmuted")));

    ASSERT_EQ(control(1, QJMEDIA_FID_FAST_FORWARD_RELEASE), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return completions(QJMEDIA_FID_FAST_FORWARD_RELEASE).size() == 1; }));
    EXPECT_EQ(completions(QJMEDIA_FID_FAST_FORWARD_RELEASE)[0].status, QJSTATUS_OK);
    // Zero means the phone sees no key held any more, so the release did reach it.
    EXPECT_EQ(avrcpState().lastPress, 0);
    EXPECT_TRUE(waitFor([] { return lib().logHas("A2DP Stream Playing, unmuted"); }));
}

// The phone refuses the press with 0x08, so there is nothing to release and the kit answers the
// release itself. The service accepts the application's release call but drops that confirmation.
TEST_F(Avrcp, AFastReleaseTheKitConfirmedItselfIsNotReported)
{
    controlUp();
    STACKKIT_AvrcpSetAnswer(kPhone, STACKKIT_AVRCP_ANSWER, 0x08, 0x09);
    ASSERT_EQ(control(1, QJMEDIA_FID_REWIND_PRESS), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return completions(QJMEDIA_FID_REWIND_PRESS).size() == 1; }));
    EXPECT_EQ(completions(QJMEDIA_FID_REWIND_PRESS)[0].status, QJSTATUS_NOT_SUPPORTED);
    ASSERT_EQ(control(1, QJMEDIA_FID_REWIND_RELEASE), QJSTATUS_OK);
    // The log line is the sign that the confirmation was handled. Without this wait the empty list
    // below could simply mean that it had not arrived yet.
    ASSERT_TRUE(waitFor([] { return lib().logHas("Ignored - stack generated"); }));
    settle();
    EXPECT_TRUE(completions(QJMEDIA_FID_REWIND_RELEASE).empty());
}

// While one phone has its stream open, another phone's AVRCP connect is refused at once, and the
// phone in use can still connect afterwards.
TEST_F(Avrcp, OnlyThePhoneInUseMayConnect)
{
    create();
    phoneOpens();
    STACKKIT_AvrcpConnect(kOther);
    ASSERT_TRUE(waitFor([] { return lib().logHas("Rejecting AVRCP connection"); }));
    EXPECT_EQ(avrcpState(kOther).refusedConnects, 1u);
    EXPECT_FALSE(avrcpState(kOther).connected);

    STACKKIT_AvrcpConnect(kPhone);
    ASSERT_TRUE(waitFor(controlConnected));
    EXPECT_TRUE(avrcpState(kPhone).connected);
    EXPECT_EQ(QJMEDIA_ServiceDelete(kMedia), QJSTATUS_BUSY) << "AVRCP is up";
    // The service's own connect job finds the control channel up.
    ASSERT_TRUE(advanceUntil([] { return lib().logHas("AVRCP connect not needed from timer"); }, 100, 3000));
    // The counter holds connects made by the service. The phone's own connect is not among them,
    // so 0 proves that the job found the channel up and sent nothing.
    EXPECT_EQ(avrcpState(kPhone).connectAttempts, 0u);
}

// With no stream, AVRCP alone makes the service connected. With preventAvrcpOnly set, a timer
// started by that connection later finds A2DP still missing and takes AVRCP down again.
TEST_F(Avrcp, AvrcpWithoutA2dpIsTheServiceAndIsCheckedFiveSecondsLater)
{
    QJMEDIA_ServiceSettings s = defaults();
    s.preventAvrcpOnly = 1;
    create(s);
    STACKKIT_AvrcpConnect(kPhone);
    ASSERT_TRUE(waitFor([] { return !events(QUENTA_EVENT_SERVICE_CONNECTED).empty(); }));
    EXPECT_EQ(events(QUENTA_EVENT_SERVICE_CONNECTED)[0].fid, QJMEDIA_FID_NONE);
    QJMEDIA_ConnInfo info{};
    ASSERT_EQ(QJMEDIA_ServiceConnInfo(kMedia, &info), QJSTATUS_OK);
    // 0x110B is the Bluetooth class of an audio sink and 0x110E that of A/V remote control. The
    // service class is filled in although no A2DP connection exists.
    EXPECT_EQ(info.serviceClass, 0x110Bu);
    EXPECT_EQ(info.remoteControlClass, 0x110Eu);
    EXPECT_EQ(info.initiator, 0);

    // This wait is meant to run out: 4000 ms pass without the check. The next one allows 2000 ms
    // more, so the check has to fall between four and six seconds.
    ASSERT_TRUE(advanceUntil([] { return lib().logHas("CheckConnectStatesTimer"); }, 500, 4000) == false)
        << "not before five seconds";
    ASSERT_TRUE(advanceUntil([] { return !events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }, 100, 2000));
    EXPECT_TRUE(
        waitFor([] { return lib().logHas("CheckConnectStatesTimer: Prevent only AVRCP, initate disconnect"); }));
    EXPECT_TRUE(hasUpdate(QJMEDIA_UPDATE_AVRCP_CONNECTION, QJMEDIA_AVRCP_DISCONNECTED));
    EXPECT_FALSE(avrcpState().connected);
}

TEST_F(Avrcp, AFailedConnectIsRetriedOnce)
{
    create();
    const uint8_t caps[4] = {0xFF, 0xFF, 2, 53};
    STACKKIT_MediaSetCapabilities(kPhone, caps);
    // Five failures are scripted, more than the two attempts expected, so a wrongly made third
    // attempt would fail as well and show in the count.
    STACKKIT_AvrcpFailConnects(kPhone, 5, 0x04);
    ASSERT_EQ(QJMEDIA_ServiceConnect(kMedia, kPhone), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return hasUpdate(QJMEDIA_UPDATE_A2DP_CONNECTION, QJMEDIA_A2DP_CONNECTED); }));
    ASSERT_TRUE(advanceUntil([] { return hasUpdate(QJMEDIA_UPDATE_AVRCP_CONNECTION, QJMEDIA_AVRCP_RETRY_FAILED); }));
    EXPECT_TRUE(waitFor([] { return lib().logHas("AVRCP connect attempt failed, retry"); }));
    EXPECT_TRUE(waitFor([] { return lib().logHas("AVRCP retry connect attempt failed"); }));
    // The predicate is never true; the call just lets six seconds pass in which a further retry
    // would have its chance.
    ASSERT_TRUE(advanceUntil([] { return false; }, 500, 6000) == false);
    EXPECT_EQ(avrcpState().connectAttempts, 2u) << "no third attempt";
    EXPECT_TRUE(events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty()) << "the stream stays";
}

// Versions 1.3 to 1.6 are reported as they are. 1.2 is reported as 1.0, and 0x0107, above the
// versions known here, falls back to 1.4 with a log line.
TEST_F(Avrcp, ThePhonesVersionIsReported)
{
    struct Case {
        uint16_t version;
        uint32_t value;
    } cases[] = {
        {0x0100, QJMEDIA_AVRCP_VERSION_1_0}, {0x0102, QJMEDIA_AVRCP_VERSION_1_0}, {0x0103, QJMEDIA_AVRCP_VERSION_1_3},
        {0x0104, QJMEDIA_AVRCP_VERSION_1_4}, {0x0105, QJMEDIA_AVRCP_VERSION_1_5}, {0x0106, QJMEDIA_AVRCP_VERSION_1_6},
        {0x0107, QJMEDIA_AVRCP_VERSION_1_4},
    };
    create();
    for (const Case& c : cases) {
        // One service serves all rounds, so the version has to be set before each connect; it is
        // reported with the connection.
        STACKKIT_AvrcpSetVersion(kPhone, c.version, 0x01C1);
        STACKKIT_AvrcpConnect(kPhone);
        ASSERT_TRUE(waitFor(controlConnected)) << std::hex << c.version;
        EXPECT_EQ(updates(QJMEDIA_UPDATE_AVRCP_CONNECTION).back().value, c.value) << std::hex << c.version;
        STACKKIT_AvrcpDisconnect(kPhone, 0x13);
        ASSERT_TRUE(waitFor([] { return !events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }));
        EXPECT_EQ(updates(QJMEDIA_UPDATE_AVRCP_CONNECTION).back().value, QJMEDIA_AVRCP_DISCONNECTED);
        // Without clearing, the next round's wait for the disconnect would be met by this round's
        // event.
        clearEvents();
    }
    EXPECT_TRUE(waitFor([] { return lib().logHas("AVRCP Connected version > 1.4 (0x0107)"); }));
}

// The phone's range of 0 to 127 is mapped to 0 to 100 for the application. 127 gives 100 and 0
// gives 0; 64 lies near 50, and its expected value comes from the conversion helper so that the
// rounding agrees.
TEST_F(Avrcp, ThePhonesAbsoluteVolumeReachesTheApplication)
{
    controlUp();
    struct Case {
        uint8_t volume;
        uint32_t data;
    } cases[] = {
        {127, 100},
        {64, QJUTILS_RangeConversion(0, 127, 0, 100, 64)},
        {0, 0},
    };
    for (const Case& c : cases) {
        STACKKIT_AvrcpSetAbsoluteVolume(kPhone, c.volume);
        ASSERT_TRUE(waitFor([] { return !updates(QJMEDIA_UPDATE_ABS_VOLUME).empty(); })) << int{c.volume};
        EXPECT_EQ(updates(QJMEDIA_UPDATE_ABS_VOLUME)[0].data, c.data) << int{c.volume};
        EXPECT_EQ(updates(QJMEDIA_UPDATE_ABS_VOLUME)[0].fid, QJMEDIA_FID_NONE);
        clearEvents();
    }

    // The phone registers for volume changes once a connection; the application answers it.
    STACKKIT_AvrcpRegisterVolume(kPhone);
    // The second registration on the same connection must not be reported again, which the count
    // of one checks after settling.
    STACKKIT_AvrcpRegisterVolume(kPhone);
    ASSERT_TRUE(waitFor([] { return !updates(QJMEDIA_UPDATE_VOLUME_REGISTERED).empty(); }));
    settle();
    EXPECT_EQ(updates(QJMEDIA_UPDATE_VOLUME_REGISTERED).size(), 1u);
    EXPECT_EQ(updates(QJMEDIA_UPDATE_VOLUME_REGISTERED)[0].value, 1u);
    EXPECT_EQ(QJMEDIA_MediaNotifyLocalVolume(kMedia, 90), QJSTATUS_OK);
    // The local volume reaches the phone's side as given, 90 for 90, without the conversion
    // applied in the other direction.
    EXPECT_EQ(avrcpState().localVolume, 90);
    EXPECT_EQ(QJMEDIA_MediaNotifyLocalVolume({3, QUENTA_SERVICE_MEDIA_AUDIO}, 90), QJSTATUS_ERROR);
}

TEST_F(Avrcp, WithoutA2dpTheAbsoluteVolumeIsIgnored)
{
    QJMEDIA_ServiceSettings s = defaults();
    s.a2dpEnabled = 0;
    create(s);
    STACKKIT_AvrcpConnect(kPhone);
    ASSERT_TRUE(waitFor(controlConnected));
    STACKKIT_AvrcpSetAbsoluteVolume(kPhone, 127);
    // Nothing is expected to arrive, so there is no event to wait for; the library has to run idle
    // before the empty list proves anything.
    settle();
    EXPECT_TRUE(updates(QJMEDIA_UPDATE_ABS_VOLUME).empty());
}

// The same kind of key is tried in three states: before the stream, right after its start, and
// once the suppression window has passed. Only the last gives an update.
TEST_F(Avrcp, ThePhonesVolumeKeysWorkOnlyWhileStreamingAndNotRightAfterItsStart)
{
    controlUp();
    STACKKIT_AvrcpSendKey(kPhone, AVRCP_POP_VOLUME_UP);
    ASSERT_TRUE(waitFor([] { return lib().logHas("Ignore Volume Up"); }));
    phoneStreams();
    // The stream's start opens the suppression window on the worker.
    ASSERT_TRUE(waitFor([] { return librarySettled(); }));
    STACKKIT_AvrcpSendKey(kPhone, AVRCP_POP_VOLUME_DOWN);
    ASSERT_TRUE(waitFor([] { return lib().logHas("Ignore Volume Down"); })) << "suppressed after the start";
    // Lets 1100 ms pass on the library's clock, enough for the suppression window to close.
    ASSERT_TRUE(advanceUntil([] { return false; }, 100, 1100) == false);
    STACKKIT_AvrcpSendKey(kPhone, AVRCP_POP_VOLUME_DOWN);
    // A volume key reaches the application as the same kind of update as an absolute volume.
    ASSERT_TRUE(waitFor([] { return !updates(QJMEDIA_UPDATE_ABS_VOLUME).empty(); }));
    EXPECT_TRUE(waitFor([] { return lib().logHas("Volume Down"); }));
    EXPECT_EQ(avrcpState().keyResponse, AVRCP_RESPONSE_ACCEPTED);
    STACKKIT_AvrcpSendKey(kPhone, AVRCP_POP_PLAY);
    ASSERT_TRUE(waitFor([] { return avrcpState().keyResponse == AVRCP_RESPONSE_NOT_IMPLEMENTED; }))
        << "the head unit has no player";
}

} // namespace
} // namespace quenta::test
