// Tests of the host's configuration records.

#include "libpavane/Sources/Core/CarPlayECNR.h"
#include "libpavane/Sources/Core/CarPlayHUProperty.h"
#include "libpavane/tests/FrameworkLogRoute.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

CarPlayAudioParams params(const std::string& device)
{
    return CarPlayAudioParams(device, 0x10, 20, device + "-in", 0x20, 30);
}

CarPlayAudioConfig wiredAudio()
{
    return CarPlayAudioConfig(params("compat"), params("default"), params("media"), params("telephony"),
                              params("speech"), params("alert"), params("alt-compat"), params("alt-default"));
}

CarPlayHUProperty property()
{
    CarPlayHIDConfig hid;
    hid.setTouchScreen(CarPlayHIDInfo(0, 1, 2, {0x05, 0x0d}), true);
    return CarPlayHUProperty(wiredAudio(), "device-1", CarPlayDisplayConfig(1280, 720, 300, 170, 60, 0), hid,
                             "Zorv", "Head Unit", false);
}

TEST(HUProperty, BuiltRecordIsConfiguredAndWireless)
{
    CarPlayHUProperty record = property();
    EXPECT_TRUE(record.isConfigured());
    EXPECT_TRUE(record.isWirelessCarPlay());
    record.setWirelessCarPlay(false);
    EXPECT_FALSE(record.isWirelessCarPlay());
    EXPECT_EQ(record.getDeviceID(), "device-1");
    EXPECT_EQ(record.getVehicleInformation(), nullptr);
    EXPECT_EQ(record.getAudioConfig()->getMainHighMedia(), nullptr) << "wired-only audio has no high media";
}

TEST(HUProperty, IdentifiersAreLoggedSecured)
{
    pavanetest::FrameworkLogRoute route;
    plumex::LogCapture capture;
    LogControl("PavaneSupport:level=50");
    CarPlayHUProperty record = property();
    record.setBluetoothIDs("11:22:33:44:55:66");
    record.setDeviceID("aa:bb:cc:dd:ee:ff");
    EXPECT_THAT(capture, zorv::test::Logged("setBluetoothIDs: Bluetooth ID = " + LogFactory::getSecuredString("11:22:33:44:55:66")));
    EXPECT_THAT(capture, zorv::test::Logged("setDeviceID: Device ID = " + LogFactory::getSecuredString("aa:bb:cc:dd:ee:ff")));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("11:22:33:44:55:66")));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("aa:bb:cc:dd:ee:ff")));
    LogControl("PavaneSupport:level=30");
}

TEST(AudioConfig, WirelessFormHasHighMedia)
{
    CarPlayAudioConfig wireless(params("compat"), params("default"), params("media"), params("telephony"),
                                params("speech"), params("alert"), params("alt-compat"), params("alt-default"),
                                params("high"));
    ASSERT_NE(wireless.getMainHighMedia(), nullptr);
    EXPECT_EQ(wireless.getMainHighMedia()->getOutputDevice(), "high");
    EXPECT_EQ(wireless.getAltDefault()->getInputDevice(), "alt-default-in");
    EXPECT_FALSE(wireless.isHDVoice());
    EXPECT_EQ(wireless.getMicType(), 0u);
}

TEST(HUProperty, TriStates)
{
    CarPlayHUProperty record = property();
    const struct {
        const char* step;
        void (*apply)(CarPlayHUProperty&);
        int32_t nightMode;
        int32_t limitedUI;
    } kSteps[] = {
        {"initial", [](CarPlayHUProperty&) {}, 0, 0},
        {"night off", [](CarPlayHUProperty& r) { r.setNightMode(false); }, -1, 0},
        {"night on", [](CarPlayHUProperty& r) { r.setNightMode(true); }, 1, 0},
        {"limited on", [](CarPlayHUProperty& r) { r.setLimitedUI(true); }, 1, 1},
        {"limited off", [](CarPlayHUProperty& r) { r.setLimitedUI(false); }, 1, -1},
        {"limited reset", [](CarPlayHUProperty& r) { r.resetLimitedUI(); }, 1, 0},
    };
    for (const auto& step : kSteps) {
        step.apply(record);
        EXPECT_EQ(record.getNightMode(), step.nightMode) << step.step;
        EXPECT_EQ(record.getLimitedUI(), step.limitedUI) << step.step;
    }
}

TEST(HUProperty, SettersStoreCopiesThatShareSubRecords)
{
    CarPlayHUProperty record = property();
    CarPlayAudioConfig audio = wiredAudio();
    record.setAudioConfig(audio);
    audio.setHDVoice(true);
    EXPECT_FALSE(record.getAudioConfig()->isHDVoice()) << "the stored configuration is a copy";
    // One level deep: the parameter records stay shared with the argument.
    audio.getMainMedia()->setOutputAudio("changed", 1, 2);
    EXPECT_EQ(record.getAudioConfig()->getMainMedia()->getOutputDevice(), "changed");

    CarPlayHUProperty copy(record);
    copy.setNightMode(true);
    EXPECT_EQ(record.getNightMode(), 0);
    EXPECT_EQ(copy.getMainDisplayConfig(), record.getMainDisplayConfig());
}

TEST(HIDRecords, UidsAreConsecutiveAndCopiesKeepThem)
{
    CarPlayHIDInfo first(0, 1, 2, {});
    CarPlayHIDInfo second(0, 1, 2, {});
    EXPECT_EQ(second.getDeviceUID(), first.getDeviceUID() + 1);
    CarPlayHIDInfo copy(second);
    EXPECT_EQ(copy.getDeviceUID(), second.getDeviceUID());

    CarPlayHIDConfig config;
    config.setTouchScreen(first, true);
    config.setTouchScreen(second, false);
    EXPECT_TRUE(config.hasHiFiTouchScreen());
    EXPECT_TRUE(config.hasLoFiTouchScreen());
    EXPECT_EQ(config.getTouchScreen()->getDeviceUID(), second.getDeviceUID());
    EXPECT_FALSE(config.hasKnob());
    EXPECT_EQ(config.getKnob(), nullptr);
}

TEST(DisplayRecord, UuidIsMadeOnceAndCopied)
{
    CarPlayDisplayConfig a(800, 480, 0, 0, 30, 0);
    CarPlayDisplayConfig b(800, 480, 0, 0, 30, 0);
    EXPECT_EQ(a.getUUID().size(), 36u);
    EXPECT_NE(a.getUUID(), b.getUUID());
    const std::string before = a.getUUID();
    a.createDisplayUUID();
    EXPECT_EQ(a.getUUID(), before);
    EXPECT_EQ(CarPlayDisplayConfig(a).getUUID(), before);
}

TEST(VehicleRecords, Defaults)
{
    CarPlayTouchpadSettings settings(3);
    EXPECT_DOUBLE_EQ(settings.getTouchpadSensitivity(), 0.5);
    EXPECT_EQ(settings.getHapticFeedbackTypes(), 3u);
    CarPlayVehicleInformation information;
    EXPECT_EQ(information.getElectricTollCollect(), nullptr);
    information.setElectricTollCollect(CarPlayElectronicTollCollection(true));
    EXPECT_TRUE(information.getElectricTollCollect()->isActive());
    CarPlayECNRCheckSum sums(1, 2, 3, 4);
    EXPECT_EQ(sums.getSiri24kHz(), 4);
}

// The fields that commands and the server delegate change during a session are read by other
// threads at the same time (the ThreadSanitizer build checks this case).
TEST(HUProperty, SessionFieldsAreSafeAgainstConcurrentReaders)
{
    CarPlayHUProperty record = property();
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            record.setNightMode(i % 2 == 0);
            record.setLimitedUI(i % 2 == 1);
            record.setRightHandDrive(i % 2 == 0);
            record.setVehicleInformation(CarPlayVehicleInformation());
            record.getAudioConfig()->setHDVoice(i % 2 == 0);
            record.getMainDisplayConfig()->setWidthPixels(static_cast<uint32_t>(i));
            record.getHIDConfig()->getTouchScreen()->setDescriptor(std::vector<uint8_t>(static_cast<size_t>(i % 7), 1));
        }
    });
    int seen = 0;
    for (int i = 0; i < 200; ++i) {
        seen += record.getNightMode() + record.getLimitedUI() + (record.isRightHandDrive() ? 1 : 0);
        seen += record.getVehicleInformation() ? 1 : 0;
        seen += record.getAudioConfig()->isHDVoice() ? 1 : 0;
        seen += static_cast<int>(record.getMainDisplayConfig()->getWidthPixels() % 2);
        seen += static_cast<int>(record.getHIDConfig()->getTouchScreen()->getDescriptor().size());
    }
    writer.join();
    EXPECT_GE(seen, -400);
}

} // namespace
