// Tests of the AirPlay server's delegate functions.

#include "libpavane/Sources/Core/CarPlayServerCallbacks.h"
#include "libpavane/tests/CFDescribe.h"
#include "libpavane/tests/SessionFixture.h"

#include "testsupport/TempDir.h"
#include "testsupport/LogMatchers.h"

#include <fstream>
#include <functional>

namespace {

using airplay::testing::Phone;
using pavanetest::describe;
using pavanetest::SessionFixture;

class ServerDelegate : public SessionFixture {
protected:
    // The value the phone reads for `key`, as text, with the status.
    std::string copy(const std::string& key, OSStatus* status)
    {
        CFStringRef name = CFStringCreateWithCString(nullptr, key.c_str(), kCFStringEncodingUTF8);
        CFTypeRef value = CarPlayServerCallbacks::handleCopyProperty(mServer, name, nullptr, status, this);
        CFRelease(name);
        const std::string text = describe(value);
        CFReleaseNullSafe(value);
        return text;
    }

public:
    // Used by the table's set-up functions.
    std::string writeFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = mDir.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    zorv::test::TempDir mDir;
};

TEST_F(ServerDelegate, PropertiesFromTheConfiguration)
{
    struct Case {
        const char* key;
        std::function<void(CarPlayHUProperty&, ServerDelegate&)> setup;
        std::string value;
        OSStatus status;
    };
    auto none = [](CarPlayHUProperty&, ServerDelegate&) {};
    const Case cases[] = {
        {"manufacturer", none, "\"Zorv\"", kNoErr},
        {"model", none, "\"Head Unit\"", kNoErr},
        {"model", [](CarPlayHUProperty& p, ServerDelegate&) { p.setModel(""); }, "null", kUnsupportedErr},
        {"manufacturer", [](CarPlayHUProperty& p, ServerDelegate&) { p.setManufacturer(""); }, "null", kUnsupportedErr},
        {"rightHandDrive", none, "false", kNoErr},
        {"rightHandDrive", [](CarPlayHUProperty& p, ServerDelegate&) { p.setRightHandDrive(true); }, "true", kNoErr},
        // The device ID falls back to the first Bluetooth ID.
        {"deviceID", none, "\"11:22:33:44:55:66\"", kNoErr},
        {"deviceID", [](CarPlayHUProperty& p, ServerDelegate&) { p.setDeviceID("A0:B1:C2:D3:E4:F5"); },
         "\"a0:b1:c2:d3:e4:f5\"", kNoErr},
        {"deviceID", [](CarPlayHUProperty& p, ServerDelegate&) { p.setDeviceID("A0:B1:C2"); }, "null",
         kUnsupportedErr},
        {"deviceID", [](CarPlayHUProperty& p, ServerDelegate&) { p.setBluetoothIDs("12345"); }, "null",
         kUnsupportedErr},
        {"deviceID", [](CarPlayHUProperty& p, ServerDelegate&) { p.setBluetoothIDs("short;aa:bb:cc:dd:ee:ff"); },
         "\"aa:bb:cc:dd:ee:ff\"", kNoErr},
        {"deviceID", [](CarPlayHUProperty& p, ServerDelegate&) { p.setBluetoothIDs("11:22:33:44:55:6;"); }, "null",
         kUnsupportedErr},
        {"deviceID", [](CarPlayHUProperty& p, ServerDelegate&) { p.setBluetoothIDs(""); }, "null", kUnsupportedErr},
        {"bluetoothIDs", none, "[\"11:22:33:44:55:66\",\"aa:bb:cc:dd:ee:ff\"]", kNoErr},
        {"bluetoothIDs", [](CarPlayHUProperty& p, ServerDelegate&) { p.setBluetoothIDs("bad;11:22:33:44:55:66;x"); },
         "[\"11:22:33:44:55:66\"]", kNoErr},
        {"bluetoothIDs", [](CarPlayHUProperty& p, ServerDelegate&) { p.setBluetoothIDs("11:22:33"); }, "null",
         kUnsupportedErr},
        {"nightMode", none, "null", kUnsupportedErr},
        {"nightMode", [](CarPlayHUProperty& p, ServerDelegate&) { p.setNightMode(true); }, "true", kNoErr},
        {"nightMode", [](CarPlayHUProperty& p, ServerDelegate&) { p.setNightMode(false); }, "false", kNoErr},
        {"limitedUI", none, "null", kUnsupportedErr},
        {"limitedUI", [](CarPlayHUProperty& p, ServerDelegate&) { p.setLimitedUI(false); }, "false", kNoErr},
        {"limitedUIElements", none, "null", kUnsupportedErr},
        {"limitedUIElements",
         [](CarPlayHUProperty& p, ServerDelegate&) {
             p.setLimitedUI(true);
             p.setLimitedUIElements(0x7f);
         },
         "[\"softKeyboard\",\"softPhoneKeypad\",\"nonMusicLists\",\"musicLists\",\"japanMaps\"]", kNoErr},
        {"limitedUIElements", [](CarPlayHUProperty& p, ServerDelegate&) { p.setLimitedUI(true); }, "[]", kNoErr},
        {"appearanceDefault", none, "null", kUnsupportedErr},
        {"appearanceDefault", [](CarPlayHUProperty& p, ServerDelegate&) { p.setAppearanceDefault(1); },
         "\"automatic\"", kNoErr},
        {"extendedFeatures", none, "[\"vocoderInfo\"]", kNoErr},
        {"extendedFeatures",
         [](CarPlayHUProperty& p, ServerDelegate&) {
             p.setWirelessCarPlay(false);
         },
         "null", kUnsupportedErr},
        {"extendedFeatures", [](CarPlayHUProperty& p, ServerDelegate&) { p.setEnhancedRequestCarUI(true); },
         "[\"enhancedRequestCarUI\",\"vocoderInfo\"]", kNoErr},
        {"oemIconVisible", none, "false", kNoErr},
        {"oemIconLabel", none, "null", kUnsupportedErr},
        {"oemIconLabel", [](CarPlayHUProperty& p, ServerDelegate&) { p.setOemIconVisible(true); }, "\"ZORV\"", kNoErr},
        {"oemIconLabel",
         [](CarPlayHUProperty& p, ServerDelegate&) {
             p.setOemIconVisible(true);
             p.setOemIconLabel("Zorv Car");
         },
         "\"Zorv Car\"", kNoErr},
        {"oemIcon", [](CarPlayHUProperty& p, ServerDelegate&) { p.setOemIconVisible(true); }, "null", kUnsupportedErr},
        {"oemIcon",
         [](CarPlayHUProperty& p, ServerDelegate& t) {
             p.setOemIconVisible(true);
             p.setOemIcon(t.writeFile("icon.png", "\x89PNG"));
         },
         "0x89504e47", kNoErr},
        {"oemIcons",
         [](CarPlayHUProperty& p, ServerDelegate& t) {
             p.setOemIconVisible(true);
             p.addOemIcons(CarPlayOemIcons(t.mDir.path() + "/missing.png", 1, 1, false));
             p.addOemIcons(CarPlayOemIcons(t.writeFile("icon120.png", "AB"), 120, 120, true));
         },
         "[{widthPixels:120,heightPixels:120,prerendered:true,imageData:0x4142}]", kNoErr},
        {"oemIcons", [](CarPlayHUProperty& p, ServerDelegate&) { p.setOemIconVisible(true); }, "null",
         kUnsupportedErr},
        {"clientOSBuildVersionMin", none, "null", kUnsupportedErr},
        {"clientOSBuildVersionMin", [](CarPlayHUProperty& p, ServerDelegate&) { p.setClientOsBuildVersionMin("19A"); },
         "\"19A\"", kNoErr},
        {"vehicleInformation", none, "null", kUnsupportedErr},
        {"vehicleInformation",
         [](CarPlayHUProperty& p, ServerDelegate&) {
             CarPlayVehicleInformation information;
             information.setElectricTollCollect(CarPlayElectronicTollCollection(true));
             information.setNavigationAidDriving(CarPlayNavigationAidDriving(false));
             p.setVehicleInformation(information);
         },
         "{ElectronicTollCollection:{active:true},NavigationAidedDriving:{active:false}}", kNoErr},
        // User preferences need a touchpad.
        {"vehicleInformation",
         [](CarPlayHUProperty& p, ServerDelegate&) {
             CarPlayUserPreferences preferences;
             preferences.setTouchpadSettings(CarPlayTouchpadSettings(3));
             CarPlayVehicleInformation information;
             information.setUserPreferences(preferences);
             p.setVehicleInformation(information);
         },
         "null", kUnsupportedErr},
        {"foo", none, "null", kUnsupportedErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + (" -> " + c.value));
        mProperty = pavanetest::makeHeadUnit();
        mManager->setHUProperty(mProperty);
        c.setup(*mProperty, *this);
        OSStatus status = kUnknownErr;
        EXPECT_EQ(copy(c.key, &status), c.value);
        EXPECT_EQ(status, c.status);
    }
}

TEST_F(ServerDelegate, MissingOptionalValuesLeaveNoErrorLine)
{
    OSStatus status = kNoErr;
    EXPECT_EQ(copy("nightMode", &status), "null");
    EXPECT_EQ(copy("foo", &status), "null");
    EXPECT_EQ(mCapture.levelOf("### "), -1) << "silent per-key failures";

    mProperty->setBluetoothIDs("12345");
    EXPECT_EQ(copy("deviceID", &status), "null");
    EXPECT_THAT(mCapture, zorv::test::Logged("Bluetooth ID's length is invalid")) << "the builder logs its own error";
    EXPECT_THAT(mCapture, zorv::test::Logged("err=-6717"));
}

TEST_F(ServerDelegate, WithoutConfigurationEveryPropertyFails)
{
    mManager->setHUProperty(nullptr);
    OSStatus status = kNoErr;
    EXPECT_EQ(copy("model", &status), "null");
    EXPECT_EQ(status, kStateErr);
    EXPECT_THAT(mCapture, zorv::test::Logged("HU Property is not configured"));
}

TEST_F(ServerDelegate, AudioFormatsAndLatenciesInTheirOrder)
{
    OSStatus status = kUnknownErr;
    auto entries = [](const std::string& text) {
        std::vector<std::string> kinds;
        for (size_t at = text.find("{type:"); at != std::string::npos; at = text.find("{type:", at + 1)) {
            const size_t end = text.find(',', text.find("audioType:", at));
            kinds.push_back(text.substr(at + 6, end - at - 6));
        }
        return kinds;
    };
    const std::vector<std::string> formats = {
        "100,audioType:\"compatibility\"", "101,audioType:\"compatibility\"", "100,audioType:\"alert\"",
        "100,audioType:\"default\"",       "100,audioType:\"media\"",         "100,audioType:\"telephony\"",
        "100,audioType:\"speechRecognition\"", "101,audioType:\"default\"",   "102,audioType:\"media\""};
    EXPECT_EQ(entries(copy("audioFormats", &status)), formats);
    EXPECT_EQ(status, kNoErr);
    const std::string latencies = copy("audioLatencies", &status);
    const std::vector<std::string> latencyOrder = {
        "100,audioType:\"compatibility\"", "100,audioType:\"default\"",   "100,audioType:\"media\"",
        "100,audioType:\"telephony\"",     "100,audioType:\"speechRecognition\"", "100,audioType:\"alert\"",
        "101,audioType:\"compatibility\"", "101,audioType:\"default\"",   "102,audioType:\"media\""};
    EXPECT_EQ(entries(latencies), latencyOrder);
    // Media reports no input latency; telephony both (input latency is output + 1 in the fixture).
    EXPECT_NE(latencies.find("audioType:\"media\",sampleRate:0,sampleSize:0,channels:0,inputLatencyMicros:0,"
                             "outputLatencyMicros:30"),
              std::string::npos)
        << latencies;
    EXPECT_NE(latencies.find("audioType:\"telephony\",sampleRate:0,sampleSize:0,channels:0,inputLatencyMicros:41,"
                             "outputLatencyMicros:40"),
              std::string::npos)
        << latencies;

    mProperty->setWirelessCarPlay(false);
    std::vector<std::string> wired = formats;
    wired.pop_back();
    EXPECT_EQ(entries(copy("audioFormats", &status)), wired);
}

TEST_F(ServerDelegate, DisplaysTakeTheListenersGeometry)
{
    OSStatus status = kUnknownErr;
    const std::string uuid = mProperty->getMainDisplayConfig()->getUUID();
    EXPECT_EQ(copy("displays", &status), "[{uuid:\"" + uuid +
                                             "\",features:10,primaryInputDevice:1,maxFPS:60,widthPixels:1280,"
                                             "heightPixels:720,widthPhysical:300,heightPhysical:170}]");
    mScreenListener->widthPixels = 1920;
    mScreenListener->heightPhysical = 200;
    EXPECT_NE(copy("displays", &status).find("widthPixels:1920,heightPixels:720,widthPhysical:300,heightPhysical:200"),
              std::string::npos);
    EXPECT_EQ(mProperty->getMainDisplayConfig()->getWidthPixels(), 1920u) << "written back for later readers";

    mProperty->setHIDConfig(CarPlayHIDConfig());
    EXPECT_EQ(copy("displays", &status), "null");
    EXPECT_EQ(status, kUnsupportedErr);
    EXPECT_THAT(mCapture, zorv::test::Logged("No display features"));
}

TEST_F(ServerDelegate, HidDevicesWithTheListenersDescriptor)
{
    OSStatus status = kUnknownErr;
    const std::string uuid = mProperty->getMainDisplayConfig()->getUUID();
    const auto hid = mProperty->getHIDConfig();
    auto entry = [&](const std::shared_ptr<CarPlayHIDInfo>& info, const char* name, const std::string& descriptor) {
        return "{uuid:" + std::to_string(info->getDeviceUID()) + ",name:\"" + name + "\",hidVendorID:" +
               std::to_string(info->getVendorID()) + ",hidProductID:" + std::to_string(info->getProductID()) +
               ",hidCountryCode:0,hidDescriptor:" + descriptor + ",displayUUID:\"" + uuid + "\"}";
    };
    EXPECT_EQ(copy("hidDevices", &status),
              "[" + entry(hid->getTouchScreen(), "Touch Screen", "0x050d") + "," +
                  entry(hid->getKnob(), "Knob Device", "0x0501") + "]");
    mScreenListener->touchDescriptor = {0xaa, 0xbb};
    EXPECT_NE(copy("hidDevices", &status).find("Touch Screen\",hidVendorID:2,hidProductID:1,hidCountryCode:0,"
                                               "hidDescriptor:0xaabb"),
              std::string::npos);
}

TEST_F(ServerDelegate, ModelSetByThePhone)
{
    CFStringRef model = CFStringCreateWithCString(nullptr, "iPhone15,2", kCFStringEncodingUTF8);
    EXPECT_EQ(CarPlayServerCallbacks::handleSetProperty(mServer, CFSTR("model"), nullptr, model, this), kNoErr);
    CFRelease(model);
    EXPECT_EQ(mManager->getClientModel(), "iPhone15,2");

    CFNumberRef number = CFNumberCreateInt64(7);
    EXPECT_EQ(CarPlayServerCallbacks::handleSetProperty(mServer, CFSTR("model"), nullptr, number, this),
              kUnsupportedErr);
    CFRelease(number);
    EXPECT_EQ(mManager->getClientModel(), "iPhone15,2") << "a model that is no string is refused";
    EXPECT_EQ(CarPlayServerCallbacks::handleSetProperty(mServer, CFSTR("name"), nullptr, kCFBooleanTrue, this),
              kUnsupportedErr);
}

TEST_F(ServerDelegate, ServerControls)
{
    EXPECT_EQ(Phone::serverControl("startServer"), kNoErr);
    EXPECT_EQ(Phone::serverControl("stopServer"), kNoErr);
    EXPECT_EQ(Phone::serverControl("rebootServer"), kUnsupportedErr);
    EXPECT_EQ(mRecord.calls(), (std::vector<std::string>{"onServerStarted", "onServerStopped"}));
    EXPECT_EQ(CarPlayServerCallbacks::handleControl(mServer, CFSTR("startServer"), nullptr, nullptr, nullptr, nullptr),
              kParamErr);
}

TEST_F(ServerDelegate, SessionCreatedAndFailed)
{
    mSessionListener->initializeAnswer = 1;
    EXPECT_NE(Phone::startSession(kAirPlayTransportType_USB), kNoErr);
    EXPECT_EQ(mRecord.calls(), (std::vector<std::string>{"onSessionCreated", "onSessionInitialize", "onSessionFailed",
                                                         "onSessionFinalized"}));
    EXPECT_EQ(mManager->getAirPlaySessionNoRetain(), nullptr);
}

TEST_F(ServerDelegate, ControllersAddedUpdatedRemovedAndStopped)
{
    CarPlayControlClientRef client = nullptr;
    ASSERT_EQ(CarPlayControlClientCreateWithServer(&client, mServer, CarPlayServerCallbacks::handleControlClientEvent,
                                                   this),
              kNoErr);
    ASSERT_EQ(CarPlayControlClientStart(client), kNoErr);
    EXPECT_EQ(Phone::addController("iPhone", "11:22:33:44:55:66", "p2p0", "900.1"), kNoErr);
    EXPECT_EQ(Phone::addController("iPhone", "11:22:33:44:55:66", "p2p0", "900.2"), kNoErr);
    auto found = mManager->findController("11:22:33:44:55:66");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getInterfaceName(), "p2p0");
    EXPECT_EQ(Phone::removeController("iPhone"), kNoErr);
    EXPECT_EQ(mManager->findController("11:22:33:44:55:66"), nullptr);
    EXPECT_EQ(Phone::addController("other", "aa:bb:cc:dd:ee:ff", "ncm0", "900.1"), kNoErr);
    EXPECT_EQ(Phone::stopControllers(), kNoErr);
    EXPECT_EQ(mManager->findController("aa:bb:cc:dd:ee:ff"), nullptr);
    EXPECT_EQ(mRecord.calls(),
              (std::vector<std::string>{"onControlClientEvent iPhone 0", "onControlClientEvent iPhone 0",
                                        "onControlClientEvent iPhone 1", "onControlClientEvent other 0"}));
    EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("11:22:33:44:55:66"))) << "addresses appear only in secured form";
    CarPlayControlClientStop(client);
    CFRelease(client);
}

} // namespace
