#pragma once

#include <cstdint>

// Values that the peer services (Bluetooth application, USB device service, media client,
// Wi-Fi) report to the daemon through the IPC frame adapter, and that the daemon asks of them.

// A device came, went, or a detector's scan started or ended.
enum DEV_DETECT_e : uint32_t {
    DETECT_ADD = 0,
    DETECT_REMOVE = 1,
    DETECT_SCAN_PREPARED = 3,
    DETECT_SCAN_FINISHED = 4
};

// What the Bluetooth application reports.
enum BT_INFO_e : uint32_t {
    BTINFO_UPDATED_DISCOVERED_DEVICES = 0,
    BTINFO_UPDATED_TRUSTED_DEVICES = 1,
    BTINFO_ACTION_COMPLETE = 2,
    BTINFO_LINK_LOSS = 3,
    BTINFO_INCOMING_CONNECTION = 4
};

// What the Bluetooth application asks of the daemon.
enum BT_REQUEST_e : uint32_t {
    BTREQ_DEVICE_PRIORITIZE = 0
};

// State of a channel or session as the peers report it (2 connected, 4 disconnected).
enum CONNECTION_e : uint32_t {
    CONNECTION_CONNECTED = 2,
    CONNECTION_DISCONNECTED = 4
};

// A request to the USB device service: a mode change per technology, or a port reset.
enum USB_SERVICE_REQUEST_e : uint32_t {
    USB_REQ_PORT_RESET = 8
};

// A request to the media client (0: release a USB media device).
enum MEDIA_REQUEST_e : uint32_t {
    MEDIA_REQ_RELEASE = 0
};

// State of a USB port handed to the USB device service with a request.
enum PORT_STATE_e : uint32_t {};
