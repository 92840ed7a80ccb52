#pragma once

// Service types of the Bluetooth library: one bit each, combined into sets where a call or an
// event names several.

#define QUENTA_SERVICE_NOT_SPECIFIED 0x0u
#define QUENTA_SERVICE_CALL 0x1u
#define QUENTA_SERVICE_CALL_GW 0x2u
#define QUENTA_SERVICE_MEDIA_AUDIO 0x4u
#define QUENTA_SERVICE_MEDIA_AUDIO_STREAMER 0x8u
#define QUENTA_SERVICE_MEDIA_VIDEO 0x10u
#define QUENTA_SERVICE_MEDIA_VIDEO_STREAMER 0x20u
#define QUENTA_SERVICE_PIM 0x40u
#define QUENTA_SERVICE_PIM_SERVER 0x80u
#define QUENTA_SERVICE_MESSAGE 0x100u
#define QUENTA_SERVICE_MESSAGE_SERVER 0x200u
#define QUENTA_SERVICE_SERIAL_PORT 0x400u
#define QUENTA_SERVICE_FILE 0x1000u
#define QUENTA_SERVICE_FILE_SERVER 0x2000u
#define QUENTA_SERVICE_NETWORK 0x4000u
#define QUENTA_SERVICE_NETWORK_GATEWAY 0x8000u
#define QUENTA_SERVICE_LOW_ENERGY 0x10000u
#define QUENTA_SERVICE_LOW_ENERGY_SERVER 0x20000u
#define QUENTA_SERVICE_CALENDAR 0x40000u
#define QUENTA_SERVICE_CALENDAR_SERVER 0x80000u
#define QUENTA_SERVICE_HID 0x100000u
#define QUENTA_SERVICE_HID_HOST 0x200000u
#define QUENTA_SERVICE_UNKNOWN 0x80000000u

#include <stdint.h>

// A service instance: the instance number its module gave it, and its service type. Passed by
// value; 8 bytes.
typedef struct {
    uint8_t id;
    uint32_t service;
} QUENTA_ServiceId;
