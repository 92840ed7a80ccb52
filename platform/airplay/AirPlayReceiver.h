#pragma once

#include "platform/airplay/AirPlayModes.h"
#include "platform/airplay/CFTypes.h"
#include "platform/airplay/Dispatch.h"
#include "platform/airplay/InfoArray.h"

#include <cstddef>
#include <cstdint>

// The AirPlay receiver side of the stand-in: the server, the sessions that a phone opens on
// it, and the wireless control client with the controllers (phones) it sees. All are
// reference-counted objects (CFRetain/CFRelease). There is no AirPlay protocol here: the
// phone is played by the test interface (testing/Phone.h) or by the control tool
// (airplay-phone, see Control.md). Every call that the framework makes into a session or a
// control client is recorded, and answers the status scripted for it (default 0).

typedef struct AirPlayReceiverServerObject* AirPlayReceiverServerRef;
typedef struct AirPlayReceiverSessionObject* AirPlayReceiverSessionRef;
typedef struct CarPlayControlClientObject* CarPlayControlClientRef;
typedef struct CarPlayController* CarPlayControllerRef;

// Transport types of a session.
enum : int32_t {
    kAirPlayTransportType_Ethernet = 1,
    kAirPlayTransportType_WiFi = 2,
    kAirPlayTransportType_USB = 8,
    kAirPlayTransportType_Direct = 16,
    kAirPlayTransportType_BTLE = 32,
    kAirPlayTransportType_WiFiDirect = 64,
};

// ---- Server ----

struct AirPlayReceiverServerDelegate {
    void* context;
    OSStatus (*control_f)(AirPlayReceiverServerRef server, CFStringRef command, CFTypeRef qualifier,
                          CFDictionaryRef params, CFDictionaryRef* outParams, void* context);
    CFTypeRef (*copyProperty_f)(AirPlayReceiverServerRef server, CFStringRef property, CFTypeRef qualifier,
                                OSStatus* outErr, void* context);
    OSStatus (*setProperty_f)(AirPlayReceiverServerRef server, CFStringRef property, CFTypeRef qualifier,
                              CFTypeRef value, void* context);
    void (*sessionCreated_f)(AirPlayReceiverServerRef server, AirPlayReceiverSessionRef session, void* context);
    void (*sessionFailed_f)(AirPlayReceiverServerRef server, OSStatus reason, void* context);
};

// A new server with a dispatch queue of its own. When the environment variable
// AIRPLAY_PHONE_SOCKET is set, the first server also opens the control socket of that name
// (abstract namespace) for the airplay-phone tool.
OSStatus AirPlayReceiverServerCreate(AirPlayReceiverServerRef* outServer);
void AirPlayReceiverServerSetDelegate(AirPlayReceiverServerRef server, const AirPlayReceiverServerDelegate* delegate);
// "startServer" and "stopServer" start and stop the server; every command is then passed to
// the delegate's control function, whose status is answered.
OSStatus AirPlayReceiverServerControl(AirPlayReceiverServerRef server, uint32_t flags, CFStringRef command,
                                      CFTypeRef qualifier, CFDictionaryRef params, CFDictionaryRef* outParams);
// "sourceVersion" is the library's own ("320.17.7"); other properties are the delegate's.
CFTypeRef AirPlayReceiverServerCopyProperty(AirPlayReceiverServerRef server, uint32_t flags, CFStringRef property,
                                            CFTypeRef qualifier, OSStatus* outErr);
DispatchQueueRef AirPlayReceiverServerGetDispatchQueue(AirPlayReceiverServerRef server);

// ---- Session ----

struct AirPlayReceiverSessionDelegate {
    void* context;
    OSStatus (*initialize_f)(AirPlayReceiverSessionRef session, void* context);
    void (*finalize_f)(AirPlayReceiverSessionRef session, void* context);
    void (*started_f)(AirPlayReceiverSessionRef session, void* context);
    OSStatus (*control_f)(AirPlayReceiverSessionRef session, CFStringRef command, CFTypeRef qualifier,
                          CFDictionaryRef params, CFDictionaryRef* outParams, void* context);
    CFTypeRef (*copyProperty_f)(AirPlayReceiverSessionRef session, CFStringRef property, CFTypeRef qualifier,
                                OSStatus* outErr, void* context);
    void* reserved;
    void (*modesChanged_f)(AirPlayReceiverSessionRef session, const AirPlayModeState* state, void* context);
    void (*requestUI_f)(AirPlayReceiverSessionRef session, CFStringRef url, void* context);
    void (*duckAudio_f)(AirPlayReceiverSessionRef session, double durationSeconds, double volume, void* context);
    void (*unduckAudio_f)(AirPlayReceiverSessionRef session, double durationSeconds, void* context);
    void (*hapticFeedback_f)(AirPlayReceiverSessionRef session, int32_t feedbackType, uint32_t deviceUID,
                             void* context);
};

typedef void (*AirPlayReceiverSessionChangeModesCompletion)(OSStatus status, CFDictionaryRef response, void* context);

void AirPlayReceiverSessionSetDelegate(AirPlayReceiverSessionRef session, const AirPlayReceiverSessionDelegate* delegate);
// Session properties: "transportType" (number), "peerInterfaceMACAddress" (6 bytes of data),
// "clientOSBuildVersion", "sessionID", "deviceID", "sourceVersion", "connectionName" (strings),
// and whatever else the phone set. A missing one answers null and kNotFoundErr.
CFTypeRef AirPlayReceiverSessionCopyProperty(AirPlayReceiverSessionRef session, uint32_t flags, CFStringRef property,
                                             CFTypeRef qualifier, OSStatus* outErr);
// The phone's interface MAC address of the session.
OSStatus AirPlayReceiverSessionGetPeerInterfaceMACAddress(AirPlayReceiverSessionRef session, uint8_t outAddress[6]);
DispatchQueueRef AirPlayReceiverSessionGetDispatchQueue(AirPlayReceiverSessionRef session);
// The completion runs on the session's queue with the scripted status.
OSStatus AirPlayReceiverSessionChangeModes(AirPlayReceiverSessionRef session, const AirPlayModeChanges* changes,
                                           CFStringRef reason, AirPlayReceiverSessionChangeModesCompletion completion,
                                           void* context);
OSStatus AirPlayReceiverSessionForceKeyFrame(AirPlayReceiverSessionRef session);
OSStatus AirPlayReceiverSessionSendHIDReport(AirPlayReceiverSessionRef session, uint32_t deviceUID,
                                             const uint8_t* report, size_t size);
OSStatus AirPlayReceiverSessionSetNightMode(AirPlayReceiverSessionRef session, bool nightMode);
OSStatus AirPlayReceiverSessionSetLimitedUI(AirPlayReceiverSessionRef session, bool limitedUI);
OSStatus AirPlayReceiverSessionRequestUI(AirPlayReceiverSessionRef session, CFStringRef url);
OSStatus AirPlayReceiverSessionRequestSiriAction(AirPlayReceiverSessionRef session, int32_t action);
OSStatus AirPlayReceiverSessionUpdateVehicleInformation(AirPlayReceiverSessionRef session, CFDictionaryRef information);
OSStatus AirPlayReceiverSessionSendiAPMessage(AirPlayReceiverSessionRef session, CFDataRef message,
                                              void (*completion)(OSStatus, void*), void* context);

// The phone's form of a mode-change request: a dictionary with the non-zero fields of the
// request ("screen" and "mainAudio" dictionaries of "type", "priority", "takeConstraint",
// "borrowOrUnborrowConstraint", "borrowID"; "speech", "phoneCall", "turnByTurn"; "reason").
CFDictionaryRef AirPlayCreateModesDictionary(const AirPlayModeChanges* changes, CFStringRef reason, OSStatus* outErr);

// ---- Wireless control client and controllers ----

enum CarPlayControlClientEvent : int32_t {
    kCarPlayControlClientEvent_AddOrUpdateController = 0,
    kCarPlayControlClientEvent_RemoveController = 1,
    kCarPlayControlClientEvent_Stopped = 2,
};

typedef void (*CarPlayControlClientEventFunc)(CarPlayControlClientRef client, CarPlayControlClientEvent event,
                                              void* eventInfo, void* context);

// Events arrive on the server's queue; `eventInfo` is the controller (null for "stopped").
OSStatus CarPlayControlClientCreateWithServer(CarPlayControlClientRef* outClient, AirPlayReceiverServerRef server,
                                              CarPlayControlClientEventFunc eventFunc, void* context);
OSStatus CarPlayControlClientStart(CarPlayControlClientRef client);
OSStatus CarPlayControlClientStop(CarPlayControlClientRef client);
OSStatus CarPlayControlClientConnect(CarPlayControlClientRef client, CarPlayControllerRef controller);
OSStatus CarPlayControlClientDisconnect(CarPlayControlClientRef client, CarPlayControllerRef controller);
// A Wi-Fi station with this address (IPv4 text) has left the access point.
OSStatus CarPlayControlClientSTALeft(CarPlayControlClientRef client, CarPlayControllerRef controller,
                                     CFStringRef address);

CFStringRef CarPlayControllerCopyName(CarPlayControllerRef controller, OSStatus* outErr);
OSStatus CarPlayControllerGetBluetoothMacAddress(CarPlayControllerRef controller, uint8_t outAddress[6]);
// kNotFoundErr once the controller has been removed.
OSStatus CarPlayControllerGetInterfaceName(CarPlayControllerRef controller, char* buffer, size_t size);
CFStringRef CarPlayControllerCopySourceVersion(CarPlayControllerRef controller, OSStatus* outErr);
