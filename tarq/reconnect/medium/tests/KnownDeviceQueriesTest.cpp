// First: its enumerations must come before the C library's NAME_MAX macro.
#include "testsupport/LogMatchers.h"
#include "common/Device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/DeviceText.h"
#include "platform/plumex/LogCapture.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/reconnect/medium/QlmCMC_WLAN.h"
#include "tarq/reconnect/tests/ReconnectScenario.h"

namespace {

// Checks what the Bluetooth and WLAN controllers answer from the known-device list. Each table row
// describes its phones as Known entries, setKnown turns them into device records and installs
// them, and the controller made before the loop is then asked. The controllers thus have to read
// the list at each question, not once at construction.
constexpr uint8_t kConnected = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED;

struct Known {
    std::string id;
    TECHNOLOGY_e connected;  // TECH_MAX: nothing connected
    std::string wlanChannel; // "" when none is stored
};

void setKnown(const std::vector<Known>& _devices)
{
    std::vector<DEVICE> records;
    for (const Known& known : _devices) {
        DEVICE device = reconnecttest::knownDevice(known.id, {});
        // With no channel the attribute is left unset rather than stored as empty text, which is
        // what the "no channel stored" row is about.
        if (!known.wlanChannel.empty()) {
            setAttributeText(device, ATTR_WLAN_CHANNEL, known.wlanChannel);
        }
        // TECH_MAX is only a marker here and must not be used as an index into mSessionState.
        if (known.connected != TECH_MAX) {
            device.mSessionState[known.connected] = kConnected;
        }
        records.push_back(device);
    }
    // The rows need this to replace the whole list: the "unknown device" row expects A to be
    // missing although the rows before it installed A with a channel.
    reconnecttest::setKnownDevices(records);
}

// Another device holds Bluetooth exactly when some known device has it and the asked one has not.
TEST(KnownDeviceQueriesTest, AnotherBluetoothDeviceConnected)
{
    struct Case {
        const char* name;
        std::vector<Known> devices;
        std::string asked;
        bool expected;
    };
    // The first two rows share one list and differ only in the device asked about: A holds HFP, so
    // asking for A gives false and asking for B gives true. A wireless CarPlay session on A does
    // not count as Bluetooth.
    const Case cases[] = {
        {"asked device holds HFP", {{"A", TECH_HFP, ""}, {"B", TECH_MAX, ""}}, "A", false},
        {"other device holds HFP", {{"A", TECH_HFP, ""}, {"B", TECH_MAX, ""}}, "B", true},
        {"other device holds A2DP", {{"A", TECH_A2DP_AVRCP, ""}, {"B", TECH_MAX, ""}}, "B", true},
        {"projection is not Bluetooth", {{"A", TECH_CARPLAY_WIRELESS, ""}, {"B", TECH_MAX, ""}}, "B", false},
        {"no Bluetooth anywhere", {{"A", TECH_MAX, ""}, {"B", TECH_MAX, ""}}, "A", false},
    };
    QlmCMC_BT controller;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setKnown(c.devices);
        EXPECT_EQ(controller.checkAnotherBTDeviceConnected(c.asked), c.expected);
    }
}

// The band questions read the stored WLAN channel of known phones: 1 is 2.4 GHz.
TEST(KnownDeviceQueriesTest, TwoPointFourGigahertzQuestions)
{
    struct Case {
        const char* name;
        std::vector<Known> devices;
        bool askedOn2D4;        // checkConnectedOn2D4GHz("A")
        // The question takes no device id, so A, the only phone in the first row, itself counts as
        // the match.
        bool projectionOn2D4;   // checkAnotherPontiloConnectedOn2D4()
        const char* line;       // the line of a negative projection answer, or ""
    };
    // The two answers are independent. With A on channel 1 but connected only over HFP, the band
    // question gives true and the projection question false.
    const Case cases[] = {
        {"projection on 2.4 GHz", {{"A", TECH_CARPLAY_WIRELESS, "1"}}, true, true, ""},
        {"projection on 5 GHz", {{"A", TECH_ANDROIDAUTO_WIRELESS, "2"}}, false, false,
         "Found Pontilo Device is not connected on 2.4GHz."},
        {"no channel stored", {{"A", TECH_CARPLAY_WIRELESS, ""}}, false, false,
         "Found Pontilo Device is not connected on 2.4GHz."},
        {"nothing projected", {{"A", TECH_HFP, "1"}}, true, false, "Connected Pontilo Not Found."},
        {"unknown device", {{"B", TECH_MAX, "1"}}, false, false, "Connected Pontilo Not Found."},
    };
    QlmCMC_WLAN controller;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setKnown(c.devices);
        // A new capture for each row, because two neighbouring rows expect the same text and an
        // earlier line must not satisfy a later row.
        plumex::LogCapture log;
        EXPECT_EQ(controller.checkConnectedOn2D4GHz("A"), c.askedOn2D4);
        EXPECT_EQ(controller.checkAnotherPontiloConnectedOn2D4(), c.projectionOn2D4);
        // An empty line means the log is not checked for that row, not that it must stay silent.
        if (*c.line != '\0') {
            EXPECT_THAT(log, zorv::test::Logged(std::string("[CMCW][checkAnotherPontiloConnectedOn2D4] ") + c.line));
        }
    }
}

} // namespace
