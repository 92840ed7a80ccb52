#pragma once
// Byte layouts of the packets the USB device service sends to its peers.

#include "libmesquite/include/UsbMessages.h"
#include "qorvant/vorsk/src/UTypes.h"

#include <cstddef>
#include <cstdint>

// Byte layouts of the packets the USB device service sends to its peers; the internal messages
// it reads and pushes are the hub's records (libmesquite/include). All multi-byte fields are
// little-endian; text fields hold at most their size minus one characters and are
// zero-terminated. The packets are copied byte for byte, so every offset is checked below.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are written in host order");

namespace qlm::usb {

// Device packet to the media service (23) and receiver 38.
struct st_usb_pkt {
    std::uint8_t origin;
    std::uint8_t pad[3];
    std::int32_t cmd;
    std::int32_t subCmd;
    std::int32_t devType;
    std::uint8_t port;
    std::uint8_t pad2[3];
    std::uint16_t vid;
    std::uint16_t pid;
    std::int32_t support[3];
    char serial[64];
    char product[64];
    char manufacturer[64];
    char devpath[128];
    std::uint8_t interfaceClass;
    std::uint8_t speed;
    std::uint8_t pad3[2];
};
static_assert(sizeof(st_usb_pkt) == 360);
static_assert(offsetof(st_usb_pkt, port) == 16 && offsetof(st_usb_pkt, vid) == 20);
static_assert(offsetof(st_usb_pkt, support) == 24 && offsetof(st_usb_pkt, serial) == 36);
static_assert(offsetof(st_usb_pkt, product) == 100 && offsetof(st_usb_pkt, manufacturer) == 164);
static_assert(offsetof(st_usb_pkt, devpath) == 228 && offsetof(st_usb_pkt, interfaceClass) == 356);

// Storage packet to the media service and the other storage receivers.
struct st_storage_pkt {
    std::uint8_t origin;
    std::uint8_t pad[3];
    std::int32_t cmd;
    std::int32_t subCmd;
    std::int32_t devType;
    std::uint8_t port;
    std::uint8_t pad2[3];
    std::uint8_t partition;
    char mountPath[32];
    char label[32];
    char uuid[32];
    char fsType[16];
    std::uint8_t interfaceClass;
    std::uint8_t speed;
    std::uint8_t pad3;
};
static_assert(sizeof(st_storage_pkt) == 136);
static_assert(offsetof(st_storage_pkt, partition) == 20 && offsetof(st_storage_pkt, mountPath) == 21);
static_assert(offsetof(st_storage_pkt, label) == 53 && offsetof(st_storage_pkt, uuid) == 85);
static_assert(offsetof(st_storage_pkt, fsType) == 117 && offsetof(st_storage_pkt, interfaceClass) == 133);

// Voltage section to the media service (23).
struct UVoltagePkt {
    std::int32_t zero;
    std::int32_t cmd;
    std::int32_t zero2;
    std::int32_t devType;
    std::uint8_t port;
    std::uint8_t pad[3];
    std::int32_t section;
};
static_assert(sizeof(UVoltagePkt) == 24 && offsetof(UVoltagePkt, section) == 20);

// Voltage section to the CarPlay (9) and CarLife (1013) services.
struct UVoltageNotice {
    std::int32_t msgId;
    std::uint8_t port;
    std::uint8_t pad[3];
    std::int32_t section;
};
static_assert(sizeof(UVoltageNotice) == 12 && offsetof(UVoltageNotice, section) == 8);
constexpr std::int32_t kVoltageNoticeMsgId = 5000;

// Result of an iAP reset to the media service (23).
struct UIapResetResult {
    std::uint8_t origin;
    std::uint8_t pad[3];
    std::int32_t cmd;
    std::int32_t subCmd;
    std::int32_t devType;
    std::uint8_t port;
    std::uint8_t pad2[3];
    std::uint16_t vid;
    std::uint16_t pid;
    char serial[64];
    char devpath[128];
    std::int32_t result;
};
static_assert(sizeof(UIapResetResult) == 220 && offsetof(UIapResetResult, serial) == 24);
static_assert(offsetof(UIapResetResult, devpath) == 88 && offsetof(UIapResetResult, result) == 216);

// Which USB device the CarLife service is to use (1013).
#pragma pack(push, 1)
struct UCarLifeUsbInfo {
    std::int32_t msgId;
    std::uint8_t busNumber;
    std::uint8_t deviceNumber;
    std::uint8_t port;
};
#pragma pack(pop)
static_assert(sizeof(UCarLifeUsbInfo) == 7);
constexpr std::int32_t kCarLifeUsbInfoMsgId = 3111;

// Device state for diagnosis; every byte 0xFF until filled.
struct StDiagUsbDeviceStateData {
    std::uint8_t power = 0xFF;
    std::uint8_t speed = 0xFF;
    std::uint8_t interfaceClass = 0xFF;
    std::uint8_t interfaceSubclass = 0xFF;
    std::uint8_t interfaceProtocol = 0xFF;
    std::uint16_t vid = 0xFFFF;
    std::uint16_t pid = 0xFFFF;
    std::uint8_t state = 0xFF;
};

// Test settings in shared-memory block 144 and the persistent block 145.
struct StShmUsbCert {
    std::int32_t test_force_enable1;
    std::int32_t test_force_enable2;
    std::int32_t device_mode1;
    std::int32_t device_mode2;
};
static_assert(sizeof(StShmUsbCert) == 16);

struct StShmUsbCertPersist {
    std::int32_t customer_hub_support;
};
static_assert(sizeof(StShmUsbCertPersist) == 4);

} // namespace qlm::usb
