#pragma once

// The requests and reports of the daemon's client interface.

#include <cstdint>

// The request and report vocabulary of the daemon's client interface: what applications,
// projection cores, the Bluetooth application, the USB device service and the media client
// ask for or report. The values travel over D-Bus and IPC, so they are fixed.

// An application's request. 10 doubles as "none".
enum APP_REQUEST_e : uint32_t {
    APPREQ_TECHNOLOGY_START = 0,
    APPREQ_TECHNOLOGY_STOP = 1,
    APPREQ_TECHNOLOGY_ABORT = 2,
    APPREQ_DEVICE_DELETE = 3,
    APPREQ_DEVICE_DELETE_FROM_BT = 4,
    APPREQ_DEVICE_REJECT = 5,
    APPREQ_PRIORITIZEDDEVICE_SET = 6,
    APPREQ_SUSPEND = 7,
    APPREQ_CHECK_BT_REACHED_MAX_PAIRED = 8,
    APPREQ_CHECK_BT_PAIRED = 9,
    APPREQ_REQUEST_MAX = 10
};

// Information that an application gives the daemon.
enum APP_INFO_e : uint32_t {
    APPINFO_DATA_CONFIRMATION = 0,
    APPINFO_ERROR_MESSAGE = 1,
    APPINFO_LAST_USED_NAVI = 2,
    APPINFO_MAX = 3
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
    VOSK_REQ_RESTART = 12,
    VOSK_REQ_MAX = 13
};

// What a projection core reports through informFromCore.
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

// What a projection core asks of the daemon through actionFromCore. 1 to 3 are answered by
// the stub at once.
enum CORE_REQUEST_e : uint32_t {
    COREREQ_DISABLE_BT = 0,
    COREREQ_GET_DEVID = 1,
    COREREQ_GET_WIFI_CREDENTIALS = 2,
    COREREQ_GET_HU_BT_MAC = 3,
    COREREQ_USER_SWITCH = 4,
    COREREQ_WIFI_START_FROM_MD = 5,
    COREREQ_MAX = 6
};

// What the Bluetooth application reports.
enum BT_INFO_e : uint32_t {
    BTINFO_UPDATED_DISCOVERED_DEVICES = 0,
    BTINFO_UPDATED_TRUSTED_DEVICES = 1,
    BTINFO_ACTION_COMPLETE = 2,
    BTINFO_LINK_LOSS = 3,
    BTINFO_INCOMING_CONNECTION = 4,
    BTINFO_OOB_PAIRED = 5,
    BTINFO_MAX = 6
};

// What the Bluetooth application asks of the daemon.
enum BT_REQUEST_e : uint32_t {
    BTREQ_DEVICE_PRIORITIZE = 0,
    BTREQ_MAX = 1
};

// A detection notice of the USB device service or of Wi-Fi.
enum DEV_DETECT_e : uint32_t {
    DETECT_ADD = 0,
    DETECT_REMOVE = 1,
    DETECT_CHANGE = 2,
    DETECT_SCAN_PREPARED = 3,
    DETECT_SCAN_FINISHED = 4,
    DETECT_UPDATE = 5,
    DETECT_MAX = 6
};

// The state of a Bluetooth serial-port channel as the Bluetooth application reports it.
enum CONNECTION_e : uint32_t {
    CONNECTION_CONNECTED = 2,
    CONNECTION_DISCONNECTED = 4,
    CONNECTION_MAX = 5
};

// Display names for the log, e.g. "(CLI_REQ_START)"; the end value's name for a value outside
// the enumeration.
const char* getAppRequestName(APP_REQUEST_e request);
const char* getVoskRequestName(VOSK_REQUEST_e request);
const char* getCoreInfoName(CORE_INFO_e info);
