#pragma once
// Records of the messages on the queue "USB".

#include "libmesquite/include/BaseMsg.h"

#include <cstddef>
#include <cstdint>

// Records of the messages on the queue "USB" (ids 1 to 29, read by the USB device service's
// message frame). Every one has the port location number at offset 8 (modulo 10 the port
// index, 0 where no port is concerned). Offsets include the header.
namespace qlm::usb {

#pragma pack(push, 1)

// 1 to 7 (the daemon's mode requests) and 71 to 77 on "TARQ" (their results).
struct UMsgChMode {
    BaseMsg header;
    uint8_t port;
    uint8_t padding[3];
    int32_t devType;  // 0 in requests
    uint16_t vendorId;
    uint16_t productId;
    char serial[64];
    char devPath[128];
    char deviceId[32];
    int32_t result;  // E_RESULT, 0 success; 0 in requests
};
static_assert(sizeof(UMsgChMode) == 248);
static_assert(offsetof(UMsgChMode, port) == 8);
static_assert(offsetof(UMsgChMode, devType) == 12);
static_assert(offsetof(UMsgChMode, vendorId) == 16);
static_assert(offsetof(UMsgChMode, productId) == 18);
static_assert(offsetof(UMsgChMode, serial) == 20);
static_assert(offsetof(UMsgChMode, devPath) == 84);
static_assert(offsetof(UMsgChMode, deviceId) == 212);
static_assert(offsetof(UMsgChMode, result) == 244);

// 8: the search that the USB device service builds per port and hands to its port states
// directly, never queued (the daemon's message carries 0 and is not read). fromMedia is 0 when
// the daemon asked and 1 when the media service asked; for the daemon's searches the two bytes
// read as the port in 16 bits.
struct UMsgSearch {
    BaseMsg header;
    uint8_t port;
    uint8_t fromMedia;
    uint8_t padding[2];
};
static_assert(sizeof(UMsgSearch) == 12);
static_assert(offsetof(UMsgSearch, port) == 8);
static_assert(offsetof(UMsgSearch, fromMedia) == 9);

// 9, 12 to 23 and 25 to 29: the port byte alone.
struct UMsgPort {
    BaseMsg header;
    uint8_t port;
    uint8_t padding[3];
};
static_assert(sizeof(UMsgPort) == 12);
static_assert(offsetof(UMsgPort, port) == 8);
using UMsgHidNode = UMsgPort;
using UMsgTtyNode = UMsgPort;
using UMsgUdcNode = UMsgPort;
using UMsgNetNode = UMsgPort;
using UMsgTimeout = UMsgPort;
using UMsgCarplayCapa = UMsgPort;

// 10 and 11: a USB device node added or removed.
struct UMsgNode {
    BaseMsg header;
    uint8_t port;
    uint8_t padding9[3];
    int32_t devType;
    uint16_t vendorId;
    uint16_t productId;
    uint8_t deviceClass;
    uint8_t padding21[3];
    int32_t speed;
    char serial[64];
    char product[64];
    char manufacturer[64];
    char devPath[128];
};
static_assert(sizeof(UMsgNode) == 348);
static_assert(offsetof(UMsgNode, devType) == 12);
static_assert(offsetof(UMsgNode, vendorId) == 16);
static_assert(offsetof(UMsgNode, productId) == 18);
static_assert(offsetof(UMsgNode, deviceClass) == 20);
static_assert(offsetof(UMsgNode, speed) == 24);
static_assert(offsetof(UMsgNode, serial) == 28);
static_assert(offsetof(UMsgNode, product) == 92);
static_assert(offsetof(UMsgNode, manufacturer) == 156);
static_assert(offsetof(UMsgNode, devPath) == 220);

// 24.
struct UMsgRemoveNode {
    BaseMsg header;
    uint8_t port;
    char devPath[128];
    uint8_t padding[3];
};
static_assert(sizeof(UMsgRemoveNode) == 140);
static_assert(offsetof(UMsgRemoveNode, devPath) == 9);

#pragma pack(pop)

} // namespace qlm::usb
