#pragma once

#include <cstdint>

// Requests, reports and notices that travel between the daemon and its clients (over D-Bus
// and through the IPC frame adapter). The values are fixed by the client interface; values
// without a name still pass through unchanged.

// A request of an application client (actionFromApp).
enum APP_REQUEST_e : uint32_t {
    APPREQ_TECHNOLOGY_START = 0,
    APPREQ_TECHNOLOGY_STOP = 1,
    APPREQ_TECHNOLOGY_ABORT = 2,
    APPREQ_DEVICE_DELETE = 3,
    APPREQ_DEVICE_REJECT = 5,
    APPREQ_PRIORITIZEDDEVICE_SET = 6
};

// What an application client reports (informFromApp).
enum APP_INFO_e : uint32_t {
    APPINFO_LIST_CONFIRMED = 0,  // confirms a known-list or discovered-list notice
    APPINFO_ERROR_MESSAGE = 1,
    APPINFO_LAST_NAVIGATION = 2
};

// What a projection core reports (informFromCore).
enum CORE_INFO_e : uint32_t {
    COREINFO_ACTION_COMPLETE = 0,
    COREINFO_ROLESWITCH_STARTED = 1,
    COREINFO_BT_MAC = 2,
    COREINFO_WIFI_MAC = 3,
    COREINFO_FRIENDLY_NAME = 4,
    COREINFO_CAPABILITY = 5,
    COREINFO_WAIT_FOR_USER = 6,
    COREINFO_USB_SERIAL = 7,
    COREINFO_MAX = 8
};

// A request of a projection core (actionFromCore); 1 to 3 are answered at once.
enum CORE_REQUEST_e : uint32_t {
    COREREQ_DISABLE_BT = 0,
    COREREQ_GET_DEVID = 1,
    COREREQ_GET_WIFI_CREDENTIALS = 2,
    COREREQ_GET_HU_BT_MAC = 3
};

// A request of the daemon to a projection core or the Bluetooth application.
enum VOSK_REQUEST_e : uint32_t {
    VOSK_REQ_FIND_TECHNOLOGY = 0,
    VOSK_REQ_SESSION_CONNECT = 1,
    VOSK_REQ_IAP2_CONNECT = 2,
    VOSK_REQ_SESSION_DISCONNECT = 3,
    VOSK_REQ_IAP2_DISCONNECT = 4,
    VOSK_REQ_CONNECT_ABORT = 5,
    VOSK_REQ_CHECK_CAPABILITY = 6,
    VOSK_REQ_FACTORY_RESET = 7,
    VOSK_REQ_DEVICE_REMOVE = 8,
    VOSK_REQ_EMERGENCY_CALL = 9,
    VOSK_REQ_SESSION_DISABLE = 10,
    VOSK_REQ_SESSION_ENABLE = 11,
    VOSK_REQ_RESTART = 12
};

// A notice of the daemon to its clients. Only the two list notices are confirmed.
enum VOSK_NOTICE_e : uint32_t {
    UPDATED_KNOWN_LIST = 0,
    UPDATED_DISCOVERED_LIST = 1,
    CHANGED_DEVICE_ID = 6
};

// What started a session action, and why a session is ended; passed to the cores as numbers.
enum CONNECT_CONDITION_e : uint32_t {};
enum VOSK_DISCONN_REASON_e : uint32_t {};

inline bool isListNotice(uint32_t _notice)
{
    return _notice == UPDATED_KNOWN_LIST || _notice == UPDATED_DISCOVERED_LIST;
}
