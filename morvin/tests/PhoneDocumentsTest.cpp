// Tests of the JSON documents exchanged with the phone.

#include "morvin/impl/GPSImpl.h"
#include "morvin/impl/JsonUtil.h"
#include "morvin/impl/SdkCallbacks.h"
#include "morvin/impl/SystemRunState.h"
#include "morvin/southadaptor/devicehandler/DeviceHandler.h"
#include "morvin/southadaptor/gpshandler/GpsDelivery.h"
#include "morvin/southadaptor/gpshandler/GpsHandler.h"
#include "morvin/tests/ManualClock.h"
#include "testsupport/TempDir.h"
#include "testsupport/ScopedSetting.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morvin::test {
namespace {

std::string take(char* text)
{
    const std::unique_ptr<char[]> owned(text);
    return text != nullptr ? std::string(text) : std::string("<null>");
}

TEST(PhoneDocuments, BuiltExactly)
{
    JsonUtil& json = JsonUtil::getInstance();
    char* out = nullptr;
    json.generalVRContent(true, HICAR_WAKE_BUTTON, out);
    EXPECT_EQ(take(out), "{\"frontEndInfo\":{\"car\":{\"micNumber\":2,\"speakerNumber\":2},\"centralControl\":{"
                         "\"vendorName\":\"zorv\",\"version\":\"10.0.0.1\"},\"intent\":\"startVoiceRecognize\",\"voice\":{"
                         "\"vendorName\":\"xunfei\",\"version\":\"10.0.0.1\"},\"wakeType\":\"buttonPress\"}}");
    json.generalVRContent(false, HICAR_WAKE_VOICE, out);
    EXPECT_NE(take(out).find("\"intent\":\"stopVoiceRecognize\",\"voice\""), std::string::npos);
    json.generalVirtualModem(out);
    EXPECT_EQ(take(out), "{\"service\":\"virtualModem\",\"subService\":\"capability\",\"command\":1,\"errorCode\":100000}");
    json.generalControlCapabilityContent(out);
    EXPECT_EQ(take(out).rfind("{\"VehicleControlCapabilityResp\":{\"volume\":{\"support\":\"false\",\"status\":\"unmute\"", 0), 0u);
    const HicarSystemRunState::SensorData sensors{0.5f, -1.0f, 9.75f, 0.0f, 0.25f, -0.5f, -3};
    json.generalSensorContent(sensors, 1700000000123, out);
    EXPECT_EQ(take(out), "{\"service\":\"sensorData\",\"subService\":\"transmission\",\"command\":1,\"timestamp\":1700000000123,"
                         "\"sensorValues\":{\"illumination\":[0,0],\"speed\":-3,\"acc\":[0.5,-1.0,9.75],\"gry\":[0.0,0.25,-0.5]}}");
}

TEST(PhoneDocuments, CallState)
{
    const struct {
        const char* text;
        int state;
    } rows[] = {{"{\"callState\":3}", 3}, {"{\"callState\":\"1\"}", -1}, {"", -1}, {"[1]", -1}, {"{\"other\":1}", -1}};
    for (const auto& row : rows) {
        EXPECT_EQ(JsonUtil::getInstance().phaseCallState(row.text), row.state) << row.text;
    }
}

TEST(PhoneDocuments, MediaAndCallData)
{
    JsonUtil& json = JsonUtil::getInstance();
    HicarSystemRunState& run = HicarSystemRunState::getInstance();
    run.resetAllState();
    const std::string first = "{\"MediaData\":{\"Name\":\"Song\",\"TotalTime\":200,\"AppIcon\":[1,2,300]}}";
    json.phaseMediaData(first.c_str(), 500);
    json.phaseMediaData("{\"ElapsedTime\":42}", 18);
    run.visitMediaData([](const HiCar_MediaData& media) {
        EXPECT_EQ(media.name, "Song");
        EXPECT_EQ(media.totalTime, 200);
        EXPECT_EQ(media.elapsedTime, 42);
        ASSERT_EQ(media.appIconLength, 3);
        EXPECT_EQ(media.appIcon[2], 44);  // the low 8 bits of 300
    });
    const std::string noName = "{\"MediaData\":{\"Artist\":\"Band\"}}";
    json.phaseMediaData(noName.c_str(), noName.size());
    run.visitMediaData([](const HiCar_MediaData& media) {
        EXPECT_EQ(media.name, "");  // the message resets the record
        EXPECT_EQ(media.artist, "Band");
        EXPECT_EQ(media.appIconLength, 0);
    });
    const std::string nested = "{\"MediaData\":\"{\\\"Name\\\":\\\"Inner\\\"}\"}";
    json.phaseMediaData(nested.c_str(), nested.size());
    run.visitMediaData([](const HiCar_MediaData& media) { EXPECT_EQ(media.name, "Inner"); });

    json.phaseCallData("{\"CallData\":{\"ContactName\":\"Ann\",\"Status\":1,\"ReleaseCause\":5}}");
    json.phaseCallData("{\"CallData\":{\"Status\":2,\"ReleaseCause\":\"7\"}}");
    json.phaseCallData("not json");
    const HiCar_CallData call = run.getCallData();
    EXPECT_EQ(call.contactName, "Ann");
    EXPECT_EQ(call.status, 2);
    EXPECT_EQ(call.releaseCause, 5);
    run.resetAllState();
}

TEST(LocationSentences, Checksums)
{
    EXPECT_EQ(HiCarGPSImpl::calculateDataChecksum("$A*"), "$A*41");
    EXPECT_EQ(HiCarGPSImpl::calculateDataChecksum("$*"), "$*00");
    // "1" ^ ";" is 0x0A.
    EXPECT_EQ(HiCarGPSImpl::calculateDataChecksum("$1;*"), "$1;*0A");
    // A sentence too long for its buffer keeps its closing "*" and its checksum within it.
    const std::string cut = HiCarGPSImpl::finishSentence("$GPGGA," + std::string(200, 'x') + "*", 128);
    EXPECT_EQ(cut.size(), 127u);
    EXPECT_EQ(cut[124], '*');
}

std::vector<std::string> gDelivered[4];
void slot0(const char* text, std::uint32_t length) { gDelivered[0].emplace_back(text, length); }
void slot1(const char* text, std::uint32_t length) { gDelivered[1].emplace_back(text, length); }
void slot2(const char* text, std::uint32_t length) { gDelivered[2].emplace_back(text, length); }
void slot3(const char* text, std::uint32_t length) { gDelivered[3].emplace_back(text, length); }

TEST(LocationSentences, DeliveryPerSlotAndFlag)
{
    gollan::resetHandler();
    // The record of the slots' deliveries is the program's: another case's deliveries are not
    // this one's.
    for (auto& delivered : gDelivered) {
        delivered.clear();
    }
    gpsDataForHiCar_t data{};
    for (int slot = 0; slot < 4; ++slot) {
        std::snprintf(data.slots[slot], sizeof data.slots[slot], "$S%d*", slot);
    }
    gpsDataChanged(data, kGpsSlotLocation | kGpsSlotDriving);
    gollan::deliverRound(100000);  // no table registered: nothing goes, the slots keep their sentences
    const GpsDataCallbacks callbacks{{slot0, slot1, slot2, slot3}};
    gollan::registerCallbacks(&callbacks);
    // Rounds at chosen times: location every 979 ms, driving every 94 ms.
    for (std::int64_t now : {1000, 1050, 1100, 1980}) {
        gollan::deliverRound(now);
    }
    gpsDataChanged(data, 0);  // empties every slot
    gollan::deliverRound(5000);
    gollan::unregisterCallbacks();
    EXPECT_EQ(gDelivered[0], (std::vector<std::string>{"$S0*", "$S0*"}));
    EXPECT_EQ(gDelivered[1], (std::vector<std::string>{"$S1*", "$S1*", "$S1*"}));
    EXPECT_TRUE(gDelivered[2].empty());  // flags 0x11 left slots 2 and 3 alone
    EXPECT_TRUE(gDelivered[3].empty());
    gollan::resetHandler();
}

TEST(LocationSentences, HandlerTableAndItsTickOnTheEngineClock)
{
    ManualClockScope scope;
    ManualClock& clock = scope.clock();
    EXPECT_EQ(DMSDPGetGpsHandler(nullptr), -2);
    EXPECT_EQ(clock.loopCount(), 0u);
    GpsHandlerOps ops{};
    ASSERT_EQ(DMSDPGetGpsHandler(&ops), 0);
    ASSERT_EQ(clock.loopCount(), 1u);
    std::int32_t params[3] = {};
    EXPECT_EQ(ops.getGPSParams(&params[0], &params[1], &params[2]), 0);
    EXPECT_EQ((std::vector<int>{params[0], params[1], params[2]}), (std::vector<int>{1, 10, 40}));
    EXPECT_EQ(ops.reserved[0](), 0);

    // One second of 10 ms ticks: the sensor slot goes every 30 ms, driving every 100 ms,
    // location and head unit every 980 ms, each first at the first tick after it is filled.
    gollan::resetHandler();
    for (auto& delivered : gDelivered) {
        delivered.clear();
    }
    const GpsDataCallbacks callbacks{{slot0, slot1, slot2, slot3}};
    ASSERT_EQ(ops.registerGPSDataCallback(&callbacks), 0);
    gpsDataForHiCar_t data{};
    for (int slot = 0; slot < 4; ++slot) {
        std::snprintf(data.slots[slot], sizeof data.slots[slot], "$T%d*", slot);
    }
    gpsDataChanged(data, kGpsSlotLocation | kGpsSlotDriving | kGpsSlotSensor | kGpsSlotHeadUnit);
    EXPECT_EQ(clock.runLoopRound(0), 10000u);  // the loop waits a tick before its first round
    for (int tick = 1; tick <= 100; ++tick) {
        clock.advanceMillis(10);
        EXPECT_EQ(clock.runLoopRound(0), 10000u);
    }
    ASSERT_EQ(ops.unRegisterGPSDataCallback(), 0);
    EXPECT_EQ(gDelivered[2].size(), 34u);
    EXPECT_EQ(gDelivered[1].size(), 10u);
    EXPECT_EQ(gDelivered[0].size(), 2u);
    EXPECT_EQ(gDelivered[3], (std::vector<std::string>{"$T3*", "$T3*"}));
    gollan::resetHandler();
}

TEST(DevicePlugin, FixedAnswers)
{
    std::int32_t first = 0;
    std::int32_t second = 0;
    EXPECT_EQ(DMSDPGetState(&first), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(DMSDPGetDeviceType(&first), 0);
    EXPECT_EQ(first, 4);
    first = second = 9;
    EXPECT_EQ(DMSDPGetDeviceServiceCapability(&first, nullptr), -13);
    EXPECT_EQ(first, 9);
    EXPECT_EQ(DMSDPGetDeviceServiceCapability(&first, &second), 0);
    EXPECT_EQ(std::make_pair(first, second), std::make_pair(23, 21));
    std::uint64_t props[3] = {1, 1, 0};
    EXPECT_EQ(DMSDPGetDeviceCustomProps(props), -13);
    props[2] = 5;
    EXPECT_EQ(DMSDPGetDeviceCustomProps(props), 0);
    const HesperListenerRecord one{{1, 2}};
    const HesperListenerRecord two{{3, 4}};
    HesperRegisterListener(&one);
    HesperRegisterListener(&two);
    EXPECT_EQ(g_listener.record.words[0], 3u);
    HesperRegisterListener(nullptr);
    EXPECT_EQ(g_listener.record.words[0], 0u);
    EXPECT_EQ(g_listener.record.words[1], 0u);
}

TEST(SecureFiles, KeptInTheChainFolderOnly)
{
    zorv::test::TempDir data;
    const zorv::test::ScopedSetting dataDir("HICAR_DATA_DIR", (data.path() + "/").c_str());
    createSdkFolders();
    const std::uint8_t key[] = {1, 2, 3, 4};
    EXPECT_EQ(WriteSecureFileCallback("key.bin", 7, key, 4), 0);
    struct stat info {};
    ASSERT_EQ(stat((secureFileFolder() + "/key.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(GetSecureFileSizeCallback("key.bin"), 4);
    std::uint8_t read[8] = {};
    EXPECT_EQ(ReadSecureFileCallback("key.bin", 7, read, sizeof read), 4);
    EXPECT_EQ(read[3], 4);
    EXPECT_EQ(WriteSecureFileCallback("empty.bin", 9, key, 0), 0);  // a 0-byte write makes an empty file
    EXPECT_EQ(GetSecureFileSizeCallback("empty.bin"), 0);
    // Names that would leave the folder, and a link planted in it, are refused: a refused write
    // answers failure, so that the SDK never counts on a key that was not stored.
    for (const char* name : {"../escape", "a/b", "..", ""}) {
        EXPECT_EQ(WriteSecureFileCallback(name, 1, key, 4), -1) << name;
        EXPECT_EQ(RemoveSecureFileCallback(name), -1) << name;
    }
    EXPECT_NE(access((data.path() + "/escape").c_str(), F_OK), 0);
    ASSERT_EQ(symlink((data.path() + "/outside").c_str(), (secureFileFolder() + "/link").c_str()), 0);
    EXPECT_EQ(ReadSecureFileCallback("link", 4, read, sizeof read), 0);
    EXPECT_EQ(RemoveSecureFileCallback("key.bin"), 0);
    EXPECT_EQ(GetSecureFileSizeCallback("key.bin"), 0);
    EXPECT_EQ(WriteSecureFileCallback(nullptr, 0, key, 4), -1);
}

TEST(SecureFiles, AWriteThatStoresNothingWholeAnswersFailureAndKeepsTheOldFile)
{
    zorv::test::TempDir data;
    const zorv::test::ScopedSetting dataDir("HICAR_DATA_DIR", (data.path() + "/").c_str());
    createSdkFolders();
    const std::uint8_t old[] = {9, 9};
    ASSERT_EQ(WriteSecureFileCallback("key.bin", 7, old, sizeof old), 0);

    // A short write: the file-size limit lets two of the eight bytes through.
    const std::uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::int32_t shortWrite = WriteSecureFileCallback("key.bin", 7, key, sizeof key);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(shortWrite, -1);
    std::uint8_t read[8] = {};
    EXPECT_EQ(ReadSecureFileCallback("key.bin", 7, read, sizeof read), 2);
    EXPECT_EQ(read[0], 9);

    // A folder that cannot be opened: the file is not stored, and the write says so.
    std::filesystem::remove_all(secureFileFolder());
    std::ofstream(secureFileFolder()).put('x');
    EXPECT_EQ(WriteSecureFileCallback("key.bin", 7, key, sizeof key), -1);
}

} // namespace
} // namespace morvin::test
