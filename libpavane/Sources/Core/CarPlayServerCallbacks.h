#pragma once

#include "platform/airplay/AirPlayReceiver.h"

// The AirPlay server's delegate functions.
class CarPlayServerCallbacks {
public:
    // Whether the controller's session would run wirelessly, from its interface name: 1 for
    // any interface but the USB network interface "ncm0" (also when the name cannot be read,
    // as a controller no longer announced was wireless), 0 for "ncm0", -1 unknown.
    static int isControlClientWireless(CarPlayControllerRef controller);
};
