#pragma once

// The screen side of the media plug-in as the framework sees it; the base stands in when the
// plug-in or its factory is missing, and each operation then only logs.

#include "platform/airplay/Status.h"

#include <cstdint>

class PlatformScreenControl {
public:
    enum ScreenTriggerEventType : uint32_t {
        kScreenTriggerEvent_TouchReleased = 0,
        kScreenTriggerEvent_TouchPressed = 1,
        kScreenTriggerEvent_RequestUI = 2,
    };

    PlatformScreenControl() = default;
    virtual ~PlatformScreenControl() = default;
    PlatformScreenControl(const PlatformScreenControl&) = delete;
    PlatformScreenControl& operator=(const PlatformScreenControl&) = delete;

    virtual void handleServerStarted(void* context);
    virtual void handleServerStopped(void* context);
    virtual void handleSessionCreated(void* context);
    virtual void handleSessionStarted(void* context);
    virtual void handleSessionFinalized(void* context);
    virtual void stopForcibly(void* screenStream);
    virtual void sendTriggerEvent(ScreenTriggerEventType event);
    // The base answers kUnsupportedTypeErr.
    virtual OSStatus setSurface(void* session, uint32_t surfaceID);
};
