#pragma once

// The Bluetooth application's record of one paired or discovered phone.

#include <cstdint>
#include <type_traits>

// The Bluetooth side's view of one paired or discovered phone, as the
// Bluetooth application reports it. Its texts are not reliably terminated
// (a 64-character name has no zero byte): read them with a length bound.
struct DEVICE_BT {
    uint32_t iter;             // inquiry round; 0 in the trusted-device list
    uint32_t device_class;
    uint32_t service;          // supported services (bit set)
    char dev_addr[13];         // 12 upper-case hex digits, then zero
    char device_name[64];
    uint8_t id[5];
    uint8_t link_key[16];
    uint32_t connected_svc;    // connected services (bit set)
    uint8_t disconnect_reason;
    uint8_t device_HFP_status;
    uint8_t device_A2DP_status;
    uint8_t device_IAP2_status;
    uint8_t device_MAP_status;
    uint8_t device_PBAP_status;
    uint8_t device_SPP_status;
    uint16_t vid;
    uint16_t pid;
    uint16_t version;
    uint8_t hfp_inout;
    uint8_t a2dp_inout;
    uint8_t spp_inout;
};

static_assert(std::is_trivially_copyable<DEVICE_BT>::value, "DEVICE_BT is copied as bytes");
