// First: its enumerations must come before the C library's NAME_MAX macro.
#include "testsupport/LogMatchers.h"
#include "common/Device.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/DeviceText.h"
#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/reconnect/medium/QlmCMC_WLAN.h"
#include "tarq/reconnect/medium/tests/MediumTestSupport.h"
#include "tarq/reconnect/tests/ReconnectScenario.h"
#include "tarq/reconnect/technology/QlmReconnectorAndroidAuto.h"
#include "tarq/reconnect/technology/QlmReconnectorBluetooth.h"
#include "tarq/reconnect/technology/QlmReconnectorCarLife.h"
#include "tarq/reconnect/technology/QlmReconnectorCarPlay.h"
#include "tarq/reconnect/technology/QlmReconnectorMirrorLink.h"
#include "tarq/util/QlmUtil.h"

using mediumtest::WaitBounds;
using reconnecttest::knownDevice;
using reconnecttest::setKnownDevices;

namespace {

// The states are bit flags joined with OR. Both kConnected and kLastConnected carry the supported
// bit as well, so a row that uses them describes a device that also passes a plain support test. A
// row that wants the last-connected bit alone has to use SESSION_STATE_LAST_CONNECTED directly, as
// the A2DP table does.
constexpr uint8_t kTempNotAvailable = SESSION_STATE_TEMP_NOT_AVAILABLE;
constexpr uint8_t kSupported = SESSION_STATE_SUPPORTED;
constexpr uint8_t kConnected = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED;
constexpr uint8_t kLastConnected = SESSION_STATE_SUPPORTED | SESSION_STATE_LAST_CONNECTED;

// Opens the condition tests of a reconnector and lets a test take a medium controller away.
template <typename Reconnector>
class Conditions : public Reconnector {
public:
    // The fixed message action lets the tests build a reconnector without arguments, which
    // wirelessCheckOf relies on when it default-constructs its template parameter.
    Conditions() : Reconnector(REC_MSG_ACTION_TO_RECONNECTOR) {}
    // The this-> is needed because the member lives in a base that depends on the template
    // parameter, where an unqualified name would not be looked up. Only the WLAN pointer is
    // cleared, so a check that asks for the Bluetooth controller first still gets past that point.
    void dropWLanController() { this->mMediumCtrlWLan.reset(); }
};

// The using-declarations republish inherited step methods as public, so that a test can call one
// step of the attempt alone instead of driving the whole reconnect sequence. A step renamed in the
// base class has to be renamed here too, or this class no longer compiles.
class AndroidAutoConditions : public Conditions<QlmReconnectorAndroidAuto> {
public:
    using QlmReconnectorAndroidAuto::checkBTConditionForWirelessConnection_l;
    using QlmReconnectorAndroidAuto::checkDeviceConditionForWirelessConnection_l;
    using QlmReconnectorAndroidAuto::checkWLanConditionForWirelessConnection_l;
    using QlmReconnectorAndroidAuto::waitSppConnectAndCheckCapa_l;
};

// These steps take the device id, technology or pass number as plain arguments, or none at all, so
// the tests can feed them directly once apply has filled the device lists.
class BluetoothConditions : public Conditions<QlmReconnectorBluetooth> {
public:
    using QlmReconnectorBluetooth::checkA2DPCondition_l;
    using QlmReconnectorBluetooth::checkBTCapacity_l;
    using QlmReconnectorBluetooth::extractTechForFirstTry_l;
    using QlmReconnectorBluetooth::waitForBtIdleTimeInFail_l;
};

// What the wireless preconditions look at. The default passes every test of every class.
struct World {
    // This is only the id handed to the check. apply puts "P" on both lists whatever stands here,
    // so clearing it tests an empty argument and not a missing device.
    std::string deviceId = "P";
    bool countryCodeChanging = false;
    // Session states of the device on the known list; the discovered list holds "P" too.
    std::vector<std::pair<TECHNOLOGY_e, uint8_t>> known = {{TECH_CARPLAY_WIRELESS, kSupported},
                                                          {TECH_ANDROIDAUTO_WIRELESS, kSupported},
                                                          {TECH_MIRRORLINK_WIRELESS, kSupported},
                                                          {TECH_BCL_ANDROID_WIRELESS, kSupported}};
    // Empty means that "P" is on the discovered list but without any session state set from here,
    // so by default a check can find support only through the known list.
    std::vector<std::pair<TECHNOLOGY_e, uint8_t>> discovered = {};
    // With false, createMediumController is not called at all and wlanController below has no
    // effect. With true and wlanController false, both controllers are created and then the WLAN
    // one is dropped.
    bool controllers = true;
    bool wlanController = true;
    // Boot and switch are separate values so that a row can describe Bluetooth that has booted but
    // is switched off, which the checks report with a line of its own.
    VOSK_FUNC_MODE_e btBoot = FM_ON;
    VOSK_FUNC_MODE_e btSwitch = FM_ON;
    VOSK_FUNC_MODE_e wlanBoot = FM_ON;
    VOSK_FUNC_MODE_e apMode = FM_ON;
    // This band goes into the WLAN controller's status, while utilBand goes into QlmUtil. Rows
    // that mean a real change of band set both, so that the two places agree; a row that changes
    // only this one leaves the other at 5 GHz.
    WIFI_MODE_TYPE_e apBand = WIFI_MODE_5GHZ;
    // The band as the WLAN handler keeps it for the daemon.
    WIFI_MODE_TYPE_e utilBand = WIFI_MODE_5GHZ;
    // Further known devices, after "P".
    std::vector<DEVICE> others = {};
};

// Writes the whole world into state that outlives a single row: the two list singletons, the
// static controller statuses and the values kept through QlmUtil. Every field that feeds such
// state is written on each call, also when it has its default, so a row does not inherit a
// switched-off medium or a foreign device from the row before. A new field of World that stands
// for shared state must be written here as well.
void apply(const World& _world)
{
    QlmUtil util;
    util.setCountryCodeChangingState(_world.countryCodeChanging);
    std::vector<DEVICE> known = {knownDevice("P", {})};
    // The further devices go behind "P". The order matters because the session states below are
    // written to the front element; a device inserted ahead of "P" would receive them instead.
    known.insert(known.end(), _world.others.begin(), _world.others.end());
    setKnownDevices(known);
    util.setWifiAPBandType(_world.utilBand);
    {
        // The lock covers the direct writes to both lists and is released at the end of the block,
        // before the controller statuses are set.
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        for (const auto& state : _world.known) {
            QlmKnownDeviceList::getInstance()->mDevices.front().mSessionState[state.first] = state.second;
        }
        std::list<DEVICE>& discovered = QlmDiscoverdDeviceList::getInstance()->mDevices;
        // The singleton still holds the device of the previous row, so it is emptied before "P" is
        // added with the states of this world.
        discovered.clear();
        DEVICE device = knownDevice("P", {});
        for (const auto& state : _world.discovered) {
            device.mSessionState[state.first] = state.second;
        }
        discovered.push_back(device);
    }
    QlmCMC_BT::setStatus(MF_BOOT, _world.btBoot);
    QlmCMC_BT::setStatus(MF_SWITCH, _world.btSwitch);
    // The status call takes a band as its third argument. Boot state and access point mode pass
    // WIFI_MODE_UNKNOWN, and the band itself is handed over by the separate MF_AP_BAND call.
    QlmCMC_WLAN::setStatus(MF_BOOT, _world.wlanBoot, WIFI_MODE_UNKNOWN);
    QlmCMC_WLAN::setStatus(MF_AP_MODE, _world.apMode, WIFI_MODE_UNKNOWN);
    QlmCMC_WLAN::setStatus(MF_AP_BAND, FM_ON, _world.apBand);
}

template <typename Reconnector>
void prepareControllers(Reconnector& _reconnector, const World& _world)
{
    // The WLAN controller can only be taken away after both have been created, so the two steps
    // must stay in this order. With controllers false the reconnector is left as its constructor
    // made it.
    if (_world.controllers) {
        _reconnector.createMediumController();
        if (!_world.wlanController) {
            _reconnector.dropWLanController();
        }
    }
}

// One reconnector class's checkWirelessCondition on a world.
using WirelessCheck = std::function<bool(const World&)>;

// Wraps a reconnector class in a plain function, so that one runTable serves all classes. A new
// reconnector is built on each call, which keeps members such as its controllers from carrying
// over between rows. The world must already have been applied, because only its controller flags
// and the device id are taken from the argument here.
template <typename Reconnector>
WirelessCheck wirelessCheckOf()
{
    return [](const World& _world) {
        Reconnector reconnector;
        prepareControllers(reconnector, _world);
        return reconnector.checkWirelessCondition(_world.deviceId);
    };
}

// The changes of the world that most tables share.
const auto noControllers = [](World& w) { w.controllers = false; };
// Each of these changes a single field of an otherwise passing world, so a refusal in such a row
// can be put down to that one condition.
const auto noWLanController = [](World& w) { w.wlanController = false; };
const auto bluetoothNotBooted = [](World& w) { w.btBoot = FM_OFF; };
const auto bluetoothSwitchedOff = [](World& w) { w.btSwitch = FM_OFF; };
const auto wlanNotBooted = [](World& w) { w.wlanBoot = FM_OFF; };

struct Row {
    const char* name;
    // A null change leaves the default world, in which the conditions hold. It has to be tested
    // before the call, since calling an empty std::function throws.
    std::function<void(World&)> change;
    bool expected;
    // The line of the refusal ("" for none), after the tag.
    const char* line;
};

// Runs each row as change, apply, capture, check. The change works on a fresh World, and apply
// must come after it, or the check would still see the state of the previous row. _method is the
// name expected in square brackets before the refusal line, so tables for single steps pass the
// name of the step.
void runTable(const WirelessCheck& _check, const std::vector<Row>& _rows,
              const std::string& _method = "checkWirelessCondition")
{
    // A medium that has not booted is asked and does not answer: the bound is shortened.
    WaitBounds bounds(0);
    for (const Row& row : _rows) {
        // Adds the row's name to the failure messages. The checks below are EXPECTs, so a failing
        // row does not keep the later rows from running.
        SCOPED_TRACE(row.name);
        World world;
        if (row.change) {
            row.change(world);
        }
        apply(world);
        plumex::LogCapture log;
        EXPECT_EQ(_check(world), row.expected);
        // An empty line means that the log is not examined. Such a row proves only the returned
        // value, not that nothing was logged.
        if (*row.line != '\0') {
            EXPECT_THAT(log, zorv::test::Logged("[" + _method + "] " + row.line)) << row.line;
        }
    }
}

// The refusals that every projection class shares, with each class's own line.
std::vector<Row> commonRefusals(const char* _emptyIdLine, const char* _notSupportedLine, TECHNOLOGY_e _wireless)
{
    // The last row is the counterpart of the refusals: with the unchanged world the check must
    // succeed, which shows that the other rows fail because of their own change. The "not
    // supported" row replaces the whole known list by one entry, so no other technology from the
    // default world can stand in. Its lambda copies _wireless because it runs after this function
    // has returned.
    return {
        {"empty device id", [](World& w) { w.deviceId.clear(); }, false, _emptyIdLine},
        {"country code changing", [](World& w) { w.countryCodeChanging = true; }, false,
         "@@@ WARN. getCountryCodeChangingState() is true! Return!"},
        {"wireless not supported", [_wireless](World& w) { w.known = {{_wireless, kTempNotAvailable}}; }, false,
         _notSupportedLine},
        {"all conditions hold", nullptr, true, ""},
    };
}

// Takes the first table by value, so appending works on a copy and shared tables such as
// kWLanOnlyMediumRows stay as they are. The rows keep their order, first table first.
std::vector<Row> plus(std::vector<Row> _rows, const std::vector<Row>& _more)
{
    _rows.insert(_rows.end(), _more.begin(), _more.end());
    return _rows;
}

// MirrorLink and CarLife need both controllers and a booted WLAN, not the Bluetooth state.
const std::vector<Row> kWLanOnlyMediumRows = {
    {"no controllers", noControllers, false, "@@@ ERR. mMediumCtrlBT is nullptr!"},
    {"no WLAN controller", noWLanController, false, "@@@ ERR. mMediumCtrlWLan is nullptr!"},
    {"WLAN not booted", wlanNotBooted, false, "@@@ ERR. mMediumCtrlWLan->checkFullyBootedUp() failed! Return!"},
    {"Bluetooth not booted", bluetoothNotBooted, true, ""},
    {"Bluetooth switched off", bluetoothSwitchedOff, true, ""},
};

// Losing either controller, either boot state or the Bluetooth switch is enough for a refusal, and
// each has its own log line. In the switched-off row btBoot stays FM_ON, so the boot check passes
// and the refusal has to come from the switch check.
TEST(ReconnectorConditionsTest, CarPlayWirelessNeedsBothMediaAndTheBluetoothSwitch)
{
    runTable(wirelessCheckOf<Conditions<QlmReconnectorCarPlay>>(),
             plus(commonRefusals("@@@ ERR. _deviceId is empty! Return!", "@@@ WARN. Device Wireless Not Support. Return!",
                                 TECH_CARPLAY_WIRELESS),
                  {
                      {"no controllers", noControllers, false, "@@@ ERR. mMediumCtrlBT is nullptr! Return!"},
                      {"no WLAN controller", noWLanController, false, "@@@ ERR. mMediumCtrlWLan is nullptr! Return!"},
                      {"Bluetooth not booted", bluetoothNotBooted, false,
                       "@@@ ERR. mMediumCtrlBT->checkFullyBootedUp() failed! Return!"},
                      {"Bluetooth booted but switched off", bluetoothSwitchedOff, false,
                       "@@@ WARN. mMediumCtrlBT->checkSwitchedOnUI() is false! Return!"},
                      {"WLAN not booted", wlanNotBooted, false,
                       "@@@ ERR. mMediumCtrlWLan->checkFullyBootedUp() failed! Return!"},
                  }));
}

// The result shows the difference between a missing controller and an unready one: without a
// Bluetooth controller the check refuses, but with one present Bluetooth may be unbooted or
// switched off and the check still succeeds.
TEST(ReconnectorConditionsTest, MirrorLinkWirelessNeedsWLanButNotTheBluetoothState)
{
    runTable(wirelessCheckOf<Conditions<QlmReconnectorMirrorLink>>(),
             plus(commonRefusals("@@@ ERR. _deviceId.empty() is true!", "@@@ WARN. Device Wireless Not Support.",
                                 TECH_MIRRORLINK_WIRELESS),
                  kWLanOnlyMediumRows));
}

// The two lists are not treated alike. On the known list the Android, iOS and unknown variants
// each suffice. On the discovered list the unknown variant suffices, while
// TECH_BCL_ANDROID_WIRELESS found only there is refused.
TEST(ReconnectorConditionsTest, CarLifeWirelessIsFoundOnEitherList)
{
    // Builds a change that replaces both state lists completely. This matters because the default
    // world already has TECH_BCL_ANDROID_WIRELESS as supported; merely adding an entry would let
    // the check pass for the wrong reason. The inner lambda holds copies, since it runs later,
    // when the arguments are gone.
    const auto only = [](std::vector<std::pair<TECHNOLOGY_e, uint8_t>> _known,
                         std::vector<std::pair<TECHNOLOGY_e, uint8_t>> _discovered) {
        return [_known, _discovered](World& w) {
            w.known = _known;
            w.discovered = _discovered;
        };
    };
    // The table is put together from three parts: four common rows, five about the media and four
    // about the device lists, thirteen rows in all.
    runTable(wirelessCheckOf<Conditions<QlmReconnectorCarLife>>(),
             plus(plus(commonRefusals("@@@ ERR. _deviceId.empty() is true!", "@@@ WARN. Device Wireless Not Support.",
                                      TECH_BCL_ANDROID_WIRELESS),
                       kWLanOnlyMediumRows),
                  {
                      {"CarLife iOS wireless known", only({{TECH_BCL_IOS_WIRELESS, kSupported}}, {}), true,
                       "Device Wireless Support."},
                      {"CarLife unknown wireless known", only({{TECH_BCL_UNKNOWN_WIRELESS, kSupported}}, {}), true,
                       "Device Wireless Support."},
                      {"CarLife unknown wireless only discovered",
                       only({}, {{TECH_BCL_UNKNOWN_WIRELESS, kSupported}}), true, "Device Wireless Support."},
                      {"CarLife Android wireless only discovered",
                       only({}, {{TECH_BCL_ANDROID_WIRELESS, kSupported}}), false,
                       "@@@ WARN. Device Wireless Not Support."},
                  }));
}

// The media are left out of this precondition: it must succeed even when no controller was
// created, so it may not depend on one. Their state is tested by the separate Bluetooth and WLAN
// steps further down.
TEST(ReconnectorConditionsTest, AndroidAutoWirelessLooksOnlyAtTheDevice)
{
    runTable(wirelessCheckOf<AndroidAutoConditions>(),
             plus(commonRefusals("@@@ ERR. [AA]_deviceId.empty() is true!", "@@@ WARN. Device Wireless Not Support.",
                                 TECH_ANDROIDAUTO_WIRELESS),
                  {
                      {"no controllers", noControllers, true, ""},
                      {"Bluetooth not booted", bluetoothNotBooted, true, ""},
                      {"WLAN not booted", wlanNotBooted, true, ""},
                  }));
}

// The common refusals cannot be used for this class, because an empty device id and a changing
// country code are both accepted here. Only the Bluetooth controller, its boot state and its
// switch decide; an unbooted WLAN is accepted too.
TEST(ReconnectorConditionsTest, BluetoothNeedsItsMediumBootedAndSwitchedOn)
{
    runTable(wirelessCheckOf<BluetoothConditions>(),
             {
                 {"empty device id is not tested", [](World& w) { w.deviceId.clear(); }, true, ""},
                 {"country code change does not matter", [](World& w) { w.countryCodeChanging = true; }, true, ""},
                 {"no controllers", noControllers, false, "@@@ ERR. mMediumCtrlBT is nullptr! Return"},
                 {"Bluetooth not booted", bluetoothNotBooted, false, "checkFullyBootedUp() failed! Return"},
                 {"Bluetooth switched off", bluetoothSwitchedOff, false,
                  "@@@ ERR. checkSwitchedOnUI() is false! Return"},
                 {"WLAN not booted does not matter", wlanNotBooted, true, ""},
             });
}

// ---- The steps of a wireless Android Auto attempt ----

template <typename Step>
WirelessCheck androidAutoStep(Step _step)
{
    // Gives a single step the same shape as a full check, so that runTable can drive it. The step
    // is copied into the returned function, because the lambda passed in is a temporary of the
    // calling expression.
    return [_step](const World& _world) {
        AndroidAutoConditions reconnector;
        prepareControllers(reconnector, _world);
        return _step(reconnector, _world);
    };
}

TEST(ReconnectorConditionsTest, AndroidAutoBluetoothStep)
{
    // The step reads nothing from the world directly. The world reaches it through the applied
    // statuses and the prepared controllers, hence the unnamed parameter.
    runTable(androidAutoStep([](AndroidAutoConditions& _r, const World&) {
                 return _r.checkBTConditionForWirelessConnection_l();
             }),
             {
                 {"ready", nullptr, true, ""},
                 {"no controllers", noControllers, false, "@@@ ERR. mMediumCtrlBT is nullptr!"},
                 {"not booted", bluetoothNotBooted, false,
                  "@@@ ERR. mMediumCtrlBT->checkFullyBootedUp() failed! Return!"},
                 {"switched off", bluetoothSwitchedOff, false,
                  "@@@ WARN. mMediumCtrlBT->checkSwitchedOnUI() is false! Return!"},
             },
             "checkBTConditionForWirelessConnection_l");
}

// Wireless Android Auto needs the access point on a usable band that is not 2.4 GHz only.
TEST(ReconnectorConditionsTest, AndroidAutoWLanStep)
{
    // The band is looked at in two ways. With WIFI_MODE_NO_BAND in the controller's status the
    // access point counts as not active, even though its mode is FM_ON. With 2.4 GHz it is active
    // but refused by the later band test, which has a different log line. Dual band passes because
    // it includes more than 2.4 GHz.
    runTable(androidAutoStep([](AndroidAutoConditions& _r, const World&) {
                 return _r.checkWLanConditionForWirelessConnection_l();
             }),
             {
                 {"ready on 5 GHz", nullptr, true, ""},
                 {"ready on both bands", [](World& w) { w.apBand = w.utilBand = WIFI_MODE_DUAL_BAND; }, true, ""},
                 {"no WLAN controller", noWLanController, false, "@@@ ERR. mMediumCtrlWLan is nullptr!"},
                 {"not booted", wlanNotBooted, false, "@@@ ERR. mMediumCtrlWLan->checkFullyBootedUp() failed! Return!"},
                 {"access point off", [](World& w) { w.apMode = FM_OFF; }, false,
                  "@@@ WARN. checkAccessPointActive() false! Return!"},
                 {"access point without band", [](World& w) { w.apBand = WIFI_MODE_NO_BAND; }, false,
                  "@@@ WARN. checkAccessPointActive() false! Return!"},
                 {"2.4 GHz only", [](World& w) { w.apBand = w.utilBand = WIFI_MODE_2_4GHZ; }, false,
                  "@@@ WARN. AP'band is 2.4GHz only! AAWL is unavailable! Return!"},
             },
             "checkWLanConditionForWirelessConnection_l");
}

// Before the first counted pass only the phone that last used wireless Android Auto and is not
// to be skipped goes ahead; during a pass any phone does; never while a projection runs.
TEST(ReconnectorConditionsTest, AndroidAutoDeviceStep)
{
    // The fields span the three inputs of the decision: the state of "P", the pass number from the
    // reconnect record and a projection on another phone. For example, kSupported alone is refused
    // with itCount 0 and accepted with itCount 1. With -1 the record cannot be read, and the phone
    // goes ahead as in a counted pass, even though it is marked to be skipped.
    struct Case {
        const char* name;
        uint8_t aawl;
        bool skipFirstRound;
        bool projectionElsewhere;
        int itCount; // -1: the reconnect record cannot be read
        bool expected;
    };
    const Case cases[] = {
        {"first round, last connected", kLastConnected, false, false, 0, true},
        {"first round, not last connected", kSupported, false, false, 0, false},
        {"first round, to be skipped", kLastConnected, true, false, 0, false},
        {"counted pass, not last connected", kSupported, false, false, 1, true},
        {"third pass, to be skipped", kSupported, true, false, 3, true},
        {"no reconnect record", kSupported, true, false, -1, true},
        {"projection on another phone", kLastConnected, false, true, 1, false},
    };
    QlmUtil util;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.known = {{TECH_ANDROIDAUTO_WIRELESS, c.aawl}};
        if (c.projectionElsewhere) {
            // This case uses itCount 1 and a last-connected "P", which would be accepted on its
            // own, so the refusal can only come from the connected session of "Q".
            world.others = {knownDevice("Q", {{TECH_CARPLAY_WIRED, kConnected}})};
        }
        apply(world);
        {
            std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
            // Must follow apply, which replaces the known devices and would discard the flag. The
            // front element is "P", also when "Q" is on the list.
            QlmKnownDeviceList::getInstance()->mDevices.front().mSkipPontiloOnFirstRound = c.skipFirstRound ? 1 : 0;
        }
        const int itCount = c.itCount;
        // Supplies the reconnect record that the step asks for. Returning false for a negative
        // count plays the part of a record that cannot be read. The count is captured by value, so
        // the function does not refer to the loop's case.
        util.setGetReconnectObjectFunc([itCount](QlmReconnectInfo& _info) {
            _info.mItCount = itCount;
            return itCount >= 0;
        });
        plumex::LogCapture log;
        AndroidAutoConditions reconnector;
        EXPECT_EQ(reconnector.checkDeviceConditionForWirelessConnection_l("P"), c.expected);
        // Compares in both directions: the line must appear when the device is accepted and must
        // be absent when it is refused.
        EXPECT_EQ(log.contains("The device satisfies the reconnect condition. continue.."), c.expected);
    }
}

// The serial port, then the capability request that the Bluetooth handler left, then its answer.
TEST(ReconnectorConditionsTest, AndroidAutoSerialPortAndCapabilityStep)
{
    // Keeps the arguments of one capability request as the callback received them, so that they
    // can be compared after the step has returned.
    struct Sent {
        std::string deviceId;
        std::string interfaceName;
        std::string macAddress;
        TECHNOLOGY_e technology;
        bool responseRequired;
    };
    struct Case {
        const char* name;
        bool sppConnected;
        bool capabilityDone;
        // The serial-port information left by the Bluetooth handler (empty id: none).
        std::string sppDevice;
        TECHNOLOGY_e sppTechnology;
        bool wlanReady;
        bool sendAnswers;
        bool expected;
        // The waits that the step must ask for, in order. {20} belongs to the serial port and {32}
        // to the capability report; an empty list means that the step must finish without waiting.
        std::vector<int> bounds;
        const char* line;
        bool sent;
    };
    // The waits show how far the step got. When the serial port never comes, it gives up after the
    // 20 wait and sends nothing, although matching information is there. A refused request ends
    // the step at once, without the 32 wait. With no information left by the handler nothing is
    // sent, but the report is still required: it succeeds if the capability is already done and
    // otherwise times out after the 32 wait.
    const Case cases[] = {
        {"everything there already", true, true, "", TECH_MAX, true, true, true, {}, "", false},
        {"serial port never comes", false, true, "P", TECH_ANDROIDAUTO_WIRELESS, true, true, false, {20},
         "SPP connection time out", false},
        {"WLAN not ready", true, true, "P", TECH_ANDROIDAUTO_WIRELESS, false, true, false, {},
         "@@@ WARN. checkWLanConditionForWirelessConnection_l failed! Return!", false},
        {"information of another phone", true, true, "Q", TECH_ANDROIDAUTO_WIRELESS, true, true, false, {},
         "@@@ WARN. mSppInfo is not match current reconnection! Return!", false},
        {"information of another technology", true, true, "P", TECH_CARPLAY_WIRELESS, true, true, false, {},
         "@@@ WARN. mSppInfo is not match current reconnection! Return!", false},
        {"request sent, capability reported", true, true, "P", TECH_ANDROIDAUTO_WIRELESS, true, true, true, {}, "",
         true},
        {"request sent, no report", true, false, "P", TECH_ANDROIDAUTO_WIRELESS, true, true, false, {32},
         "Check Capability time out", true},
        {"request refused", true, false, "P", TECH_ANDROIDAUTO_WIRELESS, true, false, false, {}, "", true},
        {"nothing to send, no report", true, false, "", TECH_MAX, true, true, false, {32},
         "Check Capability time out", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.known = {{TECH_ANDROIDAUTO_WIRELESS, kSupported}};
        if (c.sppConnected) {
            // A connected serial port is expressed as a session state of "P" like any other
            // technology; without this entry the step finds no SPP connection and has to wait for
            // it.
            world.known.push_back({TECH_SPP, kConnected});
        }
        if (!c.wlanReady) {
            world.apMode = FM_OFF;
        }
        apply(world);
        {
            std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
            // Set after apply, because the mark belongs to the device on the known list that apply
            // has just replaced. Setting it in advance is what lets the "capability reported" case
            // succeed without any wait.
            QlmKnownDeviceList::getInstance()->setCheckCapabilityDoneOnWireless("P", TECH_ANDROIDAUTO_WIRELESS,
                                                                                c.capabilityDone);
        }
        std::vector<Sent> sent;
        // The callback's return value is the sender's answer to the request; false stands for a
        // request that was not accepted.
        const bool answer = c.sendAnswers;
        QlmReconnector::setSendCheckWirelessCapaToCoreCallback(
            [&sent, answer](std::string _id, std::string _interface, std::string _mac, TECHNOLOGY_e _technology,
                            bool _responseRequired) {
                sent.push_back(Sent{_id, _interface, _mac, _technology, _responseRequired});
                return answer;
            });
        AndroidAutoConditions reconnector;
        reconnector.createMediumController();
        if (!c.sppDevice.empty()) {
            // The values given here must come out again in the request, field by field: "wlan0" as
            // the interface, "AA:BB" as the address and true as the demand for a response. The "Q"
            // and CarPlay cases give information that differs from the running attempt in one
            // point only.
            reconnector.setSppInfo(c.sppDevice, "wlan0", "AA:BB", c.sppTechnology, true);
        }
        // Created after the preparation, so that asked() tells only of the waits made by the step
        // under test. The bound of 0 makes those waits end at once.
        WaitBounds bounds(0);
        plumex::LogCapture log;
        EXPECT_EQ(reconnector.waitSppConnectAndCheckCapa_l("P"), c.expected);
        EXPECT_EQ(bounds.asked(), c.bounds);
        if (*c.line != '\0') {
            EXPECT_THAT(log, zorv::test::Logged(c.line)) << c.line;
        }
        // An ASSERT, because the lines below read sent[0], which does not exist when the request
        // was not made. It also catches a request sent twice.
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(sent[0].deviceId, "P");
            EXPECT_EQ(sent[0].interfaceName, "wlan0");
            EXPECT_EQ(sent[0].macAddress, "AA:BB");
            EXPECT_EQ(sent[0].technology, TECH_ANDROIDAUTO_WIRELESS);
            EXPECT_TRUE(sent[0].responseRequired);
        }
    }
}

// ---- The Bluetooth order ----

struct BluetoothCase {
    // Shared by the capacity test and the first-technology test, which read it differently:
    // technology is the input in the first and the expected choice in the second, and line is
    // looked at only in the first.
    const char* name;
    std::vector<std::pair<TECHNOLOGY_e, uint8_t>> states;
    std::vector<DEVICE> others;
    TECHNOLOGY_e technology;
    bool expected;
    const char* line;

    // The states replace the default known list of "P" instead of adding to it, so a technology
    // that a case does not name has no state. All media stay at their passing defaults.
    World world() const
    {
        World world;
        world.known = states;
        world.others = others;
        return world;
    }
};

TEST(ReconnectorConditionsTest, BluetoothCapacity)
{
    // HFP has room beside one other phone but not beside two, and a phone with CarPlay takes a
    // place as well: "Q" on HFP plus "R" on CarPlay is full. A2DP is already full with one other
    // phone. A session on the same phone matters too: CarPlay or HiCar blocks HFP there, and a
    // projection session blocks A2DP and wireless iAP2.
    const BluetoothCase cases[] = {
        {"HFP free", {{TECH_HFP, kSupported}}, {}, TECH_HFP, true, "technology:(HFP) is available. Go on ~"},
        {"HFP connected already", {{TECH_HFP, kConnected}}, {}, TECH_HFP, false,
         "_technology is not-support or already connected! Return!"},
        {"HFP not supported", {{TECH_HFP, 0}}, {}, TECH_HFP, false,
         "_technology is not-support or already connected! Return!"},
        {"one other HFP phone", {{TECH_HFP, kSupported}}, {knownDevice("Q", {{TECH_HFP, kConnected}})}, TECH_HFP,
         true, ""},
        {"one HFP phone and one CarPlay phone", {{TECH_HFP, kSupported}},
         {knownDevice("Q", {{TECH_HFP, kConnected}}), knownDevice("R", {{TECH_CARPLAY_WIRELESS, kConnected}})},
         TECH_HFP, false, "HFP Capacity Full! Return!"},
        {"CarPlay on the same phone", {{TECH_HFP, kSupported}, {TECH_CARPLAY_WIRED, kConnected}}, {}, TECH_HFP,
         false, "CP/HC is connected on the same deviceId! Return!"},
        {"HiCar on the same phone", {{TECH_HFP, kSupported}, {TECH_HICAR_WIRELESS, kConnected}}, {}, TECH_HFP,
         false, "CP/HC is connected on the same deviceId! Return!"},
        {"A2DP free", {{TECH_A2DP_AVRCP, kSupported}}, {}, TECH_A2DP_AVRCP, true, ""},
        {"A2DP not supported", {{TECH_A2DP_AVRCP, 0}}, {}, TECH_A2DP_AVRCP, false,
         "_technology is not-support! Return!"},
        {"A2DP beside a projection session", {{TECH_A2DP_AVRCP, kSupported}, {TECH_ANDROIDAUTO_WIRED, kConnected}},
         {}, TECH_A2DP_AVRCP, false, "checkPontiloInActiveSession() is true! Return!"},
        {"A2DP on another phone", {{TECH_A2DP_AVRCP, kSupported}},
         {knownDevice("Q", {{TECH_A2DP_AVRCP, kConnected}})}, TECH_A2DP_AVRCP, false, "A2DP Capacity Full!"},
        {"iAP2 wireless free", {{TECH_IAP2_WIRELESS, kSupported}}, {}, TECH_IAP2_WIRELESS, true, ""},
        {"iAP2 wireless connected", {{TECH_IAP2_WIRELESS, kConnected}}, {}, TECH_IAP2_WIRELESS, false,
         "_technology is not-support or already connected! Return!"},
        {"iAP2 wireless beside a projection session",
         {{TECH_IAP2_WIRELESS, kSupported}, {TECH_CARPLAY_WIRELESS, kConnected}}, {}, TECH_IAP2_WIRELESS, false,
         "checkPontiloInActiveSession() is true! Return!"},
        {"no Bluetooth technology", {{TECH_CARPLAY_WIRELESS, kSupported}}, {}, TECH_CARPLAY_WIRELESS, false,
         "@@@ ERR. Unexpected technology!"},
    };
    for (const BluetoothCase& c : cases) {
        SCOPED_TRACE(c.name);
        apply(c.world());
        plumex::LogCapture log;
        BluetoothConditions reconnector;
        EXPECT_EQ(reconnector.checkBTCapacity_l("P", c.technology), c.expected);
        if (*c.line != '\0') {
            EXPECT_THAT(log, zorv::test::Logged(std::string("[checkBTCapacity_l] ") + c.line)) << c.line;
        }
    }
}

// A2DP is tried when it was last connected, or in the second pass beside a connected HFP.
TEST(ReconnectorConditionsTest, BluetoothA2dpTryCondition)
{
    struct Case {
        uint8_t a2dp;
        uint8_t hfp;
        int iterCount;
        bool expected;
    };
    // The second-pass rule needs all of its parts. {kSupported, kConnected, 2} passes, but the
    // same states fail in pass 1 and in pass 3, and so does an HFP that is only supported. An A2DP
    // already connected or not supported is refused although pass and HFP would fit. The last case
    // has the last-connected bit without the supported bit and is refused, so that bit alone is
    // not enough.
    const Case cases[] = {
        {kLastConnected, 0, 1, true},       {kSupported, kConnected, 2, true}, {kSupported, kConnected, 1, false},
        {kSupported, kConnected, 3, false}, {kSupported, kSupported, 2, false}, {kConnected, kConnected, 2, false},
        {0, kConnected, 2, false},          {SESSION_STATE_LAST_CONNECTED, 0, 1, false},
    };
    for (const Case& c : cases) {
        // The cases have no names, so the raw flag values identify them. std::to_string turns the
        // uint8_t into digits, where streaming it would print a character.
        SCOPED_TRACE("a2dp " + std::to_string(c.a2dp) + " hfp " + std::to_string(c.hfp) + " pass " +
                     std::to_string(c.iterCount));
        World world;
        world.known = {{TECH_A2DP_AVRCP, c.a2dp}, {TECH_HFP, c.hfp}};
        apply(world);
        BluetoothConditions reconnector;
        EXPECT_EQ(reconnector.checkA2DPCondition_l("P", c.iterCount), c.expected);
    }
}

// HFP first when HFP or wireless Android Auto was last connected; else A2DP when it may be
// tried; else nothing.
TEST(ReconnectorConditionsTest, BluetoothFirstTechnology)
{
    // Being last connected does not help HFP when its capacity is used up: with "Q" and "R" both
    // on HFP the choice moves on to A2DP, which was last connected as well. In the last case both
    // technologies are supported but neither was last connected, so nothing is chosen.
    const BluetoothCase cases[] = {
        {"HFP last connected", {{TECH_HFP, kLastConnected}, {TECH_A2DP_AVRCP, kLastConnected}}, {}, TECH_HFP, true,
         ""},
        {"wireless Android Auto last connected",
         {{TECH_HFP, kSupported}, {TECH_ANDROIDAUTO_WIRELESS, kLastConnected}}, {}, TECH_HFP, true, ""},
        {"HFP last connected but full", {{TECH_HFP, kLastConnected}, {TECH_A2DP_AVRCP, kLastConnected}},
         {knownDevice("Q", {{TECH_HFP, kConnected}}), knownDevice("R", {{TECH_HFP, kConnected}})},
         TECH_A2DP_AVRCP, true, ""},
        {"A2DP last connected", {{TECH_HFP, kSupported}, {TECH_A2DP_AVRCP, kLastConnected}}, {}, TECH_A2DP_AVRCP,
         true, ""},
        {"nothing to try", {{TECH_HFP, kSupported}, {TECH_A2DP_AVRCP, kSupported}}, {}, TECH_MAX, false, ""},
    };
    for (const BluetoothCase& c : cases) {
        SCOPED_TRACE(c.name);
        apply(c.world());
        BluetoothConditions reconnector;
        // TECH_MAX is the value expected when there is nothing to try, so the comparison below
        // also proves that a failed search leaves no technology behind in the output.
        TECHNOLOGY_e chosen = TECH_MAX;
        // The pass is fixed at 1, which keeps the second-pass rule for A2DP out of play; here A2DP
        // can be chosen only because it was last connected.
        EXPECT_EQ(reconnector.extractTechForFirstTry_l("P", 1, chosen), c.expected);
        EXPECT_EQ(chosen, c.technology);
    }
}

// The pause after a refused request: skipped when Bluetooth is off, a full pause otherwise, cut
// short (and reported as such) by a wake-up, also one that comes before the pause begins.
TEST(ReconnectorConditionsTest, BluetoothIdleTimeAfterAFailure)
{
    // A false result has two causes, Bluetooth being off and a wake-up. The bounds, the line and
    // the trace level tell them apart: no wait and an error in the first case, one wait of 8 and
    // an info line in the second.
    struct Case {
        const char* name;
        VOSK_FUNC_MODE_e btSwitch;
        bool wokenUp;
        bool expected;
        std::vector<int> bounds;
        const char* line;
        int level;
    };
    // A suspension (a user's request) ends the pause early: a state, as the full pause is.
    const Case cases[] = {
        {"switched off", FM_OFF, false, false, {}, "@@@ ERR. mMediumCtrlBT->checkSwitchedOnUI() is false! Return!",
         plumex::kTraceError},
        {"full pause", FM_ON, false, true, {8}, "Timer expired for BT idle time. Normal opeation. Return!",
         plumex::kTraceInfo},
        {"woken up", FM_ON_USER, true, false, {8},
         "Waked up before expiration of BT idle time. Something happened! Return!", plumex::kTraceInfo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.btSwitch = c.btSwitch;
        apply(world);
        BluetoothConditions reconnector;
        reconnector.createMediumController();
        // A full pause gets the bound 0 and expires at once. The woken-up case keeps the bound 8,
        // so that the pause ends through the wake-up and not through the timer. The reconnector is
        // declared before this object because the callback refers to it; locals are destroyed in
        // reverse order, so it outlives the callback.
        WaitBounds bounds(c.wokenUp ? 8 : 0, [&](int) {
            if (c.wokenUp) {
                reconnector.wakeUpIdleTime();
            }
        });
        plumex::LogCapture log;
        EXPECT_EQ(reconnector.waitForBtIdleTimeInFail_l(), c.expected);
        EXPECT_EQ(bounds.asked(), c.bounds);
        EXPECT_THAT(log, zorv::test::Logged(std::string("[waitForBtIdleTimeInFail_l] ") + c.line)) << c.line;
        // Checks the level as well as the text, since a pause that was cut short must be traced
        // like one that ran to its end and not as an error.
        EXPECT_EQ(log.levelOf(c.line), c.level) << c.line;
    }
}

} // namespace
