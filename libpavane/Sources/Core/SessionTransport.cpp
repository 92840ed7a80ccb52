// The transport a session runs on.

#include "libpavane/Sources/Core/SessionTransport.h"

#include "libpavane/Sources/Core/CFHolder.h"

const char* transportTypeName(int32_t type)
{
    switch (type) {
    case kAirPlayTransportType_Ethernet:
        return "Enet";
    case kAirPlayTransportType_WiFi:
        return "WiFi";
    case kAirPlayTransportType_USB:
        return "USB";
    case kAirPlayTransportType_Direct:
        return "Direct";
    case kAirPlayTransportType_BTLE:
        return "BTLE";
    case kAirPlayTransportType_WiFiDirect:
        return "WFD";
    default:
        return "?";
    }
}

bool isWirelessTransport(int32_t type)
{
    return type == kAirPlayTransportType_WiFi || type == kAirPlayTransportType_WiFiDirect;
}

OSStatus copySessionTransportType(AirPlayReceiverSessionRef session, int32_t* type)
{
    // A constant string lives as long as the process: looked up once, not at every session's
    // start and end.
    static const CFStringRef kTransportType = CFSTR("transportType");
    OSStatus status = kUnknownErr;
    const CFHolder<CFTypeRef> value(AirPlayReceiverSessionCopyProperty(session, 0, kTransportType, nullptr, &status));
    if (status != kNoErr) {
        return status;
    }
    if (!value || CFGetTypeID(value.get()) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(value.get()), kCFNumberSInt32Type, type)) {
        return kUnknownErr;
    }
    return kNoErr;
}
