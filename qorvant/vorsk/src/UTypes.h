#pragma once
// Enumerations of the USB device service whose numbers travel in messages and packets.

#include <cstdint>

// Enumerations of the USB device service; their numbers travel in messages and packets.
namespace qlm::usb {

enum E_DEV_TYPE : std::int32_t {
    E_DEV_TYPE_NONE = 0,
    E_DEV_TYPE_UNSUPPORTED = 1,
    E_DEV_TYPE_HUB = 2,
    E_DEV_TYPE_EXT_CDROM = 3,
    E_DEV_TYPE_SD = 4,
    E_DEV_TYPE_STORAGE = 5,
    E_DEV_TYPE_APPLE = 6,
    E_DEV_TYPE_APPLE_SHUTTLE = 8,
    E_DEV_TYPE_ANDROID = 9,
    E_DEV_TYPE_MTP = 10,
    E_DEV_TYPE_DEVELOP = 12,
    E_DEV_TYPE_UNKNOWN = 13,
};

enum E_SUBSYSTEM : std::int32_t {
    SUBSYSTEM_NONE = 0,
    SUBSYSTEM_USB,
    SUBSYSTEM_BLOCK,
    SUBSYSTEM_HID,
    SUBSYSTEM_TTY,
    SUBSYSTEM_NET,
    SUBSYSTEM_EXTCON,
    SUBSYSTEM_UDC,
    SUBSYSTEM_MAX,
};

enum E_ACTION : std::int32_t { ACTION_NONE = 0, ACTION_ADD, ACTION_REMOVE, ACTION_CHANGE, ACTION_ONLINE, ACTION_MAX };

enum E_USB_TYPE : std::int32_t { USB_TYPE_NONE = 0, USB_TYPE_DEVICE, USB_TYPE_INTERFACE, USB_TYPE_MAX };

enum E_BLOCK_TYPE : std::int32_t { BLOCK_TYPE_NONE = 0, BLOCK_TYPE_DISK, BLOCK_TYPE_PARTITION, BLOCK_TYPE_MAX };

enum E_CUSTOM_EVENT : std::int32_t { CUSTOM_EVENT_NONE = 0, CUSTOM_EVENT_OVERCURRENT, CUSTOM_EVENT_SUSPEND, CUSTOM_EVENT_MAX };

enum E_ENUMERATE : std::int32_t { ENUMERATE_NONE = 0, ENUMERATE_FAIL, ENUMERATE_MAX };

enum E_EXTCON_STATE : std::int32_t {
    EXTCON_STATE_NONE = 0,
    EXTCON_STATE_READY,
    EXTCON_STATE_CONFIGURED,
    EXTCON_STATE_DISCONNECTED,
    EXTCON_STATE_MAX,
};

// Commands and sub-commands of the media packets.
enum E_CMD : std::int32_t {
    E_CMD_ATTACHED = 2,
    E_CMD_MOUNTED = 3,
    E_CMD_EJECTED = 5,
    E_CMD_POPUP = 6,
    E_CMD_SEARCH_PHONE = 8,
    E_CMD_RESET_MODE = 13,
    E_CMD_VOLTAGE_SECTION = 19,
};

enum E_SUB_CMD : std::int32_t {
    E_SUB_CMD_NONE = 0,
    E_SUB_CMD_UNSUPPORTED = 1,
    E_SUB_CMD_NO_FSTYPE = 2,
    E_SUB_CMD_MOUNT_EINVAL = 6,
    E_SUB_CMD_CUSTOMER_HUB = 7,
    E_SUB_CMD_OVER_CURRENT = 8,
    E_SUB_CMD_MOUNT_FAIL = 9,
    E_SUB_CMD_MOUNT_EBUSY = 10,
};

enum E_RESULT : std::int32_t { E_RESULT_SUCCESS = 0, E_RESULT_FAIL = 1 };

enum E_HUB_MODE : std::int32_t { HUB_MODE_NONE = 0, HUB_MODE_HOST, HUB_MODE_DEVICE, HUB_MODE_OFF, HUB_MODE_ON };

enum E_ITEM : std::int32_t {
    ITEM_NONE = 0,
    ITEM_MOUNT_ERROR = 1,
    ITEM_OVER_CURRENT = 2,
    ITEM_VOLTAGE_SUPPLY = 3,
    ITEM_MODE_TIMEOUT = 4,
    ITEM_ENUM_TIMEOUT = 5,
    ITEM_CP_ENUM_TIMEOUT = 6,
    ITEM_CARPLAY_CAPA = 7,
    ITEM_MAX = 7,
};

enum E_VOLTAGE_SECTION : std::int32_t {
    VOLTAGE_SECTION_NON_CRITICAL = 1,
    VOLTAGE_SECTION_CRITICAL = 2,
    VOLTAGE_SECTION_NON_CRITICAL_2_1 = 3,
    VOLTAGE_SECTION_NONE = 4,
};

enum E_USB_ADAPTION : std::int32_t { USB_ADAPTION_UNKNOWN = 0, USB_ADAPTION_ACTIVE = 1, USB_ADAPTION_INACTIVE = 2 };

// The two-bit media-USB configuration of diagnosis; 2 and 3 are valid.
enum E_USB_CODING : std::int32_t { USB_CODING_0 = 0, USB_CODING_1, USB_CODING_2, USB_CODING_3 };

} // namespace qlm::usb
