#pragma once

#include "platform/mediasdk/carlife/CinemoCarLife.h"

// The functions through which the engine reports what the phone does, on the engine's own
// threads, with the session core as context.
class CCarLifeCallbacks {
public:
    static const CinemoCarLifeCallbacks& record();

    static void onConnectStatus(void* context, int32_t status);
    static void onBeginSession(void* context);
    static void onEndSession(void* context);
    static void onDeviceInfo(void* context, const CinemoCarLifeDeviceInfo& info);
    static void onScreenEvent(void* context, int32_t state);
    static void onNotification(void* context, int32_t notification);
    static void OnFocusAreaStatus(void* context, uint32_t area);
    static void onEntryAndExitOnly(void* context);
};
