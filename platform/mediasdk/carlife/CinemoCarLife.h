#pragma once

#include "platform/mediasdk/cinemo/CinemoObjects.h"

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
    void (*onConnectStatus)(void*, int32_t);
    void (*onBeginSession)(void*);
    void (*onEndSession)(void*);
    void (*onDeviceInfo)(void*, const CinemoCarLifeDeviceInfo&);
    void (*onVideoEncoderEvent)(void*, int32_t, uint32_t, uint32_t, uint32_t);
    void (*onScreenEvent)(void*, int32_t);
    void (*onFocusEvent)(void*, int32_t);
    void (*onNotification)(void*, int32_t);
    void (*onTelephoneStateChanged)(void*, int32_t);
    void (*onGoToDesktop)(void*);
    void (*onGoToForegroundResponse)(void*);
    void (*onRequestGoToForeground)(void*);
    void (*onModuleStatus)(void*, const CinemoCarLifeModuleStatus&);
    void (*OnFocusAreaStatus)(void*, uint32_t);
    void (*reserved14)(void*);
    void (*onAudioUIActionSound)(void*);
    void (*onAudioPlaybackStart)(void*, int32_t);
    void (*onAudioPlaybackStop)(void*, int32_t);
    void (*onAudioVoiceSessionStatus)(void*, int32_t);
    void (*onBTHFPRequest)(void*, const CinemoCarlifeBTHFPRequest&);
    void (*onBTStartAutopair)(void*, const CinemoCarLifeBTAutoPair&);
    void (*onBTHFPStatusRequest)(void*, int32_t);
    void (*onBTIdentifyResult)(void*, const CinemoCarLifeBTIdentifyResult&);
    void (*onBTHFPCallStatusCover)(void*, const CinemoCarLifeBTHFPCallStatusCover&);
    void (*onBTOOBInfo)(void*, const CinemoCarLifeBTPairInfo&);
    void (*onMediaInfo)(void*, const CinemoCarLifeMediaInfo&);
    void (*onMediaProgress)(void*, int32_t);
    void (*onNavSubscribeDone)(void*, const CinemoCarLifeNavDataSubscription&);
    void (*onNavNextTurnInfo)(void*, const CinemoCarLifeNextTurnInfo&);
    void (*onNavGuideInfo)(void*, const CinemoCarLifeGuideInfo&);
    void (*onSensorSubscribe)(void*, const CinemoCarLifeSensorSubscription&);
    void (*onSensorStart)(void*, const CinemoCarLifeSensorSubscription&);
    void (*onSensorStop)(void*, const CinemoCarLifeSensorSubscription&);
};
static_assert(sizeof(CinemoCarLifeCallbacks) == 264);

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
