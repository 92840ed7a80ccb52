#pragma once

#include "platform/hicarsdk/HiCarSdkTypes.h"

#include <cstdint>

// The HiCar SDK's core calls as the engine makes them, with the tables of functions that the
// engine hands to the SDK. The stand-in answers them as the SDK would and records each call
// (see Phone.h).

extern "C" {

// The engine's functions that the SDK calls on its own threads, in the SDK's order.
struct HiCarListener {
    void (*getHandle)(void* handle);
    void (*deviceChange)(const char* deviceId, std::uint32_t idLength, int state, int errorCode);
    void (*deviceServiceChange)(const char* data, std::uint32_t length, int state);
    void (*dataReceive)(const char* deviceId, std::uint32_t idLength, int dataType, const char* data,
                        std::uint32_t dataLength);
    std::int32_t (*getSecureFileSize)(const char* name);
    std::int32_t (*readSecureFile)(const char* name, std::uint32_t nameLength, std::uint8_t* buffer,
                                   std::uint32_t length);
    std::int32_t (*writeSecureFile)(const char* name, std::uint32_t nameLength, const std::uint8_t* data,
                                    std::uint32_t length);
    std::int32_t (*removeSecureFile)(const char* name);
    std::int32_t (*getVideoData)(const std::uint8_t* data, std::uint32_t size, std::uint64_t timestamp,
                                 std::uint64_t unused, const void* frameInfo);
    void (*showStartPage)();
};

// The engine's log sinks for the SDK's own lines: tag, subtag, format and its arguments.
using HiCarLogFunction = void (*)(const char* tag, const char* subtag, const char* format, ...);
struct HiCarLogTable {
    HiCarLogFunction logDebug;
    HiCarLogFunction logInfo;
    HiCarLogFunction logWarning;
    HiCarLogFunction logError;
};

// Event types of HiCarPostEvent.
enum HiCarEventType : int { HICAR_EVENT_REMOTE_CONTROL = 1, HICAR_EVENT_VOICE = 2, HICAR_EVENT_START = 4 };

int HiCarInit(const CarConfig* config, const HiCarLogTable* log);
// Reports the SDK's handle through the table's first entry before it returns.
int HiCarRegisterListener(const HiCarListener* listener);
// A remote-control object (type 1) belongs to the SDK once posted.
int HiCarPostEvent(void* handle, int type, const void* data, std::uint32_t length);
void* HiCarNewObject(void* handle, int kind, std::uint32_t size);
int HiCarSendData(void* handle, int dataType, const void* data, std::uint32_t length);
int HiCarStartProjection(void* handle);
int HiCarPauseProjection(void* handle);
int HiCarStopProjection(void* handle);
// Fills at most `capacity` records of the caller's array; answers how many it filled.
int HiCarGetTrustDeviceList(TrustPhoneInfo* list, std::uint32_t capacity);
int HiCarDeleteTrustDevice(const std::uint8_t* id, std::uint32_t length);
int HiCarDisconnectDevice(const std::uint8_t* id, std::uint32_t length);
int HiCarGetConnectionType(void* handle);
const char* HiCarGetSdkVersion(void* handle);
int HiCarRelease();

} // extern "C"
