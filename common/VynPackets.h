#pragma once

// The packets of the projection service: an interface id, then the record of that id.

#include "common/FrameEnums.h"

#include <cstddef>
#include <cstdint>

// Packets of the projection service (IPC id 40): a signed 32-bit interface id, then the payload
// record of that id; the packet length counts both. One id space serves the projection
// technologies' processes (0 to 48, records in VynTechnologyPackets.h and
// VynNavigationPackets.h), MirrorLink (300 to 314) and the connection-manager family (IPC id 12,
// 1000 to 1024, records below); the Bluetooth application has ids of its own
// (VynBtAppPackets.h). Records are packed and every size and offset is pinned, because every
// peer reads and writes them at fixed offsets.
namespace qlm {

enum E_VYN_INTERFACE_ID : int32_t {
    // Projection technologies (Android Auto 2, CarPlay 9, CarLife 1013, HiCar 1020).
    E_CALL_STATE_TRANSITIONS = 0,
    E_CALLS = 1,
    E_KEYEVENTS = 3,
    E_PLAYBACK_META_INFO = 4,
    E_PLAYBACK_STATE = 5,
    E_RESOLUTION = 6,
    E_SCREEN_OWNER = 7,
    E_SCREEN_OWNER_TARGETAPP = 8,
    E_GUIDANCE_ACTIVE_STS = 9,
    E_SPEECH_ACTIVE_STS = 10,
    E_VIDEO_AVAILABLE = 11,
    E_TOUCH_PANEL_STATES = 12,
    E_AVAILABLE_KEYS = 13,
    E_PROXIMITY_SENSOR = 22,
    E_PTTKEY_EVENT = 23,
    E_USER_SWITCH_LABEL = 24,
    E_DEVICE_BATTERY_LOW = 25,
    E_COVER_PATH = 26,
    E_CLIENT_AVAILABLE_INFO = 27,
    E_PHONE_INSTANCES = 28,
    E_PHONE_INSTANCE_BATTERY_LEVEL = 29,
    E_OEM_ICON_PRESENT = 30,
    // The id alone, from a technology process that has started: it asks for what the
    // projection service told the one before it, its display record (with the speech
    // controller's notice before it), which it gets when the HMI has given one.
    E_SCREEN_REQUEST = 31,
    E_TEMP_SCREEN_OVERLAY = 32,
    E_RENDERING_SURFACE_ID = 33,
    E_TURN_BY_TURN = 34,
    E_ASR_GRANT_EVENT = 35,
    E_TURN_BY_TURN_MANEUVER = 36,
    E_MEDIAAUDIOSTARTREQUEST = 37,
    E_START_PREVIOUS_MEDIA_SOURCE = 38,
    E_SPEECH_CONTROLLER_AVAILABLE = 39,
    E_STOP_REQUEST = 40,
    E_TURN_BY_TURN_DESTINATION = 41,
    E_TURN_BY_TURN_LANE_GUIDANCE = 42,
    E_PERMISSIONMANAGER_INIT = 43,
    E_PERMISSIONMANAGER_UPDATE = 44,
    E_PERMISSIONMANAGER_LOCATION_ICON = 45,
    E_REQUEST_DTMF = 46,
    E_RESPONSE_DTMF = 47,
    E_LAST_USED_NAV_DEVICE = 48,
    // MirrorLink (24).
    E_UPDATE_APPS_LIST = 300,
    E_INVOKE_NOTIFICATION_ACTION = 301,
    E_UPDATE_NOTIFICATIONS = 302,
    E_GET_CLIENT_CAPABILITIES = 303,
    E_REQUEST_CLIENTCAPABILITIES = 304,
    E_RESPONSE_CLIENTCAPABILITIES = 305,
    E_UPDATE_DEVICE_STATUS = 306,
    E_REQUEST_LAUNCH_APP = 307,
    E_RESPONSE_LAUNCH_APP = 308,
    E_RESPONSE_TERMINATE_APP = 309,
    E_REQUEST_TERMINATE_APP = 310,
    E_UPDATE_APP_STATUS = 311,
    E_REQUEST_IS_NOTIFICATION_ENABLE = 312,
    E_UPDATE_ACCESS_MODE = 313,
    E_UPDATE_UNCERTIFIED_CONTENT = 314,
    // The connection-manager family (12).
    E_CONNECTION_NOTIFICATION = 1000,
    E_CONNECTION = 1001,
    E_DEVICE_REMOVAL = 1002,
    E_KNOWN_DEVICES = 1003,
    E_DISCOVERED_DEVICES = 1004,
    E_DISCOVERY = 1005,
    E_FACTORY_RESET = 1006,
    E_BT_PROPERTY = 1007,
    E_DIAG = 1009,
    E_EMERGENCY_CALL = 1011,
    E_COLLECT_FACTORY_RESET = 1012,
    E_FOREGROUND_PHONE = 1013,
    E_COEX_MODE = 1014,
    E_RECONNECT_CONFIGURATION = 1015,
    E_AUTO_RECONNECT_STATUS = 1016,
    E_WLAN_NOTIFICATION = 1017,
    E_SESSION_STATE = 1018,
    E_MERGE_DEVICE_ID = 1019,
    E_FACTORY_RESET_STATUS = 1020,
    E_ACCEPT_TRANSFER_DATA = 1021,
    E_UPDATE_PERMISSION = 1022,          // the permission record after a change
    E_UPDATE_PERMISSION_INITIAL = 1023,  // the permission record at start-up
    E_INIT_PERMISSION = E_UPDATE_PERMISSION_INITIAL,
    E_APPLY_PERMISSION = 1024,
};

// Technology of a connection request as the projection service names it.
enum E_CONNECTION_SERVICETYPE_TAG : uint8_t {
    E_CONNECTION_SERVICETYPE_HFP = 0,
    E_CONNECTION_SERVICETYPE_A2DP = 1,
    E_CONNECTION_SERVICETYPE_CP = 2,
    E_CONNECTION_SERVICETYPE_AA = 3,
    E_CONNECTION_SERVICETYPE_ML = 4,
    E_CONNECTION_SERVICETYPE_CL = 5,
    E_CONNECTION_SERVICETYPE_HC = 6,
    E_CONNECTION_SERVICETYPE_MAX = 7,
};

// Technology byte of the device records and notices sent to the projection service.
enum E_VYN_TECHNOLOGY : uint8_t {
    E_VYN_TECH_HFP = 0,
    E_VYN_TECH_A2DP = 1,
    E_VYN_TECH_CP_WIRED = 2,
    E_VYN_TECH_CP_WIRELESS = 3,
    E_VYN_TECH_AA_WIRED = 4,
    E_VYN_TECH_AA_WIRELESS = 5,
    E_VYN_TECH_ML_WIRED = 6,
    E_VYN_TECH_ML_WIRELESS = 7,
    E_VYN_TECH_CL_WIRED = 8,
    E_VYN_TECH_CL_WIRELESS = 9,
    E_VYN_TECH_HC_WIRED = 13,
    E_VYN_TECH_HC_WIRELESS = 14,
    E_VYN_TECH_NONE = 15,
};

enum E_CONNECTION_TYPE_TAG : uint8_t {
    E_CONNECTION_TYPE_CONNECT = 0,
    E_CONNECTION_TYPE_DISCONNECT = 1,
    E_CONNECTION_TYPE_ABORT = 2,
};

// Permission technologies and kinds (E_PERM_SERVICE_TAG, E_PERM_TYPE_TAG) are those of the
// frame side; a connect of another technology converts to this value.
constexpr E_PERM_SERVICE_TAG kPermServiceOther = static_cast<E_PERM_SERVICE_TAG>(4);

enum E_AUTOMATIC_RECONNECT_STATUS_TAG : uint8_t {
    E_AUTOMATIC_RECONNECT_ACTIVE = 0,
    E_AUTOMATIC_RECONNECT_INACTIVE = 1,
    E_AUTOMATIC_RECONNECT_SUSPENDED = 2,
};

// Reconnect configuration sent to the projection service; 3 follows every reconnect-status
// report of the daemon.
enum E_AUTOMATIC_RECONNECT_CONFIGURATION_TAG : uint8_t {
    E_AUTOMATIC_RECONNECT_CONFIGURATION_NONE = 0,
    E_AUTOMATIC_RECONNECT_CONFIGURATION_REPORTED = 3,
};

enum E_FACTORYRESET_STATE_TAG : uint8_t {
    E_FACTORYRESET_STATE_IDLE = 0,
    E_FACTORYRESET_STATE_RESET_REQUEST = 1,
    E_FACTORYRESET_STATE_REQUESTED = 2,
    E_FACTORYRESET_STATE_DONE = 3,
    E_FACTORYRESET_STATE_FAILED = 4,
};

enum E_FACTORY_RESET_STATUS_TAG : uint8_t {
    E_FACTORY_RESET_STATUS_RESETTING = 0,
    E_FACTORY_RESET_STATUS_CUSTOMIZED = 1,
};

// Notification type of an E_CONNECTION_NOTIFICATION.
enum E_CONNECTION_NOTIFICATION_TYPE : uint8_t {
    E_NOTIFICATION_DISCONNECTED_1 = 0,
    E_NOTIFICATION_DISCONNECTED_2 = 1,
    E_NOTIFICATION_DISCONNECTED_OTHER = 2,
    E_NOTIFICATION_INCOMING_LIMIT_EXCEEDED = 3,
    E_NOTIFICATION_ERROR_HINT = 4,
};

constexpr std::size_t kVynIdSize = 4;
constexpr int kMaxVynKnownDevices = 10;
constexpr int kMaxVynDiscoveredDevices = 24;

#pragma pack(push, 1)

// A request packet as it arrives: the interface id, then the payload.
struct stTARQ_VYNMsg {
    int32_t interfaceId;  // E_VYN_INTERFACE_ID
    char payload[1];
};

struct QlmBraxConnection {
    char mDeviceId[5];
    char mReplaceDeviceId[5];
    char mErrorHint[255];
    uint8_t mServiceType;  // E_CONNECTION_SERVICETYPE_TAG
    uint8_t mErrorCode;
    uint8_t mType;  // E_CONNECTION_TYPE_TAG
};
static_assert(sizeof(QlmBraxConnection) == 268);
static_assert(offsetof(QlmBraxConnection, mErrorHint) == 10);
static_assert(offsetof(QlmBraxConnection, mServiceType) == 265);
static_assert(offsetof(QlmBraxConnection, mType) == 267);

struct QlmBraxDeviceRemoval {
    char mDeviceId[5];
    uint8_t mErrorCode;
};
static_assert(sizeof(QlmBraxDeviceRemoval) == 6);

struct QlmBraxDiscovery {
    uint8_t mErrorCode;
    uint8_t reserved1[3];
    uint32_t mRemainingIterations;
    uint8_t mState;  // 0 active, 1 inactive, 2 suspend
    uint8_t mStateConfig;
    uint8_t mInfiniteIterations;  // bit 0
    uint8_t reserved11;
};
static_assert(sizeof(QlmBraxDiscovery) == 12);
static_assert(offsetof(QlmBraxDiscovery, mState) == 8);

struct QlmBraxCall {
    // Emergency-call service type: 0 none, 1 to 5 only acknowledged, 6 to 10 a call in progress.
    enum E_SERVICETYPE : uint8_t {
        E_SERVICETYPE_NONE = 0,
        E_SERVICETYPE_FIRST_ECALL = 6,
        E_SERVICETYPE_LAST = 10,
    };
    uint8_t mCallState;
    uint8_t mCallType;
    uint8_t mDisconnectReason;
    uint8_t mDurationToStart;
    uint8_t mServiceState;
    uint8_t mServiceType;  // E_SERVICETYPE
};
static_assert(sizeof(QlmBraxCall) == 6);

struct QlmBraxForegroundPhone {
    char mDeviceId[5];
};
static_assert(sizeof(QlmBraxForegroundPhone) == 5);

struct QlmBraxAutomaticReconnectStatus {
    uint8_t mReconnectStatus;  // E_AUTOMATIC_RECONNECT_STATUS_TAG
    uint8_t mFromHmi;
};
static_assert(sizeof(QlmBraxAutomaticReconnectStatus) == 2);

struct QlmBraxAcceptTransferData {
    char mDeviceId[5];
    uint8_t mServiceType;  // E_CONNECTION_SERVICETYPE_TAG
    uint8_t mAccepted;
    uint8_t mResult;  // set in the answer
};
static_assert(sizeof(QlmBraxAcceptTransferData) == 8);

struct QlmBraxPermissionInfo {
    uint8_t mService;  // E_PERM_SERVICE_TAG
    uint8_t mType;     // E_PERM_TYPE_TAG
    uint8_t mSubSwitch;
};
static_assert(sizeof(QlmBraxPermissionInfo) == 3);

struct QlmBraxUpdatePermission {
    uint8_t mLocationService;
    uint8_t mMicService;
    uint8_t padding[2];
    uint32_t PermissionInfoSize;
    QlmBraxPermissionInfo mPermissionInfo[8];
};
static_assert(sizeof(QlmBraxUpdatePermission) == 32);
static_assert(offsetof(QlmBraxUpdatePermission, PermissionInfoSize) == 4);
static_assert(offsetof(QlmBraxUpdatePermission, mPermissionInfo) == 8);

struct QlmBraxApplyPermission {
    uint8_t mService;  // E_PERM_SERVICE_TAG
    uint8_t mType;     // E_PERM_TYPE_TAG
    uint8_t mMasterSwitch;
    uint8_t mSubSwitch;
    uint8_t mResult;  // 0 or 1 granted, above 1 denied
};
static_assert(sizeof(QlmBraxApplyPermission) == 5);

struct QlmBraxConnectionNotification {
    char mDeviceId[5];
    char mText[255];
    uint8_t mServiceType;  // E_VYN_TECHNOLOGY
    uint8_t mType;         // E_CONNECTION_NOTIFICATION_TYPE
};
static_assert(sizeof(QlmBraxConnectionNotification) == 262);

struct QlmBraxDiag {
    uint8_t mAA;
    uint8_t mCP;
    uint8_t mML;
    uint8_t mCL;
    uint8_t mHC;
};
static_assert(sizeof(QlmBraxDiag) == 5);

struct QlmBraxNotifications {
    char mName[20];
    uint8_t mDismissable;
    uint8_t mDismissed;
    char mHeadline[20];
    uint8_t padding42[2];
    int32_t mIconRefId;
    int32_t mPriority;
    int32_t mTextIdHmi;
    int32_t mTimestamp;
    uint8_t mTriggerAction;
    uint8_t padding61[3];
};
static_assert(sizeof(QlmBraxNotifications) == 64);
static_assert(offsetof(QlmBraxNotifications, mHeadline) == 22);
static_assert(offsetof(QlmBraxNotifications, mIconRefId) == 44);
static_assert(offsetof(QlmBraxNotifications, mTriggerAction) == 60);

struct QlmBraxDevice {
    char mDeviceId[5];
    char mDeviceName[64];
    char mBtMac[18];
    char mBtDeviceClass[17];
    char mProductId[5];
    char mVendorId[5];
    char mVersion[5];
    char mWlanMac[32];
    uint8_t mStateHFP;
    uint8_t mStateA2DP;
    uint8_t mStateCPWired;
    uint8_t mStateCPWL;
    uint8_t mStateAAWired;
    uint8_t mStateAAWL;
    uint8_t mStateMLWired;
    uint8_t mStateMLWL;
    uint8_t mStateCLWired;
    uint8_t mStateCLWL;
    uint8_t mStateMAP;
    uint8_t mStatePBAP;
    uint8_t mStateSPP;
    uint8_t mStateHCWired;
    uint8_t mStateHCWL;
    uint8_t mFirstOffered;   // E_VYN_TECHNOLOGY
    uint8_t mSecondOffered;  // E_VYN_TECHNOLOGY
    uint8_t mFlags;          // kDeviceFlag*
};
static_assert(sizeof(QlmBraxDevice) == 169);
static_assert(offsetof(QlmBraxDevice, mProductId) == 104);
static_assert(offsetof(QlmBraxDevice, mWlanMac) == 119);
static_assert(offsetof(QlmBraxDevice, mStateHFP) == 151);
static_assert(offsetof(QlmBraxDevice, mStateHCWL) == 165);
static_assert(offsetof(QlmBraxDevice, mFlags) == 168);

constexpr uint8_t kDeviceFlagForeground = 0x01;
constexpr uint8_t kDeviceFlagFirstA2dp = 0x02;

struct QlmBraxKnownDevices {
    uint8_t mNumDevices;
    QlmBraxDevice mDevices[kMaxVynKnownDevices];
};
static_assert(sizeof(QlmBraxKnownDevices) == 1691);

struct QlmBraxDiscoveredDevices {
    uint8_t mNumDevices;
    QlmBraxDevice mDevices[kMaxVynDiscoveredDevices];
};
static_assert(sizeof(QlmBraxDiscoveredDevices) == 4057);

// A packet to the projection service: the id, then the payload record.
template <typename T>
struct VynPacket {
    int32_t interfaceId;
    T payload;
};
static_assert(sizeof(VynPacket<QlmBraxConnection>) == 272);
static_assert(sizeof(VynPacket<QlmBraxConnectionNotification>) == 266);
static_assert(sizeof(VynPacket<QlmBraxKnownDevices>) == 1695);
static_assert(sizeof(VynPacket<QlmBraxDiscoveredDevices>) == 4061);
static_assert(sizeof(VynPacket<QlmBraxNotifications>) == 68);

// The plain payloads the adaptor sends.
struct QlmBraxCollectFactoryReset {
    uint8_t mCategory;
    uint8_t mZero[16];
    uint8_t mReason;
    uint8_t mFlags;  // bit 0: the default flag
};
static_assert(sizeof(QlmBraxCollectFactoryReset) == 19);

struct QlmBraxSessionState {
    char mDeviceId[5];
    uint8_t mServiceType;  // E_VYN_TECHNOLOGY
    uint8_t mState;        // 0 connected, 1 disconnected
};
static_assert(sizeof(QlmBraxSessionState) == 7);

struct QlmBraxMergeDeviceId {
    char mRemovedDeviceId[5];
    char mRemainDeviceId[5];
};
static_assert(sizeof(QlmBraxMergeDeviceId) == 10);

struct QlmBraxPermissionRequest {
    uint8_t mService;  // E_PERM_SERVICE_TAG
    uint8_t mType;     // E_PERM_TYPE_TAG
    uint8_t mZero;
};
static_assert(sizeof(QlmBraxPermissionRequest) == 3);

#pragma pack(pop)

} // namespace qlm

#include "common/VynBtAppPackets.h"
#include "common/VynNavigationPackets.h"
#include "common/VynTechnologyPackets.h"
