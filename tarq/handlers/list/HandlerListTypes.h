#pragma once
// The kind of a request that a handler has sent and keeps in its request lists.

#include "common/PeerServiceTypes.h"

#include <cstdint>
#include <string>

#include "common/ClientType.h"
#include "common/DeviceUsbInfo.h"
#include "common/Technology.h"
#include "common/VoskResult.h"
#include "tarq/handlers/switch/DevIdTech.h"

// The number of a value is its position in the name table; 25 is not used.
enum APPREQ_TYPE : uint32_t {
    APPREQ_CONN = 0,
    APPREQ_CONN_RECOVERY = 1,
    APPREQ_DISCONN_LASTCONNECTED_OFF = 2,
    APPREQ_DISCONN_LASTCONNECTED_ON = 3,
    APPREQ_DISCONN_RECOVERY = 4,
    APPREQ_DISCONN_FROM_CONTROLLER = 5,
    APPREQ_DISCONN_RECOVERY_FROM_CONTROLLER = 6,
    APPREQ_DISCONN_TIMEOUT = 7,
    APPREQ_DISCONN_LINKLOSS = 8,
    APPREQ_DISCONN_WITHOUT_RESPONSE = 9,
    APPREQ_BT_CONN = 10,
    APPREQ_BT_DISCONN_LASTCONNECTED_OFF = 11,
    APPREQ_BT_DISCONN_LASTCONNECTED_ON = 12,
    APPREQ_BT_DISCONN_LASTCONNECTED_ON_FRX = 13,
    APPREQ_BT_DISCONN_LASTCONNECTED_ON_WITHOUT_RESPONSE = 14,
    APPREQ_BT_DISCONN_BY_AAWL_FAIL = 15,
    APPREQ_BT_DISCONN_ALONE_SPP = 16,
    APPREQ_REPLACE = 17,
    APPREQ_REPLACE_WITH_LASTCONNECTED_OFF = 18,
    APPREQ_DEL = 19,
    APPREQ_DEL_FROM_BT = 20,
    APPREQ_ABORT = 21,
    APPREQ_FACTORY_RESET = 22,
    APPREQ_EMERGENCY_CALL = 23,
    APPREQ_SET_DIAG = 24,
    APPREQTYPE_MEDIA_RELEASE_FOR_PONTILO = 26,
    APPREQ_MAX = 27
};

// Why a phone's USB port is reset; 10 is not used.
enum PORT_RESET_TYPE : uint32_t {
    PR_CONN_FAIL = 0,
    PR_DISCONN_LASTCONNECTED_OFF = 1,
    PR_DISCONN_LASTCONNECTED_ON = 2,
    PR_ERR_DISCONN = 3,
    PR_REPLACE = 4,
    PR_DEL = 5,
    PR_DEL_FROM_BT = 6,
    PR_FACTORY_RESET = 7,
    PR_EMERGENCY_CALL = 8,
    PR_SET_DIAG = 9,
    PR_SILENT_PROBE = 11,
    PR_WAIT_USER = 12,
    PR_DISCONN_RECOVERY = 13,
    PR_DISCONN_FROM_CTRL = 14,
    PR_TIMEOUT = 15,
    PR_RESTORE_CONNECTION = 16,
    PR_RESTORE_CONNECTION_BY_CONNECT_FAIL = 17,
    PR_MAX = 18
};

// The kind of a projection core's request kept in the core request list. 1 is never given to
// an entry; the checks treat it as unexpected.
enum COREREQ_TYPE : uint32_t {
    COREREQTYPE_DISABLE_BT = 0,
    COREREQTYPE_WAIT_FOR_USER = 2,
    COREREQTYPE_MAX = 3
};

// Identity of one armed request timer: each pending time-out entry carries the key of the
// timer that guards it, so an answer stops exactly that timer and an expiry finds exactly its
// entry. 0 is no timer.
using HandlerTimerKey = uint64_t;
constexpr HandlerTimerKey kNoHandlerTimer = 0;

// A request sent on behalf of an application, the controller or a recovery to a core.
struct APPREQ {
    std::string mDeviceId;
    std::string mDeviceIdToReplace;
    APPREQ_TYPE mAppReqType = APPREQ_MAX;
    TECHNOLOGY_e mTechnology = TECH_MAX;
    TECHNOLOGY_e mTechnologyToReplace = TECH_MAX;
    bool mFlag = false;
};

// A request sent to the Bluetooth application, keyed by the phone's Bluetooth address.
struct APPREQBT {
    std::string mDeviceId;
    std::string mDeviceIdForReplace;
    APPREQ_TYPE mAppReqType = APPREQ_MAX;
    TECHNOLOGY_e mTechnology = TECH_MAX;
    TECHNOLOGY_e mTechnologyForReplace = TECH_MAX;
    TECHNOLOGY_e mTechnologyAppRequest = TECH_MAX;
    std::string mMacAddress;
    bool mIsReconnect = false;
};

// A request to the media client to release a phone mounted as a USB media device.
struct APPREQMEDIA {
    std::string mDeviceId;
    APPREQ_TYPE mAppReqType = APPREQ_MAX;
    TECHNOLOGY_e mTechnology = TECH_MAX;
    USB_INFO_s mUsbInfo;
};

// A request that a projection core made of the daemon.
struct COREREQ {
    COREREQ_TYPE mCoreReqType = COREREQTYPE_MAX;
    std::string mDeviceId;
    std::string mBtMacAddress;
    CLIENT_TYPE_e mClientType = CLIENT_APP;
};

// A pending wait for a device and technology, guarded by one timer.
struct TIMED_DEVID_TECH {
    std::string mDeviceId;
    TECHNOLOGY_e mTechnology = TECH_MAX;
    HandlerTimerKey mTimerKey = kNoHandlerTimer;
};

// One request to the USB device service: a pending one (with its timer) or one held back
// while its port is reset (port set, no timer).
struct USBREQ {
    uint32_t mPort = 0;
    std::string mDeviceId;
    USB_SERVICE_REQUEST_e mRequest = USBREQ_MAX;
    HandlerTimerKey mTimerKey = kNoHandlerTimer;
};

// One pending request to the media client.
struct MEDIAREQ {
    std::string mDeviceId;
    MEDIA_REQUEST_e mRequest = MEDIAREQ_ATTACH;
    HandlerTimerKey mTimerKey = kNoHandlerTimer;
};

// One USB port reset under way.
struct PORT_RESET {
    std::string mDeviceId;
    std::string mSerial;
    PORT_RESET_TYPE mPortResetType = PR_MAX;
    TECHNOLOGY_e mTechnology = TECH_MAX;
    std::string mResetInfo;
};

// One capability check sent to a projection core.
struct CAPAREQ {
    std::string mDeviceId;
    TECHNOLOGY_e mTechnology = TECH_MAX;
    bool mCapaState = false;
};

// A Bluetooth pairing the daemon asks the Bluetooth side to remove.
struct REMOVED_DEVICE_INFO {
    std::string mMac;
    bool mRequestSent = false;
};

// Display names in log lines, e.g. "(APPREQ_CONN)", "(PR_CONN_FAIL)". A value outside the
// enumeration gives the name of its last value.
const char* getAppReqTypeName(APPREQ_TYPE type);
const char* getPortResetTypeName(PORT_RESET_TYPE type);
