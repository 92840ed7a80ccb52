#pragma once

// The transport a session runs on, read from its "transportType" property.

#include "platform/airplay/AirPlayReceiver.h"

#include <cstdint>


// "Enet", "WiFi", "USB", "Direct", "BTLE", "WFD", "?" for any other value.
const char* transportTypeName(int32_t type);
// Wi-Fi and Wi-Fi Direct sessions are wireless.
bool isWirelessTransport(int32_t type);
// Reads the session's transport type; the library's status when it cannot be read, kUnknownErr
// when the property holds no number.
OSStatus copySessionTransportType(AirPlayReceiverSessionRef session, int32_t* type);
