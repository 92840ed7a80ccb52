#pragma once

// The daemon's requests to the peer services and the state that goes with them.

#include <cstdint>

#include "common/VoskRequest.h"

// Requests of the daemon to the peer services (USB device service, media client) and the
// state that goes with them; the peers' reports are in common/VoskRequest.h.

// A request to the USB device service. 0 to 5 switch a phone into the mode of a wired
// projection technology; 6 and 7 change no projection mode; 8 resets the phone's port.
enum USB_SERVICE_REQUEST_e : uint32_t {
    USBREQ_ANDROIDAUTO_WIRED = 0,
    USBREQ_MIRRORLINK_WIRED = 1,
    USBREQ_CARPLAY_WIRED = 2,
    USBREQ_BCL_ANDROID_WIRED = 3,
    USBREQ_BCL_IOS_WIRED = 4,
    USBREQ_HICAR_WIRED = 5,
    USBREQ_PORT_RESET = 8,
    USBREQ_MAX = 9
};

// A request to the media client: release or attach a USB media device.
enum MEDIA_REQUEST_e : uint32_t {
    MEDIAREQ_RELEASE = 0,
    MEDIAREQ_ATTACH = 1
};

// The state of a USB port that goes with a request to the USB device service.
enum PORT_STATE_e : uint32_t {
    PORT_STATE_NORMAL = 0,
    PORT_STATE_RESET = 1
};
