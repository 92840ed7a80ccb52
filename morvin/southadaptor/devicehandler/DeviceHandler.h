#pragma once

// The DMSDP device plug-in that tells the HiCar SDK what kind of device the head unit is.

#include "platform/hicarsdk/PluginInterface.h"

#include <cstdint>
#include <mutex>

// The DMSDP device plug-in that the HiCar SDK loads to learn what kind of device the head unit
// is. Its answers are fixed.

// The SDK's listener record (two 8-byte words), kept but never called.
extern "C" {

struct HesperListenerSlot {
    HesperListenerRecord record;
    // Guards the record: taken only by the SDK's thread that registers its listener.
    std::mutex mutex;
};

__attribute__((visibility("default"))) extern HesperListenerSlot g_listener;

// 0 done; -13 for an invalid argument.
__attribute__((visibility("default"))) int DMSDPGetState(std::int32_t* state);
__attribute__((visibility("default"))) int DMSDPGetDeviceType(std::int32_t* type);
__attribute__((visibility("default"))) int DMSDPGetDeviceServiceCapability(std::int32_t* first, std::int32_t* second);
__attribute__((visibility("default"))) int HesperRegisterListener(const HesperListenerRecord* listener);
// Accepts a property record whose 8-byte word at offset 16 is set; writes nothing.
__attribute__((visibility("default"))) int DMSDPGetDeviceCustomProps(const void* properties);

} // extern "C"
