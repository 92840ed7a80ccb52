#pragma once

// The records between the projection service and the technology processes.

#include "common/WireRecord.h"

#include <cstddef>
#include <cstdint>

// Records of the projection protocol between the projection service (IPC id 40) and the
// technology processes: Android Auto (2), CarPlay (9), MirrorLink (24), CarLife (1013) and HiCar
// (1020). Each follows the 32-bit interface id (qlm::E_VYN_INTERFACE_ID) at packet offset 4.
// Bytes that no field covers are zero; texts are zero-terminated within their field.
namespace vyn {

// The projection technology a record concerns.
enum eTechnology : int32_t {
    androidAuto = 0,
    appleCarPlay = 1,
    mirrorlink = 2,
    baiduCarlife = 3,
    huaweiHiCar = 4,
    technologyNone = 5,
};

// Entries of the available-key table (E_AVAILABLE_KEYS): entry k is 1 when key k is available.
constexpr std::size_t kAvailableKeyCount = 25;
// Largest payload a packet carries after its id, and the buffer every packet is built in.
constexpr std::size_t kPacketBufferSize = 4096;
constexpr std::size_t kPacketIdSize = 4;

#pragma pack(push, 1)

// E_SCREEN_OWNER, E_SCREEN_OWNER_TARGETAPP, E_TEMP_SCREEN_OVERLAY.
struct stScreenOwnerType {
    uint8_t screenOwner;
    uint8_t targetApp;
    uint8_t tempOverlay;
};
static_assert(sizeof(stScreenOwnerType) == 3);
static_assert(offsetof(stScreenOwnerType, targetApp) == 1);
static_assert(offsetof(stScreenOwnerType, tempOverlay) == 2);

// E_GUIDANCE_ACTIVE_STS.
struct stGuidanceMsg {
    uint8_t guidanceStatus;
    uint8_t guidanceType;
};
static_assert(sizeof(stGuidanceMsg) == 2);
static_assert(offsetof(stGuidanceMsg, guidanceType) == 1);

// E_SPEECH_ACTIVE_STS (sent whole, received as its first byte), E_ASR_GRANT_EVENT, and the
// layout of E_STOP_REQUEST.
struct stAsrGrantEvent {
    wire::Flag isActive;
    uint8_t reserved1[3];
    int32_t permission;
    int32_t type;
};
static_assert(sizeof(stAsrGrantEvent) == 12);
static_assert(offsetof(stAsrGrantEvent, permission) == 4);
static_assert(offsetof(stAsrGrantEvent, type) == 8);

// E_CLIENT_AVAILABLE_INFO.
struct stClientAvailableInfo {
    wire::Flag isBatteryLevelAvailable;
    wire::Flag isPhoneOperatorAvailable;
    wire::Flag isSignalStrengthAvailable;
    wire::Flag isTimeAvailable;
};
static_assert(sizeof(stClientAvailableInfo) == 4);
static_assert(offsetof(stClientAvailableInfo, isTimeAvailable) == 3);

// E_RENDERING_SURFACE_ID: decimal digits.
struct stRenderingSurfaceID {
    char renderingSurfaceID[32];
};
static_assert(sizeof(stRenderingSurfaceID) == 32);

// E_KEYEVENTS.
struct stKeyEvent {
    uint8_t keycode;  // eKeycode
    uint8_t padding1[3];
    int32_t keyState;  // eKeyState: 0 pressed, 1 released
};
static_assert(sizeof(stKeyEvent) == 8);
static_assert(offsetof(stKeyEvent, keyState) == 4);

// E_TOUCH_PANEL_STATES: up to five touches in parallel arrays.
struct stTouchPanelStates {
    uint8_t reserved0[40];
    int32_t touchesClientX[5];
    int32_t touchesClientY[5];
    int32_t touchIds[5];
    uint8_t reserved100[24];
    int32_t totalTouchCount;
    int32_t totalFingerCount;
    int32_t totalTouchIdsCount;
    uint8_t touchActions[5];  // eTouchAction
    uint8_t reserved141[43];
};
static_assert(sizeof(stTouchPanelStates) == 184);
static_assert(offsetof(stTouchPanelStates, touchesClientX) == 40);
static_assert(offsetof(stTouchPanelStates, touchesClientY) == 60);
static_assert(offsetof(stTouchPanelStates, touchIds) == 80);
static_assert(offsetof(stTouchPanelStates, reserved100) == 100);
static_assert(offsetof(stTouchPanelStates, totalTouchCount) == 124);
static_assert(offsetof(stTouchPanelStates, totalFingerCount) == 128);
static_assert(offsetof(stTouchPanelStates, totalTouchIdsCount) == 132);
static_assert(offsetof(stTouchPanelStates, touchActions) == 136);
static_assert(offsetof(stTouchPanelStates, reserved141) == 141);

// E_RESOLUTION, both directions. The first 40 bytes belong to the technology processes.
struct stResolution {
    uint8_t reserved0[40];
    int32_t canvasHeightInMM;
    int32_t visibleWidth;
    int32_t canvasOffsetX;
    int32_t canvasOffsetY;
    int32_t canvasWidthInMM;
    int32_t canvasWidthInPx;
    int32_t codecHeightInPx;
    int32_t codecWidthInPx;
    int32_t canvasHeightInPx;
    int32_t videostreamDPIAndroid;
    int32_t visibleHeight;
    int32_t visibleOffsetX;
    int32_t visibleOffsetY;
};
static_assert(sizeof(stResolution) == 92);
static_assert(offsetof(stResolution, canvasHeightInMM) == 40);
static_assert(offsetof(stResolution, visibleWidth) == 44);
static_assert(offsetof(stResolution, canvasOffsetX) == 48);
static_assert(offsetof(stResolution, canvasOffsetY) == 52);
static_assert(offsetof(stResolution, canvasWidthInMM) == 56);
static_assert(offsetof(stResolution, canvasWidthInPx) == 60);
static_assert(offsetof(stResolution, codecHeightInPx) == 64);
static_assert(offsetof(stResolution, codecWidthInPx) == 68);
static_assert(offsetof(stResolution, canvasHeightInPx) == 72);
static_assert(offsetof(stResolution, videostreamDPIAndroid) == 76);
static_assert(offsetof(stResolution, visibleHeight) == 80);
static_assert(offsetof(stResolution, visibleOffsetX) == 84);
static_assert(offsetof(stResolution, visibleOffsetY) == 88);

// E_PLAYBACK_META_INFO.
struct stPlaybackMetaInfo {
    char album[128];
    char artist[128];
    char cover[128];
    char genre[128];
    char title[128];
    int32_t duration;  // milliseconds
};
static_assert(sizeof(stPlaybackMetaInfo) == 644);
static_assert(offsetof(stPlaybackMetaInfo, artist) == 128);
static_assert(offsetof(stPlaybackMetaInfo, cover) == 256);
static_assert(offsetof(stPlaybackMetaInfo, genre) == 384);
static_assert(offsetof(stPlaybackMetaInfo, title) == 512);
static_assert(offsetof(stPlaybackMetaInfo, duration) == 640);

// E_PLAYBACK_STATE.
struct stPlaybackState {
    int32_t position;  // milliseconds
    int32_t state;
    int32_t mode;
};
static_assert(sizeof(stPlaybackState) == 12);
static_assert(offsetof(stPlaybackState, state) == 4);
static_assert(offsetof(stPlaybackState, mode) == 8);

// E_PROXIMITY_SENSOR.
struct stProximitySensor {
    uint8_t reserved0[24];
    uint8_t proximityArea;
    wire::Flag isApproximated;
    uint8_t reserved26[2];
};
static_assert(sizeof(stProximitySensor) == 28);
static_assert(offsetof(stProximitySensor, proximityArea) == 24);
static_assert(offsetof(stProximitySensor, isApproximated) == 25);

// E_CALLS.
struct stCalls {
    int32_t callState;  // eCallStatusParam
    int32_t isConferenced;
    int32_t callOptions[4];  // eCallOptionsType
    char activePhoneNumber[128];
    char contactName[128];
    char id[40];
};
static_assert(sizeof(stCalls) == 320);
static_assert(offsetof(stCalls, isConferenced) == 4);
static_assert(offsetof(stCalls, callOptions) == 8);
static_assert(offsetof(stCalls, activePhoneNumber) == 24);
static_assert(offsetof(stCalls, contactName) == 152);
static_assert(offsetof(stCalls, id) == 280);

// E_CALL_STATE_TRANSITIONS.
struct stCallStateRransitions {
    int32_t errorReason;
    int32_t operation;
    int32_t endAction;  // 0 end or decline the call, 1 end all calls
    char callUUID[40];
    char phoneNumber[128];
};
static_assert(sizeof(stCallStateRransitions) == 180);
static_assert(offsetof(stCallStateRransitions, operation) == 4);
static_assert(offsetof(stCallStateRransitions, endAction) == 8);
static_assert(offsetof(stCallStateRransitions, callUUID) == 12);
static_assert(offsetof(stCallStateRransitions, phoneNumber) == 52);

// E_REQUEST_DTMF; the response E_RESPONSE_DTMF has the same size.
struct stRequestSendDTMFTones {
    int32_t tone;  // -1: an unknown tone
    char callUUID[40];
};
static_assert(sizeof(stRequestSendDTMFTones) == 44);
static_assert(offsetof(stRequestSendDTMFTones, callUUID) == 4);

// E_PHONE_INSTANCES; the service sends it with only micMuteStateOnOff set.
struct stPhoneInstances {
    int32_t signalStrength;
    int32_t registrationStatus;
    uint32_t micMuteStateOnOff;
    char operator_[128];
};
static_assert(sizeof(stPhoneInstances) == 140);
static_assert(offsetof(stPhoneInstances, registrationStatus) == 4);
static_assert(offsetof(stPhoneInstances, micMuteStateOnOff) == 8);
static_assert(offsetof(stPhoneInstances, operator_) == 12);

// MirrorLink: E_REQUEST_LAUNCH_APP, E_REQUEST_TERMINATE_APP.
struct stAppInfo {
    int32_t appId;
    uint8_t reserved4[4];
};
static_assert(sizeof(stAppInfo) == 8);
static_assert(offsetof(stAppInfo, reserved4) == 4);

// MirrorLink: E_RESPONSE_LAUNCH_APP, E_RESPONSE_TERMINATE_APP, E_UPDATE_APP_STATUS.
struct stAppResult {
    int32_t appId;
    uint8_t status;
    uint8_t reserved5[3];
};
static_assert(sizeof(stAppResult) == 8);
static_assert(offsetof(stAppResult, status) == 4);

// One application of the phone (an entry of stListApps).
struct stApp {
    int32_t appID;
    char appName[128];
    uint8_t certificateType;  // eCertificateType
    char icon[128];
    uint8_t isLauncherApp;
    uint8_t status[2];  // eStatus
    uint8_t reserved264[32];
};
static_assert(sizeof(stApp) == 296);
static_assert(offsetof(stApp, appName) == 4);
static_assert(offsetof(stApp, certificateType) == 132);
static_assert(offsetof(stApp, icon) == 133);
static_assert(offsetof(stApp, isLauncherApp) == 261);
static_assert(offsetof(stApp, status) == 262);
static_assert(offsetof(stApp, reserved264) == 264);

constexpr int kMaxListApps = 10;

// MirrorLink: E_UPDATE_APPS_LIST. A count above kMaxListApps is taken as kMaxListApps.
struct stListApps {
    int32_t count;
    int32_t total;
    stApp apps[kMaxListApps];
};
static_assert(sizeof(stListApps) == 2968);
static_assert(offsetof(stListApps, total) == 4);
static_assert(offsetof(stListApps, apps) == 8);

struct stMLNotificationAction {
    int32_t actionId;
    char label[128];
    wire::Flag launchApp;
    uint8_t reserved133[3];
};
static_assert(sizeof(stMLNotificationAction) == 136);
static_assert(offsetof(stMLNotificationAction, label) == 4);
static_assert(offsetof(stMLNotificationAction, launchApp) == 132);

constexpr int kMaxNotificationActions = 2;

// MirrorLink: E_UPDATE_NOTIFICATIONS. A notification id of -1 removes every notification.
struct stMLNotifications {
    stMLNotificationAction actions[kMaxNotificationActions];
    int32_t actionCount;
    int32_t appId;
    char title[20];
    char body[52];
    int32_t notificationId;
};
static_assert(sizeof(stMLNotifications) == 356);
static_assert(offsetof(stMLNotifications, actionCount) == 272);
static_assert(offsetof(stMLNotifications, appId) == 276);
static_assert(offsetof(stMLNotifications, title) == 280);
static_assert(offsetof(stMLNotifications, body) == 300);
static_assert(offsetof(stMLNotifications, notificationId) == 352);

// MirrorLink: E_INVOKE_NOTIFICATION_ACTION.
struct stMLInvokeNotiAction {
    int32_t notificationId;
    uint8_t reserved4[4];
    wire::Flag launchApp;
    char label[128];
    uint8_t padding137[3];
};
static_assert(sizeof(stMLInvokeNotiAction) == 140);
static_assert(offsetof(stMLInvokeNotiAction, launchApp) == 8);
static_assert(offsetof(stMLInvokeNotiAction, label) == 9);
static_assert(offsetof(stMLInvokeNotiAction, padding137) == 137);

// MirrorLink: E_RESPONSE_CLIENTCAPABILITIES (and the size of E_GET_CLIENT_CAPABILITIES).
struct stMlResClientCapabilities {
    uint8_t accessMode;  // eAccessMode
    uint8_t reserved1[15];
    wire::Flag deviceLocked;
    wire::Flag deviceTrusted;
    wire::Flag contentUncertified;
    wire::Flag immersiveModeActive;
    uint8_t reserved20[92];
};
static_assert(sizeof(stMlResClientCapabilities) == 112);
static_assert(offsetof(stMlResClientCapabilities, deviceLocked) == 16);
static_assert(offsetof(stMlResClientCapabilities, immersiveModeActive) == 19);
static_assert(offsetof(stMlResClientCapabilities, reserved20) == 20);

constexpr int kMaxRequestedResolutions = 10;

// MirrorLink: E_REQUEST_CLIENTCAPABILITIES.
struct stMlReqClientCapabilities {
    uint8_t availableKeyCount;
    uint8_t availableKeys[kAvailableKeyCount];  // eKeycode
    wire::Flag notificationsEnabled;
    uint8_t reserved27;
    int32_t iconWidth;
    int32_t iconHeight;
    int32_t iconColourDepth;
    int32_t notificationsMaxNumberOfActions;
    int32_t notificationsActionNameMaxLength;
    int32_t notificationsTitleMaxLength;
    int32_t notificationsBodyMaxLength;
    uint8_t requestedResolutionCount;
    uint8_t reserved57[3];
    stResolution requestedResolutions[kMaxRequestedResolutions];
};
static_assert(sizeof(stMlReqClientCapabilities) == 980);
static_assert(offsetof(stMlReqClientCapabilities, availableKeys) == 1);
static_assert(offsetof(stMlReqClientCapabilities, notificationsEnabled) == 26);
static_assert(offsetof(stMlReqClientCapabilities, iconWidth) == 28);
static_assert(offsetof(stMlReqClientCapabilities, iconHeight) == 32);
static_assert(offsetof(stMlReqClientCapabilities, iconColourDepth) == 36);
static_assert(offsetof(stMlReqClientCapabilities, notificationsMaxNumberOfActions) == 40);
static_assert(offsetof(stMlReqClientCapabilities, notificationsActionNameMaxLength) == 44);
static_assert(offsetof(stMlReqClientCapabilities, notificationsTitleMaxLength) == 48);
static_assert(offsetof(stMlReqClientCapabilities, notificationsBodyMaxLength) == 52);
static_assert(offsetof(stMlReqClientCapabilities, requestedResolutionCount) == 56);
static_assert(offsetof(stMlReqClientCapabilities, requestedResolutions) == 60);

#pragma pack(pop)

} // namespace vyn
