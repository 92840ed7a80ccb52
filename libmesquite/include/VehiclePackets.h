#pragma once
// Packets of the power manager.

#include "libmesquite/include/BaseMsg.h"

#include <cstddef>
#include <cstdint>

// Packets of the power manager (63), the CAN gateway (57), the diagnosis and MCU gateway (59),
// the media service (23) and the test interface (42). These peers begin their packets with
// command bytes rather than a 32-bit id; only the hub interprets them.
namespace qlm {

// Power manager: 0x83 0x91 kind, then the kind's bytes.
namespace power {
constexpr uint8_t kCommand = 0x83;
constexpr uint8_t kSubCommand = 0x91;
constexpr uint8_t kKindPowerState = 1;
constexpr uint8_t kKindClamps = 3;
constexpr uint8_t kKindReversingCamera = 5;
constexpr uint8_t kKindHwMutePin = 0x91;
constexpr std::size_t kKindOffset = 2;
// Length a packet of each kind needs: the bytes the parser reads, up to and including the last.
constexpr std::size_t kPowerStateLength = 7;     // state 3, event 4, MMI state 5, MMI event 6
constexpr std::size_t kClampsLength = 8;         // 15 at 3, 50 at 4, S at 5, X at 6, comfort 7
constexpr std::size_t kReversingCameraLength = 4;  // state at 3
constexpr std::size_t kHwMutePinLength = 7;      // pin at 6
} // namespace power

// CAN gateway: 0x83 0x50 0x10 0x0A, signal id s0..s4 at 4 to 8, then signal data.
namespace can {
constexpr uint8_t kHeader[4] = {0x83, 0x50, 0x10, 0x0A};
constexpr std::size_t kSignalOffset = 4;
constexpr std::size_t kHeaderLength = 9;  // header and signal id
constexpr uint8_t kFirstDoorSignal[5] = {0xFF, 0x00, 0x3D, 0x00, 0xFF};
constexpr uint8_t kSecondDoorSignal[5] = {0x00, 0x00, 0x03, 0xDB, 0xFF};
constexpr uint8_t kThirdSignal[5] = {0x00, 0x00, 0x04, 0x8C, 0xFF};
constexpr std::size_t kFirstDoorLength = 13;   // doors at 9 to 12
constexpr std::size_t kSecondDoorLength = 21;  // doors at 15, 16, 19, 20
constexpr std::size_t kThirdSignalLength = 10;  // value at 9
} // namespace can

// Diagnosis and MCU gateway: 0x83 0x60 service id1 id2, then data from byte 5.
namespace mcu {
constexpr uint8_t kCommand = 0x83;
constexpr uint8_t kSubCommand = 0x60;
constexpr uint8_t kReadData = 0x22;
constexpr uint8_t kRoutineControl = 0x31;
constexpr std::size_t kHeaderLength = 5;
constexpr std::size_t kConnectivityCodingLength = 11;  // data bytes 5 to 10
constexpr std::size_t kOneDataByteLength = 6;          // data byte 5
// The answer to the reconnection routine.
constexpr uint8_t kRoutineReply[6] = {0x01, 0x60, 0x31, 0x01, 0x6F, 0x01};
} // namespace mcu

// Test interface: the request to clear the device list.
namespace testiface {
constexpr uint8_t kClearDeviceList[3] = {0x02, 0x19, 0x00};
} // namespace testiface

enum E_MEDIA_COMMAND : int32_t {
    MEDIA_CMD_IAP2_FRIENDLY_NAME = 7,
    MEDIA_CMD_RELEASE_MEDIA = 21,
};

#pragma pack(push, 1)

// Every media packet: at least 20 bytes with a 32-bit command at offset 4.
struct MediaPacketHeader {
    uint8_t notRead0[4];
    int32_t command;
    uint8_t notRead8[12];
};
static_assert(sizeof(MediaPacketHeader) == 20);
static_assert(offsetof(MediaPacketHeader, command) == 4);

// Command 7.
struct MediaFriendlyNamePacket {
    uint8_t notRead0[4];
    int32_t command;
    uint8_t notRead8[4];
    uint8_t deviceType;
    uint8_t padding13[3];
    uint8_t port;
    uint8_t padding17[3];
    char serial[64];
    char friendlyName[256];
};
static_assert(sizeof(MediaFriendlyNamePacket) == 340);
static_assert(offsetof(MediaFriendlyNamePacket, deviceType) == 12);
static_assert(offsetof(MediaFriendlyNamePacket, port) == 16);
static_assert(offsetof(MediaFriendlyNamePacket, serial) == 20);
static_assert(offsetof(MediaFriendlyNamePacket, friendlyName) == 84);

// Command 21.
struct MediaReleasePacket {
    uint8_t notRead0[4];
    int32_t command;
    uint8_t notRead8[4];
    uint8_t deviceType;
    uint8_t padding13[3];
    uint8_t port;
    uint8_t padding17[3];
    uint16_t vendorId;
    uint16_t productId;
    char deviceId[32];
    char serial[64];
    char devicePath[128];
    int32_t result;
};
static_assert(sizeof(MediaReleasePacket) == 252);
static_assert(offsetof(MediaReleasePacket, vendorId) == 20);
static_assert(offsetof(MediaReleasePacket, deviceId) == 24);
static_assert(offsetof(MediaReleasePacket, serial) == 56);
static_assert(offsetof(MediaReleasePacket, devicePath) == 120);
static_assert(offsetof(MediaReleasePacket, result) == 248);

#pragma pack(pop)

} // namespace qlm
