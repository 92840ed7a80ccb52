#pragma once

// The plug-in's screen control, as the framework calls it.

#include "libpavane/Sources/Core/PlatformScreenControl.h"

// The plug-in's screen control: at session start it sets the video player up on the main
// display's rectangle and tells the host the surface; at session end it tears the player down.
// Both run off the caller's thread, on threads kept for the process, and the caller waits for
// them (up to 5 seconds are only logged; the caller returns when the work has ended).
class ZEPHONScreenControl : public PlatformScreenControl {
public:
    ZEPHONScreenControl();
    ~ZEPHONScreenControl() override;

    void handleSessionCreated(void* context) override;
    void handleSessionStarted(void* context) override;
    void handleSessionFinalized(void* context) override;
    void sendTriggerEvent(ScreenTriggerEventType event) override;
    OSStatus setSurface(void* session, uint32_t surfaceID) override;
};
