#pragma once

// The session delegate registered on every new AirPlay session.

#include "platform/airplay/AirPlayReceiver.h"

// The session delegate that the server delegate registers on every new AirPlay session: it
// keeps the context manager's session state, tells the media plug-in's controls and forwards
// each event to the host's session or command listener. The context is the receiver object.
class CarPlaySessionCallbacks {
public:
    static void registerDelegate(AirPlayReceiverSessionRef session, void* context);

    static OSStatus handleSessionInitialize(AirPlayReceiverSessionRef session, void* context);
    static void handleSessionStarted(AirPlayReceiverSessionRef session, void* context);
    static void handleSessionFinalized(AirPlayReceiverSessionRef session, void* context);
    static CFTypeRef handleSessionCopyProperty(AirPlayReceiverSessionRef session, CFStringRef property,
                                               CFTypeRef qualifier, OSStatus* outErr, void* context);
    static OSStatus handleSessionControl(AirPlayReceiverSessionRef session, CFStringRef command, CFTypeRef qualifier,
                                         CFDictionaryRef params, CFDictionaryRef* outParams, void* context);
    static void handleModesChanged(AirPlayReceiverSessionRef session, const AirPlayModeState* state, void* context);
    static void handleRequestUI(AirPlayReceiverSessionRef session, CFStringRef url, void* context);
    static void handleDuckAudio(AirPlayReceiverSessionRef session, double durationSeconds, double volume,
                                void* context);
    static void handleUnduckAudio(AirPlayReceiverSessionRef session, double durationSeconds, void* context);
    static void handlePerformHapticFeedback(AirPlayReceiverSessionRef session, int32_t feedbackType,
                                            uint32_t deviceUID, void* context);
    // The completion of every change-modes request of the host (no context).
    static void handleChangeModesComplete(OSStatus status, CFDictionaryRef completion, void* context);

    static OSStatus handleDisableBluetooth(AirPlayReceiverSessionRef session, CFDictionaryRef params, void* context);
    static OSStatus handleHidSetInputMode(AirPlayReceiverSessionRef session, CFDictionaryRef params, void* context);
    static void getAppStateFromChangeModesComplete(AirPlayModeState& state, CFArrayRef appStates);
    static void getResourcesChangeModesComplete(AirPlayModeState& state, CFArrayRef resources);
};
