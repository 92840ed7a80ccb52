#pragma once

// The indexes and value sets of the DEVICE record's fields.

#include <cstdint>

// Index of the attribute texts of a DEVICE record. ATTR_MAX is the count,
// never an index.
enum ATTRIBUTE_e : uint32_t {
    ATTR_DEVICE_NAME = 0,
    ATTR_SIM_ID = 1,
    ATTR_SIM_IMSI = 2,
    ATTR_SIM_NAME = 3,
    ATTR_VENDOR_ID = 4,
    ATTR_VENDOR_ID_BT = 5,
    ATTR_VENDOR_ID_ORIG = 6,
    ATTR_PRODUCT_ID = 7,
    ATTR_PRODUCT_ID_BT = 8,
    ATTR_PRODUCT_ID_ORIG = 9,
    ATTR_PORT_NUM = 10,
    ATTR_PORT_LOCATION = 11,
    ATTR_HUB_NUM = 12,
    ATTR_SERIAL = 13,
    ATTR_DEVPATH = 14,
    ATTR_DEVNODE = 15,
    ATTR_VERSION = 16,
    ATTR_VERSION_BT = 17,
    ATTR_UNIQUE_ID = 18,
    ATTR_BT_MAC = 19,
    ATTR_BT_FRIENDLY_NAME = 20,
    ATTR_BT_DEVICE_CLASS = 21,
    ATTR_WLAN_P2P_MAC = 22,
    ATTR_WLAN_P2P_DEVICE_NAME = 23,
    ATTR_WLAN_MAC = 24,
    ATTR_WLAN_SSID = 25,
    ATTR_WLAN_PASSWD = 26,
    ATTR_WLAN_CHANNEL = 27,
    ATTR_WLAN_SECURITY_TYPE = 28,
    ATTR_WLAN_INTERFACE_NAME = 29,
    ATTR_WLAN_IP = 30,
    ATTR_UPNP_FRIENDLY_NAME = 31,
    ATTR_ANDROIDAUTO_FRIENDLY_NAME = 32,
    ATTR_IAP_DEVICE_NAME = 33,
    ATTR_USB_ID = 34,
    ATTR_USB_PRODUCT_STRING_DESCRIPTOR = 35,
    ATTR_USB_CLASS = 36,
    ATTR_USB_SPEED = 37,
    ATTR_USB_MANUFACTURER = 38,
    ATTR_MAX = 39
};

// Index of the serial-port entries of a DEVICE record. UUID_MAX is the count.
enum UUID_TYPE_e : uint32_t {
    UUID_CP = 0,
    UUID_AA = 1,
    UUID_ML = 2,
    UUID_MAX = 3
};

// Bits of the per-technology session-state byte; any combination may be set.
enum SESSION_STATE_e : uint8_t {
    SESSION_STATE_TEMP_NOT_AVAILABLE = 0x01,
    SESSION_STATE_SUPPORTED = 0x02,
    SESSION_STATE_CONNECTING = 0x04,
    SESSION_STATE_CONNECTED = 0x08,
    SESSION_STATE_DISCONNECTING = 0x10,
    SESSION_STATE_LAST_CONNECTED = 0x20,
    SESSION_STATE_DEACTIVATED = 0x40
};

// USB medium of a wired technology; a zero-filled record reads as removed.
enum MEDIUM_STATE_e : uint8_t {
    MEDIUM_STATE_REMOVED = 0,
    MEDIUM_STATE_INSERTED = 1,
    // Never stored: answered for a device that the list does not hold.
    MEDIUM_STATE_UNKNOWN = 3
};

// Why a technology was last disconnected (one byte per technology).
enum DISCONNECT_REASON_e : uint8_t {
    DISCONN_REASON_NONE = 0,
    DISCONN_REASON_LINK_LOSS = 2,
    DISCONN_REASON_NOT_SUPPORTED = 6,
    DISCONN_REASON_NOT_CURRENTLY_SUPPORTED = 7
};

// Whether the user accepted data transfer for a technology.
enum TRANSFER_DATA_STATE_e : uint8_t {
    TRANSFER_DATA_REJECTED = 0,
    TRANSFER_DATA_ACCEPTED = 1,
    TRANSFER_DATA_MAX = 2
};

// Kinds of display name, in the order in which they are preferred. The C library's NAME_MAX
// macro (pulled in by GLib, for one) is set aside while the enumeration is declared.
#pragma push_macro("NAME_MAX")
#undef NAME_MAX
enum NAME_TYPE_e : uint32_t {
    NAME_IAP2 = 0,
    NAME_BT = 1,
    NAME_AA = 2,
    NAME_UPNP = 3,
    NAME_WLAN_P2P = 4,
    NAME_USB_PRODUCT = 5,
    NAME_USB_INFO = 6,
    NAME_MAX = 7
};
#pragma pop_macro("NAME_MAX")

// Class of a USB-attached device as kept in DEVICE::mDeviceType.
enum USB_DEVICE_TYPE_e : uint32_t {
    USB_DEVICE_TYPE_NONE = 0,
    USB_DEVICE_TYPE_APPLE = 2,
    USB_DEVICE_TYPE_ANDROID = 3,
    USB_DEVICE_TYPE_ANDROID_MTP = 6
};

// Which device list a list object is; selects its storage back end.
enum DEVICE_LIST_TYPE : uint32_t {
    DLIST_KNOWN = 0,
    DLIST_DISCOVERED = 1,
    DLIST_MEDIA = 2
};

// Connection status of a Bluetooth profile as the Bluetooth side reports it.
enum BT_CONNECTION_STATUS_TYPE_e : uint8_t {
    BT_CONN_STATUS_CONNECTING = 3,
    BT_CONN_STATUS_CONNECTED = 4,
    BT_CONN_STATUS_DISCONNECTING = 5,
    BT_CONN_STATUS_DISCONNECTED = 6
};
