#pragma once

// The table of callbacks through which the engine reports the phone to the session core.

#include "platform/mediasdk/carlife/CinemoCarLife.h"

// The functions through which the engine reports what the phone does, on the engine's own
// threads, with the session core (a CarLifeCallbackTarget) as context. All answer 0 but the
// voice-session status, which answers 1 for a wake-up and for an unknown status.
class CCarLifeCallbacks {
public:
    static const CinemoCarLifeCallbacks& record();

    static int32_t onConnectStatus(void* context, int32_t status);
    static int32_t onBeginSession(void* context);
    static int32_t onEndSession(void* context);
    static int32_t onDeviceInfo(void* context, const CinemoCarLifeDeviceInfo& info);
    static int32_t onVideoEncoderEvent(void* context, int32_t event, uint32_t width, uint32_t height,
                                       uint32_t framerate);
    static int32_t onScreenEvent(void* context, int32_t state);
    static int32_t onFocusEvent(void* context, int32_t state);
    static int32_t onNotification(void* context, int32_t notification);
    static int32_t onTelephoneStateChanged(void* context, int32_t state);
    static int32_t onGoToDesktop(void* context);
    static int32_t onGoToForegroundResponse(void* context);
    static int32_t onRequestGoToForeground(void* context);
    static int32_t onModuleStatus(void* context, const CinemoCarLifeModuleStatus& status);
    static int32_t OnFocusAreaStatus(void* context, uint32_t area);
    static int32_t onAudioUIActionSound(void* context);
    static int32_t onAudioPlaybackStart(void* context, int32_t stream);
    static int32_t onAudioPlaybackStop(void* context, int32_t stream);
    static int32_t onAudioVoiceSessionStatus(void* context, int32_t status);
    static int32_t onBTHFPRequest(void* context, const CinemoCarlifeBTHFPRequest& request);
    static int32_t onBTStartAutopair(void* context, const CinemoCarLifeBTAutoPair& request);
    static int32_t onBTHFPStatusRequest(void* context, int32_t type);
    static int32_t onBTIdentifyResult(void* context, const CinemoCarLifeBTIdentifyResult& result);
    static int32_t onBTHFPCallStatusCover(void* context, const CinemoCarLifeBTHFPCallStatusCover& cover);
    static int32_t onBTOOBInfo(void* context, const CinemoCarLifeBTPairInfo& info);
    static int32_t onMediaInfo(void* context, const CinemoCarLifeMediaInfo& info);
    static int32_t onMediaProgress(void* context, int32_t position);
    static int32_t onNavSubscribeDone(void* context, const CinemoCarLifeNavDataSubscription& subscription);
    static int32_t onNavNextTurnInfo(void* context, const CinemoCarLifeNextTurnInfo& info);
    static int32_t onNavGuideInfo(void* context, const CinemoCarLifeGuideInfo& info);
    static int32_t onSensorSubscribe(void* context, const CinemoCarLifeSensorSubscription& subscription);
    static int32_t onSensorStart(void* context, const CinemoCarLifeSensorSubscription& subscription);
    static int32_t onSensorStop(void* context, const CinemoCarLifeSensorSubscription& subscription);

private:
    static void handleVoiceModule(void* context, int32_t state);
    static void handleMicModule(void* context, int32_t state);
    static void logSensorSubscription(const CinemoCarLifeSensorSubscription& subscription);
};
