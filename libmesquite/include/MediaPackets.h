#pragma once
// Packets of the daemon to the media service.

#include <cstddef>
#include <cstdint>

// Packets of the daemon to the media service (IPC id 23) about USB media and projection
// sessions on USB ports. They share the header of the USB device record that the USB device
// service sends to the same receivers (qlm::usb::st_usb_pkt): packet kind, command,
// sub-command, device type and port. Integers are little-endian; texts are zero-filled and
// hold at most their size less one character.
namespace qlm {

// Packet kinds (offset 0) and commands (offset 4).
constexpr int32_t kMediaPacketKindSession = 0;
constexpr int32_t kMediaPacketKindRequest = 2;
constexpr int32_t kMediaPacketKindUsbDevice = 3;
constexpr int32_t kMediaCmdUsbAttached = 2;
constexpr int32_t kMediaCmdUsbDetached = 5;
constexpr int32_t kMediaCmdSessionState = 20;
constexpr int32_t kMediaCmdRequest = 21;
// Device types (offset 12) of the USB device record and the media request.
constexpr int32_t kMediaDevTypeApple = 6;
constexpr int32_t kMediaDevTypeMtp = 10;

#pragma pack(push, 1)

// The session state of a projection technology on a USB port (60 bytes).
struct MediaSessionStatePacket {
    int32_t kind;
    int32_t cmd;
    int32_t subCmd;
    int32_t devType;
    uint8_t port;
    uint8_t padding17[3];
    int32_t state;       // 2 connected, 4 disconnected
    int32_t technology;  // 1 Android Auto, 2 CarPlay, 3 MirrorLink, 4 CarLife, 5 HiCar
    char name[32];
};
static_assert(sizeof(MediaSessionStatePacket) == 60);
static_assert(offsetof(MediaSessionStatePacket, port) == 16);
static_assert(offsetof(MediaSessionStatePacket, state) == 20);
static_assert(offsetof(MediaSessionStatePacket, technology) == 24);
static_assert(offsetof(MediaSessionStatePacket, name) == 28);

// A request to the media service about a USB device (252 bytes).
struct MediaRequestPacket {
    int32_t kind;
    int32_t cmd;
    int32_t subCmd;
    int32_t devType;
    uint8_t port;
    uint8_t padding17[3];
    uint16_t vid;
    uint16_t pid;
    char deviceId[32];
    char serial[64];
    char devPath[128];
    uint8_t padding248[4];
};
static_assert(sizeof(MediaRequestPacket) == 252);
static_assert(offsetof(MediaRequestPacket, vid) == 20);
static_assert(offsetof(MediaRequestPacket, pid) == 22);
static_assert(offsetof(MediaRequestPacket, deviceId) == 24);
static_assert(offsetof(MediaRequestPacket, serial) == 56);
static_assert(offsetof(MediaRequestPacket, devPath) == 120);

#pragma pack(pop)

} // namespace qlm
