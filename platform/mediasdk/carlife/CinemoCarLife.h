#pragma once

#include "platform/mediasdk/cinemo/CinemoObjects.h"

#include <cstddef>
#include <cstdint>

// The media SDK's CarLife engine as its callers use it.

enum CINEMO_CARLIFE_LAUNCH_MODE : int32_t {
    CINEMO_CARLIFE_LAUNCH_HOME = 0,
    CINEMO_CARLIFE_LAUNCH_PHONE = 1,
    CINEMO_CARLIFE_LAUNCH_NAVI = 2,
    CINEMO_CARLIFE_LAUNCH_MUSIC = 3,
};

enum CINEMO_CARLIFE_MODULE_ID : int32_t {
    CINEMO_CARLIFE_MODULE_PHONE = 0,
    CINEMO_CARLIFE_MODULE_NAVI = 1,
    CINEMO_CARLIFE_MODULE_MUSIC = 2,
    CINEMO_CARLIFE_MODULE_VR = 3,
    CINEMO_CARLIFE_MODULE_CONNECT = 4,
    CINEMO_CARLIFE_MODULE_MIC = 5,
};

// An audio output or capture device: its text, the SDK's number and gain.
struct CinemoAudioDevice {
    char name[256];
    int32_t number;
    uint8_t reserved260[8];
    float gain;
    uint8_t reserved[280];
};
static_assert(sizeof(CinemoAudioDevice) == 552);

// Records the engine hands to the callbacks; texts may be null.
struct CinemoCarLifeDeviceInfo {
    const char *os, *board, *bootloader, *brand, *cpu_abi, *cpu_abi2, *device, *display, *fingerprint, *hardware,
        *host, *cid, *manufacturer, *model, *product, *serial, *codename, *incremental, *release, *sdk;
    int32_t sdk_int;
    const char *token, *bt_address, *bt_name;
};

struct CinemoCarLifeModuleState {
    uint8_t present;
    int32_t state;
};
struct CinemoCarLifeModuleStatus {
    CinemoCarLifeModuleState phone, navi, music, vr, connect, mic, pcm, edog, cruise;
};

struct CinemoCarlifeBTHFPRequest {
    int32_t command;
    const char* phoneNumber;
    int32_t dtmfCode;
};
struct CinemoCarLifeBTAutoPair {
    const char* address;
    int32_t osType;
};
struct CinemoCarLifeBTIdentifyResult {
    int32_t status;
    const char* address;
};
struct CinemoCarLifeBTHFPCallStatusCover {
    int32_t status;
};
struct CinemoCarLifeBTPairInfo {
    const char *address, *passKey, *hash, *randomizer, *uuid, *name;
    int32_t status;
};
struct CinemoCarLifeMediaInfo {
    const char *source, *song, *artist, *album;
    const void* albumArt;
    uint64_t albumArtSize;
    int32_t duration;
    int32_t playlistNumber;
    const char* songId;
    int32_t mode;
};
struct CinemoCarLifeNavModule {
    int32_t module;
    uint8_t supported;
};
struct CinemoCarLifeNavDataSubscription {
    const CinemoCarLifeNavModule* entries;
    uint32_t length;  // bytes
};
struct CinemoCarLifeNextTurnInfo {
    int32_t action, turnKind;
    const char* roadName;
    int32_t totalDistance, remainDistance;
    const void* icon;
    uint64_t iconSize;
};
struct CinemoCarLifeGuideInfo {
    int32_t action, assistantType, trafficSignType, totalDistance, remainDistance, cameraSpeed;
};
struct CinemoCarLifeSensorEntry {
    int32_t module, supported, frequency;
};
struct CinemoCarLifeSensorSubscription {
    const CinemoCarLifeSensorEntry* entries;
    uint32_t count;
};

// What the engine reports, on its own threads, with the registered context first.
struct CinemoCarLifeCallbacks {
    int32_t (*onConnectStatus)(void*, int32_t);
    int32_t (*onBeginSession)(void*);
    int32_t (*onEndSession)(void*);
    int32_t (*onDeviceInfo)(void*, const CinemoCarLifeDeviceInfo&);
    int32_t (*onVideoEncoderEvent)(void*, int32_t, uint32_t, uint32_t, uint32_t);
    int32_t (*onScreenEvent)(void*, int32_t);
    int32_t (*onFocusEvent)(void*, int32_t);
    int32_t (*onNotification)(void*, int32_t);
    int32_t (*onTelephoneStateChanged)(void*, int32_t);
    int32_t (*onGoToDesktop)(void*);
    int32_t (*onGoToForegroundResponse)(void*);
    int32_t (*onRequestGoToForeground)(void*);
    int32_t (*onModuleStatus)(void*, const CinemoCarLifeModuleStatus&);
    int32_t (*OnFocusAreaStatus)(void*, uint32_t);
    int32_t (*reserved14)(void*);
    int32_t (*onAudioUIActionSound)(void*);
    int32_t (*onAudioPlaybackStart)(void*, int32_t);
    int32_t (*onAudioPlaybackStop)(void*, int32_t);
    int32_t (*onAudioVoiceSessionStatus)(void*, int32_t);
    int32_t (*onBTHFPRequest)(void*, const CinemoCarlifeBTHFPRequest&);
    int32_t (*onBTStartAutopair)(void*, const CinemoCarLifeBTAutoPair&);
    int32_t (*onBTHFPStatusRequest)(void*, int32_t);
    int32_t (*onBTIdentifyResult)(void*, const CinemoCarLifeBTIdentifyResult&);
    int32_t (*onBTHFPCallStatusCover)(void*, const CinemoCarLifeBTHFPCallStatusCover&);
    int32_t (*onBTOOBInfo)(void*, const CinemoCarLifeBTPairInfo&);
    int32_t (*onMediaInfo)(void*, const CinemoCarLifeMediaInfo&);
    int32_t (*onMediaProgress)(void*, int32_t);
    int32_t (*onNavSubscribeDone)(void*, const CinemoCarLifeNavDataSubscription&);
    int32_t (*onNavNextTurnInfo)(void*, const CinemoCarLifeNextTurnInfo&);
    int32_t (*onNavGuideInfo)(void*, const CinemoCarLifeGuideInfo&);
    int32_t (*onSensorSubscribe)(void*, const CinemoCarLifeSensorSubscription&);
    int32_t (*onSensorStart)(void*, const CinemoCarLifeSensorSubscription&);
    int32_t (*onSensorStop)(void*, const CinemoCarLifeSensorSubscription&);
};
static_assert(sizeof(CinemoCarLifeCallbacks) == 264);

// What the head unit sends to the phone through the engine's Bluetooth interface; pointers are
// terminated texts that the caller keeps alive for the call.
struct CinemoCarLifeBTHFPIndication {
    int32_t type;  // 1 new call, 2 and 3 call states, 4 no call active
    uint8_t reserved4[20];
    const char* address;
};
static_assert(sizeof(CinemoCarLifeBTHFPIndication) == 32);
static_assert(offsetof(CinemoCarLifeBTHFPIndication, address) == 24);

struct CinemoCarLifeBTHFPConnection {
    int32_t status;
    const char* address;
    const char* name;
};
static_assert(sizeof(CinemoCarLifeBTHFPConnection) == 24);
static_assert(offsetof(CinemoCarLifeBTHFPConnection, address) == 8);

struct CinemoCarLifeBTHFPResponse {
    int32_t status;
    int32_t command;
    int32_t value;
};
static_assert(sizeof(CinemoCarLifeBTHFPResponse) == 12);

struct CinemoCarLifeBTHFPStatusResponse {
    int32_t mute;
    int32_t type;
};
static_assert(sizeof(CinemoCarLifeBTHFPStatusResponse) == 8);
static_assert(sizeof(CinemoCarLifeBTPairInfo) == 56);

class ICinemoCarLifeBluetooth : public ICinemoObject {
public:
    virtual CinemoError SendBTPairInfo(const CinemoCarLifeBTPairInfo& info) = 0;
    virtual CinemoError SendBTHFPIndication(const CinemoCarLifeBTHFPIndication& indication) = 0;
    virtual CinemoError SendBTHFPConnectionStatus(const CinemoCarLifeBTHFPConnection& status) = 0;
    virtual CinemoError SendBTHFPResponse(const CinemoCarLifeBTHFPResponse& response) = 0;
    virtual CinemoError SendBTHFPStatusResponse(const CinemoCarLifeBTHFPStatusResponse& response) = 0;
    virtual CinemoError SendBTStartIdentifyReq(const char* address) = 0;
};

class ICinemoCarLifeInput : public ICinemoObject {
public:
    virtual CinemoError SendTouch(uint32_t action, uint32_t x, uint32_t y) = 0;
    virtual CinemoError SendMultiTouch(uint32_t action, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) = 0;
    virtual CinemoError SendKey(int32_t code) = 0;
};

// A GPS fix for the phone: antenna state, position (degrees x 1e6), height (m x 10), speed (cm/s),
// heading (degrees x 10), satellites used and visible, and the monotonic time in microseconds.
struct CinemoCarLifeGPSInfo {
    uint32_t antennaState;
    int32_t latitude;
    int32_t longitude;
    int32_t height;
    uint32_t speed;
    int32_t heading;
    uint32_t reserved24;
    uint32_t satsUsed;
    uint32_t satsVisible;
    uint32_t reserved36;
    uint64_t time;
};
static_assert(sizeof(CinemoCarLifeGPSInfo) == 48);
static_assert(offsetof(CinemoCarLifeGPSInfo, time) == 40);

class ICinemoCarLifeSensor : public ICinemoObject {
public:
    virtual CinemoError SendGPSInfo(const CinemoCarLifeGPSInfo& info) = 0;
    // The vehicle speed in km/h at the monotonic time in microseconds.
    virtual CinemoError SendVehicleSpeed(int32_t speed, uint64_t time) = 0;
    // The answer to the phone's sensor subscription.
    virtual CinemoError SendSubscriptionReply(const CinemoCarLifeSensorEntry* entries, uint32_t count) = 0;
};

class ICinemoCarLifeNavigation : public ICinemoObject {
public:
    virtual CinemoError Subscribe(const CinemoCarLifeNavDataSubscription& subscription) = 0;
    virtual CinemoError Start(const CinemoCarLifeNavDataSubscription& subscription) = 0;
    virtual CinemoError Stop(const CinemoCarLifeNavDataSubscription& subscription) = 0;
};

class ICinemoCarLife : public ICinemoObject {
public:
    virtual CinemoError SetMetapool(ICinemoMetapool* metapool) = 0;
    virtual CinemoError RegisterCallbacks(const CinemoCarLifeCallbacks* callbacks, void* context) = 0;
    virtual CinemoError Connect(const char* url) = 0;
    virtual CinemoError VideoEncoderCommand(int32_t command) = 0;  // 0 start, 1 stop
    virtual CinemoError SetAudioOutput(int32_t stream, const CinemoAudioDevice& device) = 0;
    virtual CinemoError SetAudioCapture(const CinemoAudioDevice& device) = 0;
    virtual CinemoError LaunchView(int32_t mode) = 0;
    virtual CinemoError GoToForeground() = 0;
    virtual CinemoError ModuleStatus(int32_t module, int32_t status) = 0;
};

CinemoError CinemoCreateCarLife(ICinemoCarLife** out);
