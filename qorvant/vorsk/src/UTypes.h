#pragma once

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

// IPC ids of the peers the service sends to.
enum E_IPC_PEER : std::uint16_t {
    IPC_PEER_CARPLAY = 9,
    IPC_PEER_QLM = 12,
    IPC_PEER_14 = 14,
    IPC_PEER_21 = 21,
    IPC_PEER_MEDIA = 23,
    IPC_PEER_25 = 25,
    IPC_PEER_38 = 38,
    IPC_PEER_41 = 41,
    IPC_PEER_TESTIFACE = 42,
    IPC_PEER_43 = 43,
    IPC_PEER_45 = 45,
    IPC_PEER_DIAG = 59,
    IPC_PEER_POWER = 63,
    IPC_PEER_1006 = 1006,
    IPC_PEER_CARLIFE = 1013,
    IPC_PEER_XPM = 6003,
};

// Internal message ids that the service reads on queue "USB" (1 to 29) and pushes to queue
// "TARQ" (67 to 77); the same numbers as the hub's message ids.
enum E_MSGID : std::uint32_t {
    MSGID_USB_CHMODE_AA = 1,
    MSGID_USB_CHMODE_ML = 2,
    MSGID_USB_CHMODE_CP = 3,
    MSGID_USB_CHMODE_ACL = 4,
    MSGID_USB_CHMODE_ICL = 5,
    MSGID_USB_CHMODE_HC = 6,
    MSGID_USB_CHMODE_RESET = 7,
    MSGID_USB_SEARCH = 8,
    MSGID_USB_FACTORY_RESET = 9,
    MSGID_USB_NODE_ADD = 10,
    MSGID_USB_NODE_REMOVE = 11,
    MSGID_USB_HID_ADD = 12,
    MSGID_USB_HID_REMOVE = 13,
    MSGID_USB_TTY_ADD = 14,
    MSGID_USB_TTY_REMOVE = 15,
    MSGID_USB_TTY_CHANGE = 16,
    MSGID_USB_UDC_ADD = 17,
    MSGID_USB_UDC_REMOVE = 18,
    MSGID_USB_UDC_CHANGE = 19,
    MSGID_USB_NET_ADD = 20,
    MSGID_USB_NET_REMOVE = 21,
    MSGID_UEVENT_SCAN_PREPARED = 22,
    MSGID_UEVENT_SCAN_FINISHED = 23,
    MSGID_USB_REMOVE_NODE = 24,
    MSGID_USB_RESET_HUB = 25,
    MSGID_USB_MODE_TIMEOUT = 26,
    MSGID_USB_ENUM_TIMEOUT = 27,
    MSGID_USB_CP_ENUM_TIMEOUT = 28,
    MSGID_USB_CARPLAY_CAPA = 29,
    MSGID_USB_DETECT_ADD = 67,
    MSGID_USB_DETECT_REMOVE = 68,
    MSGID_USB_SCAN_PREPARED = 69,
    MSGID_USB_SCAN_FINISHED = 70,
    MSGID_USB_CHMODE_RESULT_AA = 71,
    MSGID_USB_CHMODE_RESULT_ML = 72,
    MSGID_USB_CHMODE_RESULT_CP = 73,
    MSGID_USB_CHMODE_RESULT_ACL = 74,
    MSGID_USB_CHMODE_RESULT_ICL = 75,
    MSGID_USB_CHMODE_RESULT_HC = 76,
    MSGID_USB_CHMODE_RESULT_RESET = 77,
};

// Origins of the internal messages the service writes.
constexpr std::uint8_t kOriginService = 0;
constexpr std::uint8_t kOriginDaemon = 1;
constexpr std::uint8_t kOriginNode = 3;
constexpr std::uint8_t kOriginMonitor = 4;
constexpr std::uint8_t kOriginMedia = 6;

// Event type of an internal message on a queue.
constexpr unsigned long kInternalMessageType = 12;

} // namespace qlm::usb
