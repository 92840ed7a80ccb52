#pragma once

#include <cstddef>
#include <cstdint>

// Records of the HiCar SDK stand-in, in the layouts the SDK fixes (64-bit, little-endian).

static_assert(sizeof(void*) == 8, "the SDK's records are laid out for 64-bit code");

// A text handed to the SDK: its length without terminator, then a terminated copy.
struct DataInfo {
    std::uint32_t length;
    std::uint32_t reserved;
    char* data;
};
static_assert(sizeof(DataInfo) == 16 && offsetof(DataInfo, data) == 8);

// The car configuration that HiCarInit takes. Bytes not named stay zero.
struct CarConfig {
    char modelId[8];          // no terminator
    char btMac[17];           // upper case, no terminator
    std::uint8_t reserved0[3];
    std::uint32_t connectionMode;  // 2 when HiCar connections are enabled, else 0
    char* carId;              // 24-byte buffer, no terminator
    std::uint32_t carIdLength;
    std::uint32_t reserved1;
    char brand[64];
    std::uint32_t brandLength;
    char dayNight[12];        // "day", "night", "pending" or "notsupported"
    std::uint32_t dayNightLength;
    std::uint32_t reserved2;
    std::uint32_t deviceValue;
    std::uint32_t reserved3;
    DataInfo logDirectory;
    std::uint32_t logEnabled;
    std::uint32_t reserved4;
    std::int32_t videoValues[13];  // video values 1 to 9, screen width and height, video width and height
    std::uint32_t reserved5;
    DataInfo deviceInfo[13];  // device information 1 to 8, the screen text, device information 9 to 12
};
static_assert(sizeof(CarConfig) == 432);
static_assert(offsetof(CarConfig, btMac) == 8 && offsetof(CarConfig, connectionMode) == 28);
static_assert(offsetof(CarConfig, carId) == 32 && offsetof(CarConfig, carIdLength) == 40);
static_assert(offsetof(CarConfig, brand) == 48 && offsetof(CarConfig, brandLength) == 112);
static_assert(offsetof(CarConfig, dayNight) == 116 && offsetof(CarConfig, dayNightLength) == 128);
static_assert(offsetof(CarConfig, reserved2) == 132 && offsetof(CarConfig, deviceValue) == 136);
static_assert(offsetof(CarConfig, logDirectory) == 144 && offsetof(CarConfig, logEnabled) == 160);
static_assert(offsetof(CarConfig, videoValues) == 168 && offsetof(CarConfig, deviceInfo) == 224);

// One trusted phone as the SDK keeps it.
struct TrustPhoneInfo {
    std::uint32_t idLength;
    std::uint8_t id[128];
    std::uint32_t nameLength;
    char name[256];
    std::uint32_t btMacLength;
    char btMac[20];
    std::int64_t lastConnectTime;
    std::uint32_t connectStatus;  // 1 connected
    std::uint32_t reserved;
};
static_assert(sizeof(TrustPhoneInfo) == 432);
static_assert(offsetof(TrustPhoneInfo, id) == 4 && offsetof(TrustPhoneInfo, name) == 136);
static_assert(offsetof(TrustPhoneInfo, connectStatus) == 424);

// What a transport driver's channel callback receives: channel type, event, data, length.
struct ChannelCallback {
    void (*onChannelEvent)(int channelType, int event, const void* data, int length);
};

enum SetParamsType : int { SET_PARAM_DEFAULT = 0 };
enum GetParamsType : int { GET_PARAM_BT_MAC = 0, GET_PARAM_USB_MODEL = 1 };

// The Bluetooth MAC query of the "ble" and "br" drivers.
struct BtMacParam {
    char* buffer;
    std::int32_t size;
};

// The USB driver's init parameter: the link's address of the head unit and its port.
struct UsbInitParam {
    char ip[16];
    std::int32_t port;
};
static_assert(offsetof(UsbInitParam, port) == 16);

// A transport driver's operation table, exported by the engine under a fixed symbol name and
// found by the SDK by that name. Slots the engine does not fill stay null.
struct DriverOps {
    const char* name;
    const char* description;
    int (*init)(const void* parameter, const char* text);
    int (*deinit)(const void* parameter);
    int (*setParam)(SetParamsType type, const void* parameter);
    int (*getParam)(GetParamsType type, void* parameter);
    const void* reserved6To14[9];
    int (*createChannel)(const void* parameter, const void* options);
    const void* reserved16To17[2];
    int (*registerChannelCallback)(const ChannelCallback* callback);
};
static_assert(sizeof(DriverOps) == 19 * sizeof(void*));
static_assert(offsetof(DriverOps, createChannel) == 15 * sizeof(void*));
static_assert(offsetof(DriverOps, registerChannelCallback) == 18 * sizeof(void*));
