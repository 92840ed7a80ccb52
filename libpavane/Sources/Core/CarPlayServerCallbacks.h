#pragma once

// The AirPlay server's delegate functions and the wireless control client's event function.
// Every answer to the phone is built on demand from the configuration that the context manager
// holds; values returned to the library are new and belong to it. The context is the receiver
// object, passed on unchanged.

#include "platform/airplay/AirPlayReceiver.h"

class CarPlayServerCallbacks {
public:
    static OSStatus handleControl(AirPlayReceiverServerRef server, CFStringRef command, CFTypeRef qualifier,
                                  CFDictionaryRef params, CFDictionaryRef* outParams, void* context);
    static CFTypeRef handleCopyProperty(AirPlayReceiverServerRef server, CFStringRef property, CFTypeRef qualifier,
                                        OSStatus* outErr, void* context);
    static OSStatus handleSetProperty(AirPlayReceiverServerRef server, CFStringRef property, CFTypeRef qualifier,
                                      CFTypeRef value, void* context);
    static void handleSessionCreated(AirPlayReceiverServerRef server, AirPlayReceiverSessionRef session,
                                     void* context);
    static void handleSessionFailed(AirPlayReceiverServerRef server, OSStatus reason, void* context);
    static void handleControlClientEvent(CarPlayControlClientRef client, CarPlayControlClientEvent event,
                                         void* eventInfo, void* context);

    // Whether the controller's session would run wirelessly, from its interface name: 1 for
    // any interface but the USB network interface "ncm0" (also when the name cannot be read,
    // as a controller no longer announced was wireless), 0 for "ncm0", -1 unknown.
    static int isControlClientWireless(CarPlayControllerRef controller);

    // The properties every phone needs; null (no error) for any other key.
    static CFTypeRef copyRequiredProperty(CFStringRef property);
    static CFArrayRef copyBluetoothIDs();
    static CFArrayRef copyAudioFormats();
    static CFArrayRef copyAudioLatencies();
    static CFStringRef copyDeviceID();
    static CFArrayRef copyDisplays();
    static CFArrayRef copyHIDDevices();
    static CFArrayRef copyExtendedFeatures();
    static CFArrayRef copyLimitedUIElements();
    static CFStringRef copyOEMIconLabel();
    static CFDataRef copyOEMIcon();
    static CFArrayRef copyOEMIcons();
    static CFDictionaryRef copyVehicleInformation();
};
