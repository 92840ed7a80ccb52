#pragma once

// The records that the HiCar engine and the HiCar service exchange through the engine's API.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

// Records that the HiCar engine (libmorvin) and the HiCar service exchange through the engine's
// API. Both sides are built from this one header, so the member order and the widths of the
// fixed parts are pinned below.

// One trusted HiCar phone. The byte fields hold what the HiCar SDK reports (not necessarily
// terminated text); their lengths say how many bytes are valid. The texts are owned strings,
// so the record is copied member by member.
struct HiCar_TrustPhoneInfo {
    std::uint32_t phoneIdLen = 0;
    std::uint8_t phoneId[128] = {};
    std::uint32_t deviceNameLen = 0;
    std::uint8_t deviceName[256] = {};
    std::uint32_t btMacLen = 0;
    std::uint8_t btMac[20] = {};
    std::string serialNum;         // the phone's USB serial number
    std::int64_t lastConnectTime = 0;
    std::int32_t connectStatus = 0;  // 1 while connected
    std::string productId;         // USB product id, hexadecimal text
    std::string vendorId;          // USB vendor id, hexadecimal text
    std::string version;           // USB version of the device descriptor, "major.minor"
    std::uint8_t disconnectReason = 255;  // 255: none recorded
};

static_assert(std::is_standard_layout<HiCar_TrustPhoneInfo>::value, "the fixed part's offsets are pinned");
static_assert(offsetof(HiCar_TrustPhoneInfo, phoneIdLen) == 0);
static_assert(offsetof(HiCar_TrustPhoneInfo, phoneId) == 4 && sizeof(HiCar_TrustPhoneInfo::phoneId) == 128);
static_assert(offsetof(HiCar_TrustPhoneInfo, deviceNameLen) == 132);
static_assert(offsetof(HiCar_TrustPhoneInfo, deviceName) == 136 && sizeof(HiCar_TrustPhoneInfo::deviceName) == 256);
static_assert(offsetof(HiCar_TrustPhoneInfo, btMacLen) == 392);
static_assert(offsetof(HiCar_TrustPhoneInfo, btMac) == 396 && sizeof(HiCar_TrustPhoneInfo::btMac) == 20);
static_assert(offsetof(HiCar_TrustPhoneInfo, serialNum) == 416);

// The head unit's description, handed to the engine when it starts. The engine copies it
// member by member; the device value is not taken from here (the engine keeps its own).
struct HiCar_SystemConfigInfo {
    std::string modelId = "00040900";         // three model bytes and one sub-model byte, hexadecimal
    std::string btMac = "00:11:22:33:44:55";  // six two-digit hexadecimal bytes separated by colons
    std::int32_t connectionFlag = 1;          // the engine starts its parts only when it is 1
    std::string carId = "QWTMZ-1987-PLOKNUBYVRCX";
    std::string brand = "HICAR";
    std::int32_t dayNightInfo = 1;            // 0 day, 1 night, 2 pending, other: not supported
    std::int32_t deviceValue = 4;
    std::int32_t videoValue1 = 1;
    std::int32_t videoValue2 = 30;
    std::int32_t gop = -1;
    std::int32_t videoValue4 = 5000000;
    std::int32_t videoValue5 = 3000000;
    std::int32_t videoValue6 = 10000000;
    std::int32_t videoValue7 = 0;
    std::int32_t videoValue8 = 0;
    std::int32_t videoValue9 = 0;
    std::int32_t screenWidth = 2240;
    std::int32_t screenHeight = 1260;
    std::int32_t width = 2240;   // video
    std::int32_t height = 1260;  // video
    // Device information 1 (model name) to 12.
    std::string deviceInfo[12] = {"CarModelSample", "qcom", "msm8937_32go", "8.1.0", "armeabi-v7a", "1.81GB",
                                  "9.68GB", "12.82", "3.18.71", "QCC5120", "BCM6338", "7.0.7.9"};
};

static_assert(std::is_standard_layout<HiCar_SystemConfigInfo>::value, "the members' order is pinned");
static_assert(offsetof(HiCar_SystemConfigInfo, connectionFlag) == 2 * sizeof(std::string));
static_assert(offsetof(HiCar_SystemConfigInfo, dayNightInfo) == offsetof(HiCar_SystemConfigInfo, brand) + sizeof(std::string));
static_assert(offsetof(HiCar_SystemConfigInfo, height) - offsetof(HiCar_SystemConfigInfo, deviceValue) == 13 * 4);
static_assert(sizeof(HiCar_SystemConfigInfo::deviceInfo) == 12 * sizeof(std::string));

// The phone's media data, filled from its "MediaData" messages. The icon buffers belong to the
// engine; a receiver that keeps icon bytes copies them while it is called.
struct HiCar_MediaData {
    std::string name;
    std::string artist;
    std::int32_t totalTime = 0;
    std::int32_t elapsedTime = 0;
    std::string albumName;
    std::string albumArtUrl;
    std::int32_t status = 0;
    std::string appName;
    std::string appPackageName;
    std::uint8_t* appIcon = nullptr;
    std::int32_t appIconLength = 0;
    std::uint8_t* albumArtIcon = nullptr;
    std::int32_t albumArtIconLength = 0;
    bool isAudioFromCar = false;
};

// The phone's call data, filled from its "CallData" messages.
struct HiCar_CallData {
    std::string contactName;
    std::string remoteNumber;
    std::int32_t direction = 0;
    std::int32_t status = 0;
    std::int64_t callStartTimestamp = 0;
    std::string callId;
    std::int32_t callApp = 0;
    std::string numberMarktype;
    std::int32_t releaseCause = -1;
};

// The engine's connection state as the HiCar service sees it.
enum HiCar_ConnectState : std::int32_t {
    HICAR_CONNECT_STATE_BOOT = 0,
    HICAR_CONNECT_STATE_DISCONNECTED_WITHOUT_DEVICE = 1,
    HICAR_CONNECT_STATE_DISCONNECTED_WITH_DEVICE = 2,  // a HiCar phone on USB, not connected
    HICAR_CONNECT_STATE_CONNECTING = 3,
    HICAR_CONNECT_STATE_CONNECTED = 4,
    HICAR_CONNECT_STATE_DISCONNECTING = 5,
};
