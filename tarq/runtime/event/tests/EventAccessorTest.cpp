// Tests of EventAccessor.
#include <gtest/gtest.h>

#include <type_traits>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "tarq/runtime/event/Events.h"
#include "tarq/runtime/event/tests/CatalogueCases.h"

namespace {

using eventtest::CatalogueCase;
using eventtest::catalogue;

// The caller's values before an accessor runs. Two sets that differ in
// every output, so that an accessor that writes is seen even when the value
// it writes happens to equal one of the sets (a bool, for instance).
struct CallerValues {
    int number;
    unsigned int unsignedNumber;
    bool flag;
    std::string text;
    CLIENT_TYPE_e clientType;
    std::shared_ptr<ClientId> client;
    std::shared_ptr<std::list<DEVICE>> devices;
    std::shared_ptr<std::list<MEDIA_DEVICE_s>> mediaDevices;
    std::list<WIFI_CREDENTIALS_s> credentials;
    std::list<DEVICE_BT> btDevices;
    std::vector<TECH_ACTIVE_INFO_s> techActiveInfo;
    USB_INFO_s usbInfo;
    MEDIUM_DATA_s mediumData;
    MEDIA_DEVICE_s mediaDevice;
    DEVICE_WIFI wifi;

    static CallerValues make(int number, bool flag, const std::string& text, CLIENT_TYPE_e clientType,
                             std::size_t listSize) {
        CallerValues v;
        v.number = number;
        v.unsignedNumber = static_cast<unsigned int>(number) * 3u;
        v.flag = flag;
        v.text = text;
        v.clientType = clientType;
        v.client = std::make_shared<ClientId>(ClientId{text});
        v.devices = std::make_shared<std::list<DEVICE>>();
        v.mediaDevices = std::make_shared<std::list<MEDIA_DEVICE_s>>();
        v.credentials.resize(listSize);
        v.btDevices.resize(listSize);
        v.techActiveInfo.resize(listSize);
        v.usbInfo.serial = text;
        v.mediumData.uuid = text;
        v.mediaDevice.mediumData.uuid = text;
        v.wifi.wLanMacAddr = text;
        return v;
    }
};

// Whether an output still holds the caller's value. Records are told by one
// field that the caller's sets mark; lists by their length.
template <class T>
bool same(const T& out, const T& in) {
    return out == in;
}
template <class T>
bool same(const std::list<T>& out, const std::list<T>& in) {
    return out.size() == in.size();
}
template <class T>
bool same(const std::vector<T>& out, const std::vector<T>& in) {
    return out.size() == in.size();
}
bool same(const USB_INFO_s& out, const USB_INFO_s& in) { return out.serial == in.serial; }
bool same(const MEDIUM_DATA_s& out, const MEDIUM_DATA_s& in) { return out.uuid == in.uuid; }
bool same(const MEDIA_DEVICE_s& out, const MEDIA_DEVICE_s& in) { return same(out.mediumData, in.mediumData); }
bool same(const DEVICE_WIFI& out, const DEVICE_WIFI& in) { return out.wLanMacAddr == in.wLanMacAddr; }

// Hands copies of the caller's values to an accessor call and answers whether
// it wrote any of them.
template <class Call, class... T>
bool writes(Call call, const T&... callerValues) {
    std::tuple<T...> outputs(callerValues...);
    std::apply(call, outputs);
    return std::apply([&](const T&... out) { return !(same(out, callerValues) && ...); }, outputs);
}

// Calls one accessor of QlmEvent with the caller's values and answers whether
// it wrote any of its outputs.
struct AccessorProbe {
    const char* name;
    std::function<bool(QlmEvent&, const CallerValues&)> wrote;
};

#define PROBE(accessor, ...)                                                              \
    {                                                                                     \
        #accessor, [](QlmEvent& e, const CallerValues& c) {                               \
            return writes([&](auto&... out) { e.accessor(out...); }, __VA_ARGS__);        \
        }                                                                                 \
    }

std::vector<AccessorProbe> accessorProbes() {
    return {
        PROBE(getRegisterMe, c.client, c.text, c.clientType),
        PROBE(getActionFromApp, c.number, c.text, c.number, c.text),
        PROBE(getInformFromCore, c.number, c.number, c.number, c.text, c.number, c.text, c.text, c.flag),
        PROBE(getActionToCore, c.number, c.number, c.text, c.usbInfo, c.text, c.number, c.number),
        PROBE(getAppRequestDone, c.number, c.number, c.text, c.number, c.text),
        PROBE(getVorskNotice, c.number, c.number, c.usbInfo),
        PROBE(getVorskDetect, c.number, c.number, c.mediumData),
        PROBE(getVorskNoticeAndDetect, c.number, c.number, c.usbInfo, c.mediumData),
        PROBE(getOnOff, c.flag),
        PROBE(getReconnectSuspend, c.flag, c.flag),
        PROBE(getNoticeToApp, c.number, c.text, c.text, c.devices, c.number, c.flag),
        PROBE(getCheckFuncOpModeDone, c.number, c.number),
        PROBE(getInformFromBT, c.number, c.btDevices, c.number, c.number, c.text, c.number),
        PROBE(getActionFromBT, c.number, c.text, c.number),
        PROBE(getWifiCredentials, c.credentials),
        PROBE(getActionToBT, c.text, c.number, c.number, c.flag),
        PROBE(getActionToVorsk, c.number, c.text, c.usbInfo, c.flag, c.number),
        PROBE(getInformResultFromVorsk, c.number, c.text, c.number, c.usbInfo),
        PROBE(getMediumCheck, c.number),
        PROBE(getInformMediumOpMode, c.number, c.number, c.number, c.unsignedNumber),
        PROBE(getActionFromReconnector, c.number, c.text, c.number, c.flag),
        PROBE(getRequestDoneToReconnector, c.number, c.number, c.text, c.number),
        PROBE(getOpMode, c.number),
        PROBE(getActionToCoreWireless, c.number, c.number, c.text, c.text, c.text, c.number, c.number, c.number),
        PROBE(getMediaDeviceList, c.mediaDevices, c.flag),
        PROBE(getMediaDeviceOne, c.mediaDevice),
        PROBE(getRequestDoneToCore, c.number, c.number, c.text, c.number),
        PROBE(getCheckCapability, c.text, c.text, c.text, c.credentials, c.number),
        PROBE(getActionFromCore, c.number, c.number, c.text, c.flag),
        PROBE(getDeviceStatusStandalone, c.number, c.number, c.number, c.usbInfo, c.number),
        PROBE(getNoticeFromWifi, c.wifi, c.number),
        PROBE(getSppInformFromBT, c.text, c.text, c.number, c.number),
        PROBE(getControlMode, c.number, c.unsignedNumber, c.number),
        PROBE(getPostControlMode, c.number, c.number, c.text, c.number),
        PROBE(getControlModeItem, c.number),
        PROBE(getNoticeToCoreLinkLoss, c.text, c.number),
        PROBE(getActionFromController, c.number, c.text, c.number),
        PROBE(getNoticeToCore, c.number, c.number, c.text, c.text),
        PROBE(getActionToBTForController, c.number, c.text, c.number, c.text, c.text, c.number),
        PROBE(getTechActiveInfoList, c.techActiveInfo),
        PROBE(getTechActiveInfoOne, c.number, c.flag),
        PROBE(getRequestClient, c.client),
    };
}

#undef PROBE

template <class Base>
bool isA(QlmEvent& event) {
    // Every event is a QlmEvent; the optimiser rejects the pointless check.
    if constexpr (std::is_same_v<Base, QlmEvent>) {
        return true;
    } else {
        return dynamic_cast<Base*>(&event) != nullptr;
    }
}

// For every case of the catalogue: the group class it derives from and the
// QlmEvent accessors its class implements. Every other accessor must leave
// the caller's values alone.
struct ClassTraits {
    std::function<bool(QlmEvent&)> hasGroupBase;
    std::set<std::string> accessors;
};

const std::map<std::string, ClassTraits>& classTraits() {
    static const std::map<std::string, ClassTraits> traits = {
        {"EventRegisterMe", {isA<QlmEvent>, {"getRegisterMe"}}},
        {"EventAliveThread", {isA<QlmEvent>, {}}},
        {"EventReRegisterDBusService", {isA<QlmEvent>, {}}},
        {"EventGMainLoopStart", {isA<QlmEvent>, {}}},
        {"EventClientVanished", {isA<QlmEvent>, {}}},
        {"EventActionFromApp", {isA<EventApp>, {"getActionFromApp", "getRequestClient"}}},
        {"EventInformFromApp", {isA<EventApp>, {}}},
        {"EventAppRequestDoneToApp", {isA<EventApp>, {"getAppRequestDone", "getRequestClient"}}},
        {"EventNoticeToApp", {isA<EventApp>, {"getNoticeToApp"}}},
        {"EventTechActiveInfo", {isA<EventApp>, {"getTechActiveInfoList"}}},
        {"EventTechActiveInfoOne", {isA<EventApp>, {"getTechActiveInfoOne"}}},
        {"EventApp(108)", {isA<EventApp>, {}}},
        {"EventApp(109)", {isA<EventApp>, {}}},
        {"EventSyncTimeout", {isA<EventApp>, {}}},
        {"EventInformFromCore", {isA<EventCore>, {"getInformFromCore"}}},
        {"EventActionFromCore", {isA<EventCore>, {"getActionFromCore"}}},
        {"EventActionToCore", {isA<EventCore>, {"getActionToCore"}}},
        {"EventActionToCoreWireless", {isA<EventCore>, {"getActionToCoreWireless"}}},
        {"EventNoticeToCore", {isA<EventCore>, {"getNoticeToCore"}}},
        {"EventCheckCapability", {isA<EventCore>, {"getCheckCapability"}}},
        {"EventRequestDoneToCore", {isA<EventCore>, {"getRequestDoneToCore"}}},
        {"EventNoticeToCoreLinkLoss", {isA<EventCore>, {"getNoticeToCoreLinkLoss"}}},
        {"EventDeviceStatusStandalone", {isA<EventCore>, {"getDeviceStatusStandalone"}}},
        {"EventCheckClientReadyState", {isA<EventCore>, {}}},
        {"EventCoreClientLeft", {isA<EventCore>, {}}},
        {"EventInformFromBT", {isA<EventBT>, {"getInformFromBT"}}},
        {"EventActionFromBT", {isA<EventBT>, {"getActionFromBT"}}},
        {"EventSppInformFromBT", {isA<EventBT>, {"getSppInformFromBT"}}},
        {"EventActionToBT", {isA<EventBT>, {"getActionToBT"}}},
        {"EventActionToBT(controller)", {isA<EventBT>, {"getActionToBT"}}},
        {"EventNoticeToBT", {isA<EventBT>, {}}},
        {"EventWifiCredentialsFromWIFI", {isA<EventWifI>, {"getWifiCredentials"}}},
        {"EventNoticeFromWIFI", {isA<EventWifI>, {"getNoticeFromWifi"}}},
        {"EventNoticeCountryCodeChangeFromWIFI", {isA<EventWifI>, {"getOnOff"}}},
        {"EventNotifyFromVorsk",
         {isA<EventVorsk>, {"getVorskNotice", "getVorskDetect", "getVorskNoticeAndDetect"}}},
        {"EventActionToVorsk", {isA<EventVorsk>, {"getActionToVorsk"}}},
        {"EventInformResultFromVorsk", {isA<EventVorsk>, {"getInformResultFromVorsk"}}},
        {"EventActionToReconnector", {isA<EventReconnect>, {}}},
        {"EventActionToReconnector(once)", {isA<EventReconnect>, {}}},
        {"EventReconnectDoneFromReconnector", {isA<EventReconnect>, {}}},
        {"EventReconnectSuspend", {isA<EventReconnect>, {"getReconnectSuspend"}}},
        {"EventActionFromReconnector", {isA<EventReconnect>, {"getActionFromReconnector"}}},
        {"EventRequestDoneToReconnector", {isA<EventReconnect>, {"getRequestDoneToReconnector"}}},
        {"EventControlMode",
         {isA<EventController>, {"getControlMode", "getPostControlMode", "getControlModeItem"}}},
        {"EventControlMode(post)",
         {isA<EventController>, {"getControlMode", "getPostControlMode", "getControlModeItem"}}},
        {"EventActionFromController", {isA<EventController>, {"getActionFromController"}}},
        {"EventActionToBTForController", {isA<EventController>, {"getActionToBTForController"}}},
        {"EventNoticeMediaToClient(list)", {isA<EventMedia>, {"getMediaDeviceList", "getMediaDeviceOne"}}},
        {"EventNoticeMediaToClient(one)", {isA<EventMedia>, {"getMediaDeviceList", "getMediaDeviceOne"}}},
        {"EventSessionStateNoticeToMedia", {isA<EventMedia>, {}}},
        {"EventActionToMedia", {isA<EventMedia>, {}}},
        {"EventInformResultFromMedia", {isA<EventMedia>, {}}},
        {"EventCheckToBT", {isA<EventMedium>, {"getMediumCheck"}}},
        {"EventCheckToUSB", {isA<EventMedium>, {"getMediumCheck"}}},
        {"EventCheckToWLan", {isA<EventMedium>, {"getMediumCheck"}}},
        {"EventCheckFuncOpModeDone", {isA<EventMediumOpMode>, {"getCheckFuncOpModeDone"}}},
        {"EventInformMediumOpMode", {isA<EventMediumOpMode>, {"getInformMediumOpMode"}}},
        {"EventTimeoutToPolicyManager(session)", {isA<EventTimer>, {}}},
        {"EventTimeoutToPolicyManager(media)", {isA<EventTimer>, {}}},
        {"EventOpModeToPolicyManager", {isA<EventMisc>, {"getOpMode"}}},
        {"EventReorderModeToPolicyManager", {isA<EventMisc>, {"getOnOff"}}},
    };
    return traits;
}

TEST(EventClasses, DeriveFromTheClassOfTheirGroup) {
    for (const CatalogueCase& c : catalogue()) {
        const auto traits = classTraits().find(c.className);
        ASSERT_NE(traits, classTraits().end()) << c.className;
        std::unique_ptr<QlmEvent> event(c.make());
        EXPECT_TRUE(traits->second.hasGroupBase(*event)) << c.className;
    }
}

// Every class implements exactly the accessors of its payload; asked for any
// other payload it leaves every output as the caller set it.
TEST(EventClasses, ImplementExactlyTheAccessorsOfTheirPayload) {
    const CallerValues first = CallerValues::make(12345, true, "caller-a", CLIENT_BT, 5);
    const CallerValues second = CallerValues::make(-777, false, "caller-b", CLIENT_CM_CONTROLLER, 3);
    for (const CatalogueCase& c : catalogue()) {
        const auto traits = classTraits().find(c.className);
        ASSERT_NE(traits, classTraits().end()) << c.className;
        std::unique_ptr<QlmEvent> event(c.make());
        for (const AccessorProbe& probe : accessorProbes()) {
            const bool wrote = probe.wrote(*event, first) || probe.wrote(*event, second);
            EXPECT_EQ(wrote, traits->second.accessors.count(probe.name) == 1) << c.className << "::" << probe.name;
        }
    }
}

}  // namespace
