// Phones attached over USB: new ones enter the discovered list, known ones are refreshed and
// reconnected or queued by the operation mode, and the media client hears of what is not
// projected.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/handlers/vorsk/tests/VorskScenario.h"
#include "testsupport/IsolatedCases.h"

namespace {

using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;
using vorsktest::usbInfo;
using vorsktest::VorskScenario;

using vorsktest::kPort1;
// The log line up to the device id. With an id appended it matches the reconnect of that phone, as
// in "_deviceId:3"; alone it matches a reconnect of whichever phone, which is what the checks for
// zero lines need.
const char* const kReconnectOneOf = "[HDLR][sendEventReconnectOneToReconnectManager] _deviceId:";

// Its cases need a process of their own: the discovered-device list and the known-device list are singletons of the process, made on first use and never
// reset, and each case must meet them as a new process has them.
ZORV_ISOLATED_CASES("VorskAttachScenario.*");

// All rows run in one scenario, so the discovered list grows from row to row while the sent events
// are forgotten before each. A row therefore needs a serial of its own, or it would meet the
// record of an earlier one.
TEST(VorskAttachScenario, NewDevicesEnterTheDiscoveredListAndTheMediaClientHearsOfMediaDevices)
{
    struct Case {
        const char* what;
        TECHNOLOGY_e technology;
        const char* reportedSerial;
        // The serial is stored without its dashes: AB-12-CD becomes AB12CD, and the lookup has to
        // use that form.
        const char* storedSerial;
        // Decides the media notice for Android phones: the row with 6 expects one, the row with 0
        // none. The Apple row expects one with 0 as well.
        uint32_t devType;
        std::vector<TECHNOLOGY_e> supported;
        std::vector<TECHNOLOGY_e> notSupported;
        size_t mediaNotices;
    };
    // The Apple phone has to stay the first row, since the check after the loop expects it to hold
    // id 1.
    const std::vector<Case> cases = {
        {"Apple phone", TECH_CARPLAY_WIRED, "AB-12-CD", "AB12CD", 0, {TECH_CARPLAY_WIRED, TECH_BCL_IOS_WIRED},
         {TECH_ANDROIDAUTO_WIRED}, 1},
        {"Android phone in MTP mode", TECH_ANDROIDAUTO_WIRED, "MTP1", "MTP1", 6,
         {TECH_ANDROIDAUTO_WIRED, TECH_MIRRORLINK_WIRED}, {TECH_CARPLAY_WIRED}, 1},
        {"Android phone, not MTP", TECH_ANDROIDAUTO_WIRED, "PLAIN1", "PLAIN1", 0,
         {TECH_ANDROIDAUTO_WIRED, TECH_MIRRORLINK_WIRED}, {}, 0},
        // The CarLife bit that HiCar brings does not feed the CarLife rule in the same pass.
        {"HiCar phone", TECH_HICAR_WIRED, "HC1", "HC1", 0, {TECH_HICAR_WIRED, TECH_BCL_ANDROID_WIRED},
         {TECH_ANDROIDAUTO_WIRED, TECH_MIRRORLINK_WIRED}, 0},
    };
    VorskScenario scenario;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Also restarts the count of media notices, which is why the rows can state their own
        // number instead of a running total.
        scenario.forgetSent();
        const USB_INFO_s info = usbInfo(c.reportedSerial, kPort1, c.devType);
        EXPECT_TRUE(scenario.notice(DETECT_ADD, c.technology, info));

        std::string deviceId;
        ASSERT_TRUE(scenario.discoveredHasSerial(c.storedSerial, deviceId));
        // The state is a set of bits, so the rows test the SUPPORTED bit and leave others open.
        for (TECHNOLOGY_e technology : c.supported) {
            EXPECT_TRUE(scenario.discoveredState(deviceId, technology) & SESSION_STATE_SUPPORTED) << technology;
        }
        for (TECHNOLOGY_e technology : c.notSupported) {
            EXPECT_FALSE(scenario.discoveredState(deviceId, technology) & SESSION_STATE_SUPPORTED) << technology;
        }
        EXPECT_FALSE(scenario.sent(QLM_COMM_MSG_NOTICE_TO_APP).empty()) << "the discovered list is announced";
        EXPECT_EQ(scenario.mediaNotices(), c.mediaNotices);
        EXPECT_TRUE(scenario.sent(QLM_COMM_MSG_ACTION_TO_VORSK).empty()) << "an attach switches no USB mode";
        EXPECT_TRUE(scenario.sent(QLM_COMM_MSG_ACTION_TO_CORE).empty());
    }
    std::string first;
    ASSERT_TRUE(scenario.discoveredHasSerial("AB12CD", first));
    EXPECT_EQ(first, "1") << "the first device gets the smallest free id";
    // The stored record is read inside an event, like the other list accesses. Its id joins 1452,
    // 4776 and the serial without dashes, so the cleaned serial is the one that goes into the USB
    // id.
    const std::string usbId = scenario.inEvent([&] {
        USB_INFO_s stored;
        QlmDiscoverdDeviceList::getInstance()->getUsbInfo(first, stored);
        return stored.usbID;
    });
    EXPECT_EQ(usbId, "14524776AB12CD");
}

// The same notice as the USB device service sends it, through the policy manager and the
// procedure.
TEST(VorskAttachScenario, AttachNoticeReachesTheHandlerThroughTheDaemon)
{
    VorskScenario scenario;
    auto& harness = scenario.mScenario.mHarness;

    // post() hands the event to the daemon, and drain() then runs it; the handler is not called
    // directly as notice() would do.
    ASSERT_TRUE(harness.post(
        std::make_unique<EventNotifyFromVorsk>(DETECT_ADD, TECH_ANDROIDAUTO_WIRED, usbInfo("MTP-9", kPort1, 6))));
    ASSERT_TRUE(harness.drain());

    std::string deviceId;
    ASSERT_TRUE(scenario.discoveredHasSerial("MTP9", deviceId));
    EXPECT_TRUE(scenario.discoveredState(deviceId, TECH_ANDROIDAUTO_WIRED) & SESSION_STATE_SUPPORTED);
    EXPECT_EQ(scenario.mediaNotices(), 1u);
}

// A phone attached during a call only has its lists updated; it is offered to the media client.
TEST(VorskAttachScenario, CallModeAttachReconnectsNothing)
{
    VorskScenario scenario;
    // LAST_CONNECTED is set on purpose: in the reconnect mode such a phone is queued, so here it
    // is the call mode alone that keeps it from being reconnected. TEMP_NOT_AVAILABLE is there for
    // the attach to clear.
    scenario.mScenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{
        "8", "", "CALL8", kPort1,
        {{TECH_CARPLAY_WIRED, SESSION_STATE_SUPPORTED | SESSION_STATE_LAST_CONNECTED | SESSION_STATE_TEMP_NOT_AVAILABLE}}}));
    scenario.inEvent([&] {
        scenario.mVorsk.setOpMode(OPMODE_CALL);
        return 0;
    });
    // Drops what the preparation sent, so that the single media notice below belongs to the
    // attach.
    scenario.forgetSent();
    plumex::LogCapture capture;

    EXPECT_TRUE(scenario.notice(DETECT_ADD, TECH_CARPLAY_WIRED, usbInfo("CALL8", kPort1)));

    EXPECT_FALSE(scenario.mScenario.mHarness.knownSessionState("8", TECH_CARPLAY_WIRED) &
                 SESSION_STATE_TEMP_NOT_AVAILABLE);
    // A reconnect can start in two ways, by the queue of the running pass or by an immediate event
    // to the reconnect manager. This check and the log check after it rule out both.
    EXPECT_FALSE(scenario.inEvent([&] { return scenario.mList.checkUsbAddInReconnList("8", true); }));
    EXPECT_THAT(capture, zorv::test::LoggedTimes(kReconnectOneOf, 0u));
    EXPECT_EQ(scenario.mediaNotices(), 1u);
}

TEST(VorskAttachScenario, IPodOnlyReachesTheMediaClientAndAnEmptySerialNothing)
{
    VorskScenario scenario;
    // The return value does not tell whether the media client was informed: an iPod gives false
    // and still causes a notice.
    EXPECT_FALSE(scenario.notice(DETECT_ADD, TECH_IPOD_WIRED, usbInfo("IPOD1", kPort1)));
    EXPECT_FALSE(scenario.notice(DETECT_ADD, TECH_CARPLAY_WIRED, usbInfo("", kPort1)));
    std::string deviceId;
    EXPECT_FALSE(scenario.discoveredHasSerial("IPOD1", deviceId));
    // One notice after two calls: the iPod's. The phone without a serial added none.
    EXPECT_EQ(scenario.mediaNotices(), 1u);
    EXPECT_TRUE(scenario.sent(QLM_COMM_MSG_NOTICE_TO_APP).empty()) << "no list changed";

    // Nothing was forgotten since the attach, so the removal brings the running count from 1 to 2.
    EXPECT_FALSE(scenario.notice(DETECT_REMOVE, TECH_IPOD_WIRED, usbInfo("IPOD1", kPort1)));
    EXPECT_EQ(scenario.mediaNotices(), 2u) << "the removal is told too";
}

TEST(VorskAttachScenario, SecondAttachOfAnAvailableDiscoveredPhoneChangesNothing)
{
    VorskScenario scenario;
    ASSERT_TRUE(scenario.notice(DETECT_ADD, TECH_CARPLAY_WIRED, usbInfo("TWICE", kPort1)));
    // The first attach announces the list and informs the media client. Without this call its
    // events would hide whether the second attach stays silent.
    scenario.forgetSent();
    plumex::LogCapture capture;

    // Still true: a phone that is already listed counts as handled, even though nothing changes.
    EXPECT_TRUE(scenario.notice(DETECT_ADD, TECH_CARPLAY_WIRED, usbInfo("TWICE", kPort1)));

    EXPECT_THAT(capture, zorv::test::Logged("Already exists in mDiscoveredDeviceList! Return!"));
    EXPECT_TRUE(scenario.sent(QLM_COMM_MSG_NOTICE_TO_APP).empty());
    EXPECT_EQ(scenario.mediaNotices(), 0u) << "the media list still holds it";
    std::string deviceId;
    ASSERT_TRUE(scenario.discoveredHasSerial("TWICE", deviceId));
    EXPECT_EQ(deviceId, "1") << "no second record";
}

TEST(VorskAttachScenario, KnownPhoneInTheNormalModeBecomesAvailableAndIsReconnectedOnce)
{
    VorskScenario scenario;
    // Both technologies start as not available, but CarPlay alone carries LAST_CONNECTED. One
    // attach has to make both available and reconnect the phone once, not once per technology.
    scenario.mScenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{
        "3", "", "KNOWN3", kPort1,
        {{TECH_CARPLAY_WIRED, SESSION_STATE_SUPPORTED | SESSION_STATE_TEMP_NOT_AVAILABLE | SESSION_STATE_LAST_CONNECTED},
         {TECH_BCL_IOS_WIRED, SESSION_STATE_SUPPORTED | SESSION_STATE_TEMP_NOT_AVAILABLE}}}));
    scenario.scanFinished();
    scenario.grantCarPlayPermissions();
    scenario.forgetSent();
    plumex::LogCapture capture;

    EXPECT_TRUE(scenario.notice(DETECT_ADD, TECH_CARPLAY_WIRED, usbInfo("KNOWN3", kPort1)));

    auto& harness = scenario.mScenario.mHarness;
    EXPECT_FALSE(harness.knownSessionState("3", TECH_CARPLAY_WIRED) & SESSION_STATE_TEMP_NOT_AVAILABLE);
    // The notice names CarPlay, yet the mark of the other technology in the same record goes too.
    EXPECT_FALSE(harness.knownSessionState("3", TECH_BCL_IOS_WIRED) & SESSION_STATE_TEMP_NOT_AVAILABLE);
    EXPECT_EQ(scenario.inEvent([] { return QlmKnownDeviceList::getInstance()->getMediumState("3", TECH_CARPLAY_WIRED); }),
              MEDIUM_STATE_INSERTED);
    EXPECT_THAT(capture, zorv::test::LoggedTimes(std::string(kReconnectOneOf) + "3", 1u));
    EXPECT_EQ(scenario.mediaNotices(), 0u) << "a phone to be projected is no medium";
    std::string discoveredId;
    // A phone is held in one list at a time here: as a known device it must not turn up among the
    // discovered ones.
    EXPECT_FALSE(scenario.discoveredHasSerial("KNOWN3", discoveredId));
}

// The two phones differ in the LAST_CONNECTED bit alone, so the queue entry and the media notice
// depend on nothing else.
TEST(VorskAttachScenario, KnownPhoneInTheReconnectModeIsQueuedOnlyWhenItWasLastConnected)
{
    struct Case {
        const char* what;
        const char* deviceId;
        const char* serial;
        uint8_t carPlayState;
        bool queued;
        size_t mediaNotices;
    };
    const std::vector<Case> cases = {
        {"last connected", "4", "LAST4", SESSION_STATE_SUPPORTED | SESSION_STATE_LAST_CONNECTED, true, 0},
        {"not last connected", "5", "OTHER5", SESSION_STATE_SUPPORTED, false, 1},
    };
    // Both phones are known before the mode is set, and the mode then holds for both rows.
    VorskScenario scenario;
    for (const auto& c : cases) {
        scenario.mScenario.mHarness.addKnownDevice(
            makeDevice(DeviceSpec{c.deviceId, "", c.serial, kPort1, {{TECH_CARPLAY_WIRED, c.carPlayState}}}));
    }
    scenario.inEvent([&] {
        scenario.mVorsk.setOpMode(OPMODE_RECONNECT);
        return 0;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scenario.forgetSent();
        plumex::LogCapture capture;

        EXPECT_TRUE(scenario.notice(DETECT_ADD, TECH_CARPLAY_WIRED, usbInfo(c.serial, kPort1)));

        EXPECT_EQ(scenario.inEvent([&] { return scenario.mList.checkUsbAddInReconnList(c.deviceId, true); }),
                  c.queued);
        EXPECT_THAT(capture, zorv::test::LoggedTimes(kReconnectOneOf, 0u)) << "the running pass takes the phone";
        // The two outcomes exclude each other: the queued phone gives 0 notices because it is to
        // be projected, the other gives 1 because it is offered as a medium.
        EXPECT_EQ(scenario.mediaNotices(), c.mediaNotices);
        EXPECT_FALSE(scenario.sent(QLM_COMM_MSG_NOTICE_TO_APP).empty()) << "the known list is stored";
    }
}

// A stored "not currently supported" reason of wired Android Auto is cleared by a plain
// attach, but kept (with the not-available mark) when a failed connect re-adds the phone.
TEST(VorskAttachScenario, AndroidAutoNotCurrentlySupportedByKindOfAttach)
{
    // Both rows begin with reason 7 and the not-available mark. With isConnectFail the pair stays
    // 7 and true; without it the attach turns it into 0 and false.
    struct Case {
        const char* what;
        const char* deviceId;
        const char* serial;
        bool isConnectFail;
        uint8_t reasonAfter;
        bool notAvailableAfter;
    };
    const std::vector<Case> cases = {
        // The re-add first: it reconnects nothing, so the operation mode stays normal.
        {"connect-failure re-add", "7", "AA7", true, 7, true},
        {"plain attach", "6", "AA6", false, 0, false},
    };
    VorskScenario scenario;
    for (const auto& c : cases) {
        scenario.mScenario.mHarness.addKnownDevice(makeDevice(
            DeviceSpec{c.deviceId, "", c.serial, kPort1,
                       {{TECH_ANDROIDAUTO_WIRED, SESSION_STATE_SUPPORTED | SESSION_STATE_TEMP_NOT_AVAILABLE}}}));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scenario.inEvent([&] {
            // The reason is written in the same event as the add, directly before it, so no other
            // event can change it in between.
            QlmKnownDeviceList::getInstance()->overwriteDisconnectReason(c.deviceId, TECH_ANDROIDAUTO_WIRED, 7);
            // The flag is the one a port-reset completion gives the add.
            return scenario.mVorsk.addPhone_l(TECH_ANDROIDAUTO_WIRED, usbInfo(c.serial, kPort1), c.isConnectFail);
        });
        // Follow-up events of the add have to run before the reason and the state are read.
        scenario.mScenario.mHarness.drain();
        EXPECT_EQ(scenario.inEvent([&] {
                      return QlmKnownDeviceList::getInstance()->getDisconnectReason(c.deviceId, TECH_ANDROIDAUTO_WIRED);
                  }),
                  c.reasonAfter);
        // The cast is needed for the comparison: the mask leaves the value of the bit itself,
        // which need not be 1 and then would not equal true.
        EXPECT_EQ(static_cast<bool>(scenario.mScenario.mHarness.knownSessionState(c.deviceId, TECH_ANDROIDAUTO_WIRED) &
                                    SESSION_STATE_TEMP_NOT_AVAILABLE),
                  c.notAvailableAfter);
    }
}

} // namespace
