// Tests of EventCatalogue.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>

#include "tarq/runtime/event/EventNames.h"
#include "tarq/runtime/event/Events.h"
#include "tarq/runtime/event/tests/CatalogueCases.h"

namespace {

using eventtest::CatalogueCase;
using eventtest::catalogue;

QlmReconnectInfo reconnectInfo(RECONNECT_ACTION_e action, const std::string& deviceId) {
    QlmReconnectInfo info(action);
    info.mDeviceId = deviceId;
    return info;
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

// The general group's messages have no display name; every other message of
// the catalogue is named in its own group.
TEST(EventCatalogue, EveryMessageOutsideTheGeneralGroupHasItsDisplayName) {
    for (const CatalogueCase& c : catalogue()) {
        const std::string name = getMessageName(c.group, c.message);
        if (c.group == MSG_GRP_GENERAL) {
            EXPECT_EQ(name, "") << c.className;
        } else {
            EXPECT_FALSE(name.empty()) << c.className;
        }
    }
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

// The classes whose accessor is their own hand out their payload in the
// order in which they were built.
TEST(EventPayload, OwnAccessorsHandOutWhatTheClassWasBuiltWith) {
    auto client = std::make_shared<ClientId>(ClientId{":1.7"});
    EventInformFromApp inform(client, 2, "first", "second");
    std::shared_ptr<ClientId> clientOut;
    int appInfo = -1;
    std::string param1;
    std::string param2;
    inform.getInformFromApp(clientOut, appInfo, param1, param2);
    EXPECT_EQ(clientOut, client);
    EXPECT_EQ(appInfo, 2);
    EXPECT_EQ(param1, "first");
    EXPECT_EQ(param2, "second");

    EventSessionStateNoticeToMedia session(TECH_USB_STORAGE, 2, 1, "stick");
    int technology = -1;
    int portNum = -1;
    int state = -1;
    std::string deviceName;
    session.getSessionStateNotice(technology, portNum, state, deviceName);
    EXPECT_EQ(technology, TECH_USB_STORAGE);
    EXPECT_EQ(portNum, 2);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(deviceName, "stick");

    MEDIUM_DATA_s medium;
    medium.uuid = "uuid-9";
    EventActionToMedia action(3, TECH_USB_MTP, medium, "dev-9");
    int request = -1;
    MEDIUM_DATA_s mediumOut;
    std::string deviceId;
    action.getActionToMedia(request, technology, mediumOut, deviceId);
    EXPECT_EQ(request, 3);
    EXPECT_EQ(technology, TECH_USB_MTP);
    EXPECT_EQ(mediumOut.uuid, "uuid-9");
    EXPECT_EQ(deviceId, "dev-9");

    EventInformResultFromMedia result(4, "dev-4", 5);
    int resultOut = -1;
    result.getInformResultFromMedia(request, deviceId, resultOut);
    EXPECT_EQ(request, 4);
    EXPECT_EQ(deviceId, "dev-4");
    EXPECT_EQ(resultOut, 5);
}

TEST(EventPayload, ReconnectSuspendHandsOutTwoOrFourFlags) {
    EventReconnectSuspend event(ReconnectSuspension::Suspend().ClearingAll().StoppingBootWait());
    bool suspend = false;
    bool hmi = true;
    event.getReconnectSuspend(suspend, hmi);
    EXPECT_TRUE(suspend);
    EXPECT_FALSE(hmi);
    EXPECT_TRUE(event.getSuspension().clearAllReconnect);
    EXPECT_TRUE(event.getSuspension().stopWaitCmcBootUp);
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
