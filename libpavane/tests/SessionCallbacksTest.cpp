// Tests of the session delegate.

#include "libpavane/Sources/Core/CarPlaySessionCallbacks.h"
#include "libpavane/Sources/Core/IAP2overCarPlayManager.h"
#include "libpavane/tests/CFDescribe.h"
#include "libpavane/tests/SessionFixture.h"
#include "platform/plumex/TraceLevels.h"
#include "testsupport/LogMatchers.h"

namespace {

using airplay::testing::Phone;
using pavanetest::describe;
using pavanetest::SessionFixture;

// A dictionary of string keys for the phone's parameters; the values are taken over.
class Params {
public:
    // The CFType callbacks make the dictionary retain what it is given and release it on removal,
    // which is what lets set() give up its own reference. A capacity of 0 sets no limit on the
    // entries.
    Params()
        : mDictionary(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                &kCFTypeDictionaryValueCallBacks))
    {
    }
    // Drops the one reference this object owns; a dictionary handed out through retained() lives
    // on in its container.
    ~Params() { CFRelease(mDictionary); }
    Params(const Params&) = delete;
    Params& operator=(const Params&) = delete;

    // The value must be a non-null reference that the caller owns, because CFRelease does not
    // accept null. The dictionary takes its own reference first, so the release leaves it as the
    // owner. Setting a key again replaces the earlier value.
    Params& set(const char* key, CFTypeRef value)
    {
        CFDictionarySetValue(mDictionary, CFSTR(key), value);
        CFRelease(value);
        return *this;
    }
    // The text must be valid UTF-8: creation answers null otherwise, and set() cannot take a null.
    Params& text(const char* key, const std::string& value)
    {
        return set(key, CFStringCreateWithCString(nullptr, value.c_str(), kCFStringEncodingUTF8));
    }
    Params& number(const char* key, int64_t value) { return set(key, CFNumberCreateInt64(value)); }
    // A borrowed reference, good for as long as this object lives; use retained() where the
    // receiver will release it.
    CFDictionaryRef get() const { return mDictionary; }
    // Hands the dictionary to a containing value (a new reference).
    CFTypeRef retained() const { return CFRetain(mDictionary); }

private:
    CFMutableDictionaryRef mDictionary;
};

class SessionDelegate : public SessionFixture {
protected:
    // Calls the delegate function directly, with the fixture as its context, the same pointer that
    // SetUp puts in the server delegate. The parameters may be null, and no response is asked for.
    OSStatus control(const char* command, CFDictionaryRef params)
    {
        return CarPlaySessionCallbacks::handleSessionControl(Phone::session(), CFSTR(command), nullptr, params,
                                                             nullptr, this);
    }
    // The text is made before the value is released. The answer may be null, hence the null-safe
    // release.
    std::string modesAnswer(OSStatus* status)
    {
        CFTypeRef value =
            CarPlaySessionCallbacks::handleSessionCopyProperty(Phone::session(), CFSTR("modes"), nullptr, status, this);
        const std::string text = describe(value);
        CFReleaseNullSafe(value);
        return text;
    }
};

TEST_F(SessionDelegate, SessionLifeReachesTheHostInOrder)
{
    ASSERT_EQ(Phone::startSession(kAirPlayTransportType_USB), kNoErr);
    EXPECT_EQ(mManager->getAirPlaySessionNoRetain(), Phone::session());
    EXPECT_FALSE(mManager->isWirelessSession());
    ASSERT_EQ(Phone::endSession(), kNoErr);
    EXPECT_EQ(mManager->getAirPlaySessionNoRetain(), nullptr);
    // The whole list is compared, so an extra callback, a missing one or a changed order fails the
    // test.
    EXPECT_EQ(mRecord.calls(), (std::vector<std::string>{"onSessionCreated", "onSessionInitialize", "onSessionStarted",
                                                         "onSessionFinalized"}));
    // The list can be expected empty because SetUp clears the calls that making the transport
    // recorded.
    EXPECT_TRUE(IAP2::recordedCalls().empty()) << "a wired session neither opens nor closes the iAP2 link";
}

TEST_F(SessionDelegate, WirelessSessionCarriesTheIap2Link)
{
    ASSERT_EQ(Phone::startSession(kAirPlayTransportType_WiFiDirect), kNoErr);
    EXPECT_TRUE(mManager->isWirelessSession());
    EXPECT_EQ(IAP2::recordedCalls(), (std::vector<std::string>{"connectionState(1, 30)", "connectionMode(4, 30)",
                                                                "carPlaySupport(3, 30)"}));
    // Drops the three calls of the session start, so that the next comparison sees just what
    // ending the session adds.
    IAP2::clearRecordedCalls();
    ASSERT_EQ(Phone::endSession(), kNoErr);
    // The connection is reported as state 0 before the run loop is detached, and the comparison
    // holds that order.
    EXPECT_EQ(IAP2::recordedCalls(),
              (std::vector<std::string>{"connectionState(0, 30)", "iAP2LinkCtrlRunLoopDetached()"}));
}

TEST_F(SessionDelegate, AppStatesCarryOverToTheNextSession)
{
    // The modes the phone sets during a session, and the three app states expected as initial
    // modes once it has ended.
    struct Case {
        AirPlayModeState modes;
        int32_t speech;
        int32_t phoneCall;
        int32_t turnByTurn;
    };
    // An app state held by entity 2 comes back as 1; entity 1 or 0 comes back as -1. In the first
    // row the phone call, speech and turn-by-turn entities are 2, 2 and 2, the 1 before the last
    // being the speech mode, so the result is 1, 1, 1.
    const Case cases[] = {
        {{1, 1, 1, 1, 2, 2, 1, 2}, 1, 1, 1},   // the head unit owns all three
        {{1, 1, 1, 1, 1, 1, 2, 1}, -1, -1, -1}, // the phone owns them
        {{1, 1, 1, 1, 0, 0, 0, 0}, -1, -1, -1},
    };
    // Every row needs a full session of its own, since the initial modes are read after the end.
    // The second row also shows that a later session overwrites the 1s left by the first.
    for (const Case& c : cases) {
        ASSERT_EQ(Phone::startSession(kAirPlayTransportType_USB), kNoErr);
        ASSERT_EQ(Phone::changeModes(c.modes), kNoErr);
        ASSERT_EQ(Phone::endSession(), kNoErr);
        const AirPlayModeChanges initial = mManager->getInitialModesRaw();
        EXPECT_EQ(initial.speech, c.speech);
        EXPECT_EQ(initial.phoneCall, c.phoneCall);
        EXPECT_EQ(initial.turnByTurn, c.turnByTurn);
    }
}

TEST_F(SessionDelegate, ModesAnswerFollowsWhoOwnsTheScreen)
{
    ASSERT_EQ(Phone::startSession(kAirPlayTransportType_USB), kNoErr);
    AirPlayModeChanges initial{};
    // These constraints differ from those of the borrow entry below, so the answer tells which of
    // the two was used.
    initial.screen = {kCarPlayTransferType_Borrow, 500, 500, 500, nullptr};
    initial.mainAudio = {kCarPlayTransferType_Take, 500, 1000, 500, nullptr};
    // Speech and turn-by-turn stay 0 and are absent from the expected answers, while the -1 shows
    // up as phoneCall:-1.
    initial.phoneCall = -1;
    mManager->setInitialModesRaw(initial);
    AirPlayModeChanges borrow{};
    borrow.screen = {kCarPlayTransferType_Borrow, 500, 100, 1000, "nav"};
    mManager->setBorrowModesRaw(borrow);

    // The head unit owns screen and audio: the configured transfers, the borrow entry for a borrow.
    ASSERT_EQ(Phone::changeModes({2, 2, 2, 2, 0, 0, 0, 0}), kNoErr);
    // Starts as an error, so that kNoErr afterwards proves the callback wrote the status.
    OSStatus status = kUnknownErr;
    // The screen is a borrow, so its 500/100/1000 and "nav" come from the borrow entry and not
    // from the initial 500/500/500. The main audio is a take and keeps its configured
    // 500/1000/500.
    EXPECT_EQ(modesAnswer(&status),
              "{screen:{type:3,priority:500,takeConstraint:100,borrowOrUnborrowConstraint:1000,borrowID:\"nav\"},"
              "mainAudio:{type:1,priority:500,takeConstraint:1000,borrowOrUnborrowConstraint:500},phoneCall:-1}");
    EXPECT_EQ(status, kNoErr);
    // Answering a borrow counts one for that resource; the take of the main audio counts none.
    EXPECT_EQ(mManager->getScreenBorrowCount(), 1u);
    EXPECT_EQ(mManager->getMainAudioBorrowCount(), 0u);

    // The phone owns both: take / nice to have / anytime / anytime whatever was configured.
    ASSERT_EQ(Phone::changeModes({1, 1, 1, 1, 0, 0, 0, 0}), kNoErr);
    // The configured borrow is dropped along with its ID, and the main audio's take constraint
    // falls from 1000 to 100. The phone call state is still the configured one.
    EXPECT_EQ(modesAnswer(&status),
              "{screen:{type:1,priority:100,takeConstraint:100,borrowOrUnborrowConstraint:100},"
              "mainAudio:{type:1,priority:100,takeConstraint:100,borrowOrUnborrowConstraint:100},phoneCall:-1}");

    // A property the delegate does not know gives a null value and an error status, so there is
    // nothing to release.
    CFTypeRef other = CarPlaySessionCallbacks::handleSessionCopyProperty(Phone::session(), CFSTR("volume"), nullptr,
                                                                         &status, this);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(status, kUnsupportedErr);
}

TEST_F(SessionDelegate, ModesChangedReachTheHostNormalised)
{
    ASSERT_EQ(Phone::startSession(kAirPlayTransportType_USB), kNoErr);
    // The second value, 5, and the seventh, 7, are out of range and reach the host as 0; the other
    // six pass unchanged.
    ASSERT_EQ(Phone::changeModes({1, 5, 2, 2, 1, 1, 7, 0}), kNoErr);
    EXPECT_THAT(mRecord, pavanetest::Recorded("onModesChanged 1/0/2/2/1/1/0/0"));
}

TEST_F(SessionDelegate, SessionControls)
{
    ASSERT_EQ(Phone::startSession(kAirPlayTransportType_WiFi), kNoErr);
    // The wireless start has already recorded link and host calls; both lists are cleared so that
    // the comparisons at the end cover the controls alone.
    IAP2::clearRecordedCalls();
    mRecord.clear();

    Params bluetooth;
    // Given in lower case and expected in upper case, both at the host and in the iAP2 event.
    bluetooth.text("deviceID", "a0:b1:c2:d3:e4:f5");
    EXPECT_EQ(control("disableBluetooth", bluetooth.get()), kNoErr);
    Params noDevice;
    // Without the device ID the control fails before the host is told, which is why the list below
    // holds a single onDisableBluetooth.
    EXPECT_EQ(control("disableBluetooth", noDevice.get()), kNotFoundErr);

    Params hid;
    // Mode 7 is unknown and reaches the host as 0, yet the control succeeds. The uuid is read as
    // hexadecimal: "1A" becomes 26, and "ff" below becomes 255.
    hid.number("hidInputMode", 7).text("uuid", "1A");
    EXPECT_EQ(control("hidSetInputMode", hid.get()), kNoErr);
    Params hidValid;
    hidValid.number("hidInputMode", 3).text("uuid", "ff");
    EXPECT_EQ(control("hidSetInputMode", hidValid.get()), kNoErr);
    Params hidNoMode;
    hidNoMode.text("uuid", "1");
    EXPECT_EQ(control("hidSetInputMode", hidNoMode.get()), kNotFoundErr);

    // An unknown command is refused even with null parameters, and is logged as an error with its
    // name.
    EXPECT_EQ(control("reboot", nullptr), kUnsupportedErr);
    EXPECT_EQ(mCapture.levelOf("Unsupported session control request command = reboot"), plumex::kTraceError);

    EXPECT_EQ(mRecord.calls(), (std::vector<std::string>{"onDisableBluetooth A0:B1:C2:D3:E4:F5",
                                                         "onHidSetInputMode 0 26", "onHidSetInputMode 3 255"}));
    EXPECT_EQ(IAP2::recordedCalls(),
              (std::vector<std::string>{"iAP2DisableBluetoothEvent(30, 1, A0:B1:C2:D3:E4:F5)"}));
}

TEST_F(SessionDelegate, IapMessagesFromThePhone)
{
    ASSERT_EQ(Phone::startSession(kAirPlayTransportType_WiFi), kNoErr);
    IAP2::clearRecordedCalls();
    // The closing zero byte must arrive too: the length comes from the data object, here 3, and
    // not from a terminator.
    const uint8_t bytes[] = {0xff, 0x5a, 0x00};
    Params message;
    message.set("data", CFDataCreate(nullptr, bytes, sizeof bytes));
    EXPECT_EQ(control("iAPSendMessage", message.get()), kNoErr);
    EXPECT_EQ(IAP2::recordedCalls(), (std::vector<std::string>{"processInBoundTraffic(ff5a00, 3)"}));

    Params empty;
    EXPECT_EQ(control("iAPSendMessage", empty.get()), kNotFoundErr);
    EXPECT_THAT(mCapture, zorv::test::Logged("\"CFDictionaryCopyData failed\""));
    Params wrong;
    // A present key with a value of the wrong type is told apart from a missing key by its error
    // code.
    wrong.text("data", "text");
    EXPECT_EQ(control("iAPSendMessage", wrong.get()), kUnsupportedDataErr);
    EXPECT_EQ(IAP2::recordedCalls().size(), 1u) << "nothing more reached the link controller";
}

TEST_F(SessionDelegate, DataToThePhoneNeedsASession)
{
    std::shared_ptr<IAP2overCarPlayTransport> transport = IAP2overCarPlayTransport::getInstance();
    IAP2::ByteArray bytes({0x40, 0x40});
    EXPECT_EQ(transport->SendDataToDevice(bytes, false, iAP2_WIFI), kUnknownErr);
    EXPECT_THAT(mCapture, zorv::test::Logged("airPlaySession is null"));

    ASSERT_EQ(Phone::startSession(kAirPlayTransportType_WiFi), kNoErr);
    // Leaves just the calls made by the send, so that exactly one can be expected.
    Phone::clearCalls();
    EXPECT_EQ(transport->SendDataToDevice(bytes, false, iAP2_WIFI), kNoErr);
    const std::vector<std::string> calls = Phone::calls();
    ASSERT_EQ(calls.size(), 1u);
    // rfind with position 0 matches at the start alone, so this checks which function was called
    // and leaves its arguments open.
    EXPECT_EQ(calls[0].rfind("AirPlayReceiverSessionSendiAPMessage(", 0), 0u) << calls[0];
}

TEST_F(SessionDelegate, LinkControllerCallbacks)
{
    std::shared_ptr<IAP2overCarPlayTransport> transport = IAP2overCarPlayTransport::getInstance();
    // The transport made in SetUp is the monitor that the link controller reports to, so the calls
    // below go straight into it.
    EXPECT_EQ(IAP2::registeredMonitor(), transport.get());
    struct Case {
        ConnectionPath path;
        IAP2ControlSessionState state;
        bool stops;
    };
    // On the WiFi path the states 0, 2, 3 and 5 lead to link calls, while 1 and 4 do not. State 0
    // on the Bluetooth path leads to none, so the path counts as well as the state.
    const Case cases[] = {{iAP2_WIFI, 0, true},  {iAP2_WIFI, 1, false}, {iAP2_WIFI, 2, true},
                          {iAP2_WIFI, 3, true},  {iAP2_WIFI, 4, false}, {iAP2_WIFI, 5, true},
                          {iAP2_BT, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.path) + "/" + std::to_string(c.state));
        IAP2::clearRecordedCalls();
        IAP2::registeredMonitor()->iAP2ControlSessionStateFunc(c.path, c.state);
        EXPECT_EQ(!IAP2::recordedCalls().empty(), c.stops);
    }
    // Reports the framework only logs, with the path by its name.
    IAP2::clearRecordedCalls();
    IAP2::registeredMonitor()->LaunchDevice(iAP2_WIFI, 2);
    CarPlayWorkingInfo info{7};
    // A path without a name is logged as "?" instead of failing.
    IAP2::registeredMonitor()->CarPlayWorkingStateFunc(static_cast<ConnectionPath>(99), &info);
    EXPECT_THAT(mCapture, zorv::test::Logged("LaunchDevice: connPath[iAP2_WIFI], DeviceLaunchMode[2]"));
    EXPECT_THAT(mCapture, zorv::test::Logged("CarPlayWorkingStateFunc: connPath[?], CarPlayWorkingInfo[7]"));
    EXPECT_TRUE(IAP2::recordedCalls().empty());
    IAP2::registeredMonitor()->StartCarPlay(iAP2_WIFI);
    EXPECT_EQ(IAP2::recordedCalls(),
              (std::vector<std::string>{"carPlaySupport(1, 30)", "iAP2LinkCtrlRunLoopAttached()"}));
}

TEST_F(SessionDelegate, RequestsOfThePhone)
{
    ASSERT_EQ(Phone::startSession(kAirPlayTransportType_USB), kNoErr);
    mRecord.clear();
    CarPlaySessionCallbacks::handleRequestUI(Phone::session(), CFSTR("maps:"), this);
    // The host's listener takes a string, so a null URL arrives as the word nullptr and the call
    // is not dropped.
    CarPlaySessionCallbacks::handleRequestUI(Phone::session(), nullptr, this);
    CarPlaySessionCallbacks::handleDuckAudio(Phone::session(), 0.5, 0.25, this);
    CarPlaySessionCallbacks::handleUnduckAudio(Phone::session(), 0.75, this);
    // The feedback type is translated, not passed on: 1 reaches the host as 2, and the unknown 3
    // as 0. The device number 9 stays as it is.
    CarPlaySessionCallbacks::handlePerformHapticFeedback(Phone::session(), 1, 9, this);
    CarPlaySessionCallbacks::handlePerformHapticFeedback(Phone::session(), 3, 9, this);
    EXPECT_EQ(mRecord.calls(),
              (std::vector<std::string>{"onRequestUI maps:", "onRequestUI nullptr", "onDuckAudio 0.500000 0.250000",
                                        "onUnduckAudio 0.750000", "onPerformHapticFeedback 2 9",
                                        "onPerformHapticFeedback 0 9"}));
}

TEST_F(SessionDelegate, ChangeModesCompletions)
{
    ASSERT_EQ(Phone::startSession(kAirPlayTransportType_USB), kNoErr);
    // Sets the current modes that a completion starts from, and falls back to when it fails.
    ASSERT_EQ(Phone::changeModes({2, 2, 2, 2, 0, 0, 0, 0}), kNoErr);
    mRecord.clear();

    Params speech;
    speech.number("appStateID", 1).number("entity", 1).number("speechMode", 2);
    Params call;
    call.number("appStateID", 2).number("entity", 1);
    Params unknown;
    // An unknown app state is logged and skipped; the entries beside it still take effect.
    unknown.number("appStateID", 9);
    CFMutableArrayRef appStates = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    // The array retains each dictionary, and the Params objects still release their own references
    // at the end of the test.
    for (const Params* entry : {&speech, &call, &unknown}) {
        CFArrayAppendValue(appStates, entry->get());
    }
    Params screen;
    screen.number("resourceID", 1).number("entity", 1).number("permanentEntity", 2);
    CFMutableArrayRef resources = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(resources, screen.get());
    Params inner;
    // Both arrays are handed over here, so they must not be released again afterwards.
    inner.set("appStates", appStates).set("resources", resources);
    Params completion;
    // set() releases what it is given, so it needs a reference of its own beside the one that
    // inner holds.
    completion.set("params", inner.retained());

    // Starting from 2/2/2/2/0/0/0/0, the screen entry gives 1/2, the call gives 1 and speech gives
    // 1 with mode 2. Main audio and turn-by-turn are not mentioned and keep 2/2 and 0, hence
    // 1/2/2/2/1/1/2/0.
    CarPlaySessionCallbacks::handleChangeModesComplete(kNoErr, completion.get(), nullptr);
    // With an error status the completion's contents are ignored and the host gets the current
    // modes, which the successful completion before it left unchanged.
    CarPlaySessionCallbacks::handleChangeModesComplete(kUnknownErr, completion.get(), nullptr);
    Params noParams;
    // A success without "params" is reported to the host as -1, again with the current modes.
    CarPlaySessionCallbacks::handleChangeModesComplete(kNoErr, noParams.get(), nullptr);
    EXPECT_EQ(mRecord.calls(), (std::vector<std::string>{"onChangeModesComplete 0 1/2/2/2/1/1/2/0",
                                                         "onChangeModesComplete -1 2/2/2/2/0/0/0/0",
                                                         "onChangeModesComplete -1 2/2/2/2/0/0/0/0"}));
    EXPECT_THAT(mCapture, zorv::test::Logged("Unknown AppState ID(9)"));
    EXPECT_THAT(mCapture, zorv::test::Logged("CFDictionaryGetCFDictionary() failed: params"));

    ASSERT_EQ(Phone::endSession(), kNoErr);
    mRecord.clear();
    CarPlaySessionCallbacks::handleChangeModesComplete(kNoErr, completion.get(), nullptr);
    EXPECT_TRUE(mRecord.calls().empty()) << "without a session the host hears nothing";
}

} // namespace
