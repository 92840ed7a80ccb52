#pragma once

#include <cstdint>

// What the HiCar SDK asks of the south-adaptor plug-ins of the head unit. The SDK finds them at
// run time, by the names of the functions they export: the device plug-in, a library it loads
// by file name, and the location handler, which the engine's library brings into the process.
// The records and function types below are the SDK's side of that interface; a plug-in
// implements them.

extern "C" {

// The listener the SDK registers with the device plug-in: two 8-byte words.
struct HesperListenerRecord {
    std::uint64_t words[2];
};

// The SDK's receivers of the location handler's four sentence slots: callback n receives slot
// n (text, length).
struct GpsDataCallbacks {
    void (*onSlot[4])(const char* text, std::uint32_t length);
};

// The location handler's operations as the SDK calls them.
struct GpsHandlerOps {
    int (*registerGPSDataCallback)(const GpsDataCallbacks* callbacks);
    int (*unRegisterGPSDataCallback)();
    int (*getGPSParams)(std::int32_t* first, std::int32_t* second, std::int32_t* third);
    int (*reserved[3])();
};

} // extern "C"

namespace hicarsdk {

// The exports the SDK looks up, by these names.
constexpr const char* kDeviceGetState = "DMSDPGetState";
constexpr const char* kDeviceGetType = "DMSDPGetDeviceType";
constexpr const char* kDeviceGetServiceCapability = "DMSDPGetDeviceServiceCapability";
constexpr const char* kDeviceRegisterListener = "HesperRegisterListener";
constexpr const char* kDeviceGetCustomProps = "DMSDPGetDeviceCustomProps";
constexpr const char* kGetGpsHandler = "DMSDPGetGpsHandler";

// Their types: 0 done, a negative code otherwise.
using DeviceGetOne = int (*)(std::int32_t* value);
using DeviceGetTwo = int (*)(std::int32_t* first, std::int32_t* second);
using DeviceRegisterListener = int (*)(const HesperListenerRecord* listener);
using DeviceGetCustomProps = int (*)(const void* properties);
using GetGpsHandler = int (*)(GpsHandlerOps* ops);

} // namespace hicarsdk
