#pragma once

// The control modes that change what the daemon does for a while.

#include <cstdint>

// Control modes: orders that change what the daemon does for a while (emergency call,
// factory reset, diagnosis, door, bus sleep) or make it connect one technology. They reach
// the daemon through sendControlMode and are carried out by the controller.

// The item of a control mode. 4 is not used.
enum VOSK_FUNC_ITEM_e : uint32_t {
    FUNC_SYSTEM_BOOT = 0,
    FUNC_EMEGENCY_CALL = 1,
    FUNC_FACTORY_RESET = 2,
    FUNC_DIAG = 3,
    FUNC_DOOR = 5,
    FUNC_KLS_OFF = 6,
    FUNC_ITEM_MAX = 7
};

// The step bits of a control mode. 0x8, 0x40 and 0x80 have no step.
enum VOSK_CONTROL_MODE_e : uint32_t {
    DISCONNECT_PROJECTION = 0x00001,
    CLEAR_DEVICE_LIST = 0x00002,
    CLEAR_LAST_CONNECTED = 0x00004,
    DISABLE_TECHNOLOGY = 0x00010,
    ENABLE_TECHNOLOGY = 0x00020,
    ENABLE_RECONNECT = 0x00100,
    DISABLE_RECONNECT = 0x00200,
    START_RECONNECT = 0x00400,
    STOP_RECONNECT = 0x00800,
    DISCONNECT_BT = 0x01000,
    ENABLE_REORDERING = 0x02000,
    DISABLE_REORDERING = 0x04000,
    CONNECT_TECHNOLOGY = 0x08000,
    DISABLE_TECHNOLOGY_VOLATILE = 0x10000,
    ENABLE_TECHNOLOGY_VOLATILE = 0x20000
};

// A controlled technology: a bit above the base bit 0x10000. A control mode's technology
// field is a mask, the OR of one or more values.
enum VOSK_CM_TECH_e : uint32_t {
    VOSK_CM_TECH_NONE = 0x10000,
    VOSK_CM_TECH_ANDROIDAUTO_WIRED = 0x10001,
    VOSK_CM_TECH_ANDROIDAUTO_WIRELESS = 0x10002,
    VOSK_CM_TECH_CARPLAY_WIRED = 0x10004,
    VOSK_CM_TECH_CARPLAY_WIRELESS = 0x10008,
    VOSK_CM_TECH_MIRRORLINK_WIRED = 0x10010,
    VOSK_CM_TECH_MIRRORLINK_WIRELESS = 0x10020,
    VOSK_CM_TECH_BCL_WIRED = 0x10040,
    VOSK_CM_TECH_BCL_WIRELESS = 0x10080,
    VOSK_CM_TECH_HICAR_WIRED = 0x10100,
    VOSK_CM_TECH_HICAR_WIRELESS = 0x10200,
    VOSK_CM_TECH_IPOD_WIRED = 0x10400,
    VOSK_CM_TECH_IPOD_WIRELESS = 0x10800,
    VOSK_CM_TECH_BT = 0x11000,
    VOSK_CM_TECH_HFP = 0x12000,
    VOSK_CM_TECH_A2DP = 0x14000,
    VOSK_CM_TECH_ALL = 0x18000
};

// Whether the controller lets a technology connect.
enum VOSK_CM_STATE_e : uint32_t {
    VOSK_CM_STATE_ENABLED = 0,
    VOSK_CM_STATE_DISABLED = 1
};

// What the controller (and some handlers) ask the procedure to do with EventActionFromController.
// No sender uses values below 6.
enum VOSK_ACTION_e : uint32_t {
    VOSK_ACT_CONNECT = 6,
    VOSK_ACT_CONNECT_OVER_IAP2 = 7,
    VOSK_ACT_DISCONNECT = 8,
    VOSK_ACT_DISCONNECT_FOR_FACTORY_RESET = 9,
    VOSK_ACT_MAX = 10
};

// The daemon's own control modes.
constexpr uint32_t kControlModeBusSleep = DISCONNECT_PROJECTION | DISABLE_RECONNECT | STOP_RECONNECT |
                                          DISABLE_REORDERING;                   // 0x4A01
constexpr uint32_t kControlModeBusWakeUp = ENABLE_RECONNECT | START_RECONNECT | ENABLE_REORDERING;  // 0x2500
// Every technology, as the daemon's own senders give it.
constexpr uint32_t kControlTechAll = VOSK_CM_TECH_ALL | VOSK_CM_TECH_ANDROIDAUTO_WIRED;  // 0x18001

// Display name for the log, e.g. "(FUNC_DIAG)"; "(FUNC_ITEM_MAX)" for a value without a name.
const char* getFuncItemName(VOSK_FUNC_ITEM_e item);

// Why the controller cannot carry out a control mode of these bits for that technology mask
// (a mask below the technology base, steps that contradict each other), or nullptr when it can.
const char* controlModeRefusal(uint32_t mode, uint32_t technology);
