#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "tarq/runtime/event/Events.h"

namespace {

struct CatalogueCase {
    const char* className;
    std::function<QlmEvent*()> make;
    int group;
    int message;
};

QlmReconnectInfo reconnectInfo(RECONNECT_ACTION_e action, const std::string& deviceId) {
    QlmReconnectInfo info(action);
    info.mDeviceId = deviceId;
    return info;
}

std::vector<CatalogueCase> catalogue() {
    return {
        {"EventRegisterMe", [] { return new EventRegisterMe(nullptr, "", CLIENT_APP); }, 0, 0},
        {"EventAliveThread", [] { return new EventAliveThread(); }, 0, 1},
        {"EventReRegisterDBusService", [] { return new EventReRegisterDBusService(); }, 0, 2},
        {"EventGMainLoopStart", [] { return new EventGMainLoopStart(); }, 0, 3},
        {"EventActionFromApp", [] { return new EventActionFromApp(0, "", 0, ""); }, 1, 100},
        {"EventInformFromApp", [] { return new EventInformFromApp(nullptr, 0, "", ""); }, 1, 101},
        {"EventAppRequestDoneToApp", [] { return new EventAppRequestDoneToApp(0, 0, "", 0, ""); }, 1, 102},
        {"EventNoticeToApp", [] { return new EventNoticeToApp(0, "", "", nullptr, TECH_MAX, false); }, 1, 105},
        {"EventTechActiveInfo", [] { return new EventTechActiveInfo({}); }, 1, 106},
        {"EventTechActiveInfoOne", [] { return new EventTechActiveInfoOne(0, false); }, 1, 107},
        {"EventApp(108)", [] { return new EventApp(QLM_COMM_MSG_APP_REGISTERED); }, 1, 108},
        {"EventApp(109)", [] { return new EventApp(QLM_COMM_MSG_MEDIA_CLIENT_REGISTERED); }, 1, 109},
        {"EventInformFromCore", [] { return new EventInformFromCore(0, 0, 0, "", 0, "", "", false); }, 2, 200},
        {"EventActionFromCore", [] { return new EventActionFromCore(0, 0, "", false); }, 2, 201},
        {"EventActionToCore", [] { return new EventActionToCore(0, 0, "", USB_INFO_s(), "", 0, 0); }, 2, 202},
        {"EventActionToCoreWireless", [] { return new EventActionToCoreWireless(0, 0, "", "", "", 0, 0, 0); }, 2,
         203},
        {"EventNoticeToCore", [] { return new EventNoticeToCore(0, 0, "", ""); }, 2, 204},
        {"EventCheckCapability", [] { return new EventCheckCapability("", "", "", {}, 0); }, 2, 205},
        {"EventRequestDoneToCore", [] { return new EventRequestDoneToCore(0, 0, "", 0); }, 2, 206},
        {"EventNoticeToCoreLinkLoss", [] { return new EventNoticeToCoreLinkLoss("", 0); }, 2, 207},
        {"EventDeviceStatusStandalone", [] { return new EventDeviceStatusStandalone(0, 0, 0, USB_INFO_s(), 0); }, 2,
         208},
        {"EventCheckClientReadyState", [] { return new EventCheckClientReadyState(CLIENT_CORE_CARPLAY); }, 2, 209},
        {"EventInformFromBT", [] { return new EventInformFromBT(0, {}, 0, 0, "", 0); }, 3, 300},
        {"EventActionFromBT", [] { return new EventActionFromBT(0, "", 0); }, 3, 301},
        {"EventSppInformFromBT", [] { return new EventSppInformFromBT("", "", 0, 0); }, 3, 302},
        {"EventActionToBT", [] { return new EventActionToBT("", 0, 0, false); }, 3, 304},
        {"EventActionToBT(controller)", [] { return new EventActionToBT("", 0, 0, false, true); }, 3, 305},
        {"EventNoticeToBT", [] { return new EventNoticeToBT(); }, 3, 306},
        {"EventWifiCredentialsFromWIFI", [] { return new EventWifiCredentialsFromWIFI({}); }, 4, 401},
        {"EventNoticeFromWIFI", [] { return new EventNoticeFromWIFI(DEVICE_WIFI(), 0); }, 4, 402},
        {"EventNoticeCountryCodeChangeFromWIFI", [] { return new EventNoticeCountryCodeChangeFromWIFI(true); }, 4,
         403},
        {"EventNotifyFromVorsk", [] { return new EventNotifyFromVorsk(0, 0, USB_INFO_s()); }, 6, 601},
        {"EventActionToVorsk", [] { return new EventActionToVorsk(0, "", USB_INFO_s(), false, 0); }, 6, 602},
        {"EventInformResultFromVorsk", [] { return new EventInformResultFromVorsk(0, "", 0, USB_INFO_s()); }, 6,
         603},
        {"EventActionToReconnector", [] { return new EventActionToReconnector(QlmReconnectInfo()); }, 7, 700},
        {"EventActionToReconnector(once)",
         [] { return new EventActionToReconnector(QlmReconnectInfo(), REC_MSG_ACTION_TO_RECONNECTOR_ONCE); }, 7,
         701},
        {"EventReconnectDoneFromReconnector",
         [] { return new EventReconnectDoneFromReconnector(QlmReconnectInfo()); }, 7, 702},
        {"EventReconnectSuspend", [] { return new EventReconnectSuspend(false, false, false, false); }, 7, 703},
        {"EventActionFromReconnector", [] { return new EventActionFromReconnector(0, "", 0, false); }, 7, 704},
        {"EventRequestDoneToReconnector", [] { return new EventRequestDoneToReconnector(0, 0, "", 0); }, 7, 705},
        {"EventControlMode", [] { return new EventControlMode(0u, 0u, "", 0); }, 8, 800},
        {"EventControlMode(post)", [] { return new EventControlMode(3); }, 8, 801},
        {"EventActionFromController", [] { return new EventActionFromController(0, "", 0); }, 8, 802},
        {"EventActionToBTForController", [] { return new EventActionToBTForController(0, "", 0, "", "", 0); }, 8,
         803},
        {"EventNoticeMediaToClient(list)", [] { return new EventNoticeMediaToClient(nullptr, false); }, 9, 900},
        {"EventNoticeMediaToClient(one)", [] { return new EventNoticeMediaToClient(MEDIA_DEVICE_s()); }, 9, 901},
        {"EventSessionStateNoticeToMedia", [] { return new EventSessionStateNoticeToMedia(0, 0, 0, ""); }, 9, 902},
        {"EventActionToMedia", [] { return new EventActionToMedia(0, 0, MEDIUM_DATA_s(), ""); }, 9, 903},
        {"EventInformResultFromMedia", [] { return new EventInformResultFromMedia(0, "", 0); }, 9, 904},
        {"EventCheckToBT", [] { return new EventCheckToBT(0); }, 10, 1000},
        {"EventCheckToUSB", [] { return new EventCheckToUSB(0); }, 10, 1001},
        {"EventCheckToWLan", [] { return new EventCheckToWLan(0); }, 10, 1002},
        {"EventCheckFuncOpModeDone", [] { return new EventCheckFuncOpModeDone(0, 0); }, 10, 1003},
        {"EventInformMediumOpMode", [] { return new EventInformMediumOpMode(0, 0, 0, 0u); }, 10, 1004},
        {"EventTimeoutToPolicyManager(session)",
         [] { return new EventTimeoutToPolicyManager(QLM_COMM_MSG_TIMEOUT_SESSION); }, 11, 1000},
        {"EventTimeoutToPolicyManager(media)",
         [] { return new EventTimeoutToPolicyManager(QLM_COMM_MSG_TIMEOUT_MEDIA); }, 11, 1006},
        {"EventOpModeToPolicyManager", [] { return new EventOpModeToPolicyManager(0); }, 12, 1200},
        {"EventReorderModeToPolicyManager", [] { return new EventReorderModeToPolicyManager(true); }, 12, 1201},
    };
}

TEST(EventCatalogue, EveryClassCarriesItsGroupAndMessage) {
    for (const CatalogueCase& c : catalogue()) {
        std::unique_ptr<QlmEvent> event(c.make());
        EXPECT_EQ(event->getMessageGroup(), c.group) << c.className;
        EXPECT_EQ(event->getMessage(), c.message) << c.className;
    }
}

// Group 10 and group 11 share numbers; only the group tells them apart.
TEST(EventCatalogue, MediumCheckAndSessionTimeoutShareTheirNumberButNotTheirGroup) {
    EventCheckToBT check(7);
    EventTimeoutToPolicyManager timeout(QLM_COMM_MSG_TIMEOUT_SESSION);
    EXPECT_EQ(check.getMessage(), timeout.getMessage());
    EXPECT_EQ(check.getMessageGroup(), MSG_GRP_MEDIUM);
    EXPECT_EQ(timeout.getMessageGroup(), MSG_GRP_TIMER);
    int item = -1;
    timeout.getMediumCheck(item);
    EXPECT_EQ(item, -1);
    check.getMediumCheck(item);
    EXPECT_EQ(item, 7);
}

TEST(EventCatalogue, SetMessageSwitchesTheNumberOnly) {
    EventActionToReconnector event(reconnectInfo(RECACT_START_ONE, "dev-1"));
    event.setMessage(REC_MSG_ACTION_TO_RECONNECTOR_ONCE);
    EXPECT_EQ(event.getMessage(), 701);
    EXPECT_EQ(event.getMessageGroup(), MSG_GRP_RECONNECT);
    QlmReconnectInfo copy;
    event.getReconnectInfo(copy);
    EXPECT_EQ(copy.mAction, RECACT_START_ONE);
    EXPECT_EQ(copy.mDeviceId, "dev-1");
}

// An accessor that a class does not implement leaves every output exactly as
// the caller set it; each event class is asked for a payload it lacks.
TEST(EventCatalogue, AccessorOfAnotherClassLeavesOutputsUntouched) {
    for (const CatalogueCase& c : catalogue()) {
        std::unique_ptr<QlmEvent> event(c.make());
        if (c.group == MSG_GRP_APP && c.message == QLM_COMM_MSG_ACTION_FROM_APP) {
            continue;
        }
        int action = 11;
        std::string deviceId = "keep";
        int technology = 22;
        std::string replace = "keep too";
        event->getActionFromApp(action, deviceId, technology, replace);
        EXPECT_EQ(action, 11) << c.className;
        EXPECT_EQ(deviceId, "keep") << c.className;
        EXPECT_EQ(technology, 22) << c.className;
        EXPECT_EQ(replace, "keep too") << c.className;
    }
    EventAliveThread probe;
    std::list<WIFI_CREDENTIALS_s> credentials(2);
    probe.getWifiCredentials(credentials);
    EXPECT_EQ(credentials.size(), 2u);
    USB_INFO_s usb;
    usb.vid = 0x1234;
    int detect = 5;
    int tech = 6;
    probe.getVorskNotice(detect, tech, usb);
    EXPECT_EQ(usb.vid, 0x1234u);
    EXPECT_EQ(detect, 5);
}

TEST(EventPayload, ActionFromAppHandsOutWhatItWasBuiltWith) {
    EventActionFromApp event(3, "dev-7", TECH_CARPLAY_WIRED, "dev-2");
    int action = 0;
    std::string deviceId;
    int technology = 0;
    std::string replace;
    event.getActionFromApp(action, deviceId, technology, replace);
    EXPECT_EQ(action, 3);
    EXPECT_EQ(deviceId, "dev-7");
    EXPECT_EQ(technology, TECH_CARPLAY_WIRED);
    EXPECT_EQ(replace, "dev-2");
}

TEST(EventPayload, RegisterMeSharesTheClientIdentity) {
    auto client = std::make_shared<ClientId>(ClientId{":1.42"});
    EventRegisterMe event(client, "CarPlayCore", CLIENT_CORE_CARPLAY);
    std::shared_ptr<ClientId> out;
    std::string name;
    CLIENT_TYPE_e type = CLIENT_APP;
    event.getRegisterMe(out, name, type);
    EXPECT_EQ(out, client);
    EXPECT_EQ(name, "CarPlayCore");
    EXPECT_EQ(type, CLIENT_CORE_CARPLAY);
}

TEST(EventPayload, ListsReplaceWhatTheCallerHeld) {
    WIFI_CREDENTIALS_s first;
    first.mSsid = "one";
    WIFI_CREDENTIALS_s second;
    second.mSsid = "two";
    WIFI_CREDENTIALS_s third;
    third.mSsid = "three";
    EventWifiCredentialsFromWIFI event({first, second, third});
    std::list<WIFI_CREDENTIALS_s> out(5);
    event.getWifiCredentials(out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out.front().mSsid, "one");
    EXPECT_EQ(out.back().mSsid, "three");

    EventInformFromBT bt(1, {}, 2, 3, "AABBCCDDEEFF", TECH_HFP);
    std::list<DEVICE_BT> devices(4);
    int btInfo = 0;
    int request = 0;
    int result = 0;
    std::string mac;
    int technology = -1;
    bt.getInformFromBT(btInfo, devices, request, result, mac, technology);
    EXPECT_TRUE(devices.empty());
    EXPECT_EQ(mac, "AABBCCDDEEFF");
    EXPECT_EQ(technology, TECH_HFP);
}

// A storage or unknown device hands out its medium record only, any other
// device its USB information only.
TEST(EventPayload, NotifyFromVorskHandsOutTheRecordThatFitsTheTechnology) {
    const struct {
        int technology;
        bool mediumExpected;
    } cases[] = {{TECH_USB_STORAGE, true}, {TECH_UNKNOWN, true}, {TECH_CARPLAY_WIRED, false}, {TECH_USB_MTP, false}};
    for (const auto& c : cases) {
        USB_INFO_s usb;
        usb.vid = 0x05ac;
        usb.serial = "serial";
        MEDIUM_DATA_s medium;
        medium.uuid = "uuid";
        EventNotifyFromVorsk event(2, c.technology, usb, medium);

        int detect = -1;
        int technology = -1;
        USB_INFO_s usbOut;
        usbOut.serial = "caller";
        MEDIUM_DATA_s mediumOut;
        mediumOut.uuid = "caller";
        event.getVorskNoticeAndDetect(detect, technology, usbOut, mediumOut);
        EXPECT_EQ(detect, 2);
        EXPECT_EQ(technology, c.technology);
        EXPECT_EQ(mediumOut.uuid, c.mediumExpected ? "uuid" : "caller") << c.technology;
        EXPECT_EQ(usbOut.serial, c.mediumExpected ? "caller" : "serial") << c.technology;
    }
}

TEST(EventPayload, ControlModeCarriesEitherTheModeOrThePostControlItem) {
    EventControlMode mode(0x11u, 0x10004u, "dev-3", 2);
    int word = 0;
    int mask = 0;
    std::string deviceId;
    int item = -1;
    mode.getPostControlMode(word, mask, deviceId, item);
    EXPECT_EQ(word, 0x11);
    EXPECT_EQ(mask, 0x10004);
    EXPECT_EQ(deviceId, "dev-3");
    EXPECT_EQ(item, 2);

    EventControlMode post(5);
    EXPECT_EQ(post.getMessage(), CTRL_MSG_POST_CONTROL_MODE);
    post.getControlModeItem(item);
    EXPECT_EQ(item, 5);
}

TEST(EventPayload, ReconnectSuspendHandsOutTwoOrFourFlags) {
    EventReconnectSuspend event(true, false, true, true);
    bool suspend = false;
    bool hmi = true;
    event.getReconnectSuspend(suspend, hmi);
    EXPECT_TRUE(suspend);
    EXPECT_FALSE(hmi);
    bool clearAll = false;
    bool stopWait = false;
    event.getSuspendFlags(suspend, hmi, clearAll, stopWait);
    EXPECT_TRUE(clearAll);
    EXPECT_TRUE(stopWait);
}

TEST(EventPayload, MediaNoticeCarriesTheListOrOneDevice) {
    auto list = std::make_shared<std::list<MEDIA_DEVICE_s>>(2);
    EventNoticeMediaToClient listNotice(list, true);
    std::shared_ptr<std::list<MEDIA_DEVICE_s>> listOut;
    bool onlyNew = false;
    listNotice.getMediaDeviceList(listOut, onlyNew);
    EXPECT_EQ(listOut, list);
    EXPECT_TRUE(onlyNew);

    MEDIA_DEVICE_s device;
    device.technology = TECH_USB_STORAGE;
    device.mediumData.uuid = "stick";
    EventNoticeMediaToClient oneNotice(device);
    MEDIA_DEVICE_s deviceOut;
    oneNotice.getMediaDeviceOne(deviceOut);
    EXPECT_EQ(deviceOut.technology, TECH_USB_STORAGE);
    EXPECT_EQ(deviceOut.mediumData.uuid, "stick");
    oneNotice.getMediaDeviceList(listOut, onlyNew);
    EXPECT_EQ(listOut, nullptr);
    EXPECT_FALSE(onlyNew);
}

}  // namespace
