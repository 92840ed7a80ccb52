#pragma once

#include "platform/airplay/CFTypes.h"

#include <cstddef>
#include <cstdint>

// Builders of the property values that the server delegate hands the phone: each appends one
// dictionary to `array` (keys as named below) and answers kParamErr for a missing array.

// {"type": streamType, "audioType", "inputFormats", "outputFormats"}
OSStatus AirPlayInfoArrayAddAudioFormat(CFMutableArrayRef array, int32_t streamType, CFStringRef audioType,
                                        uint64_t inputFormats, uint64_t outputFormats);
// {"type", "audioType", "sampleRate", "sampleSize", "channels", "inputLatencyMicros", "outputLatencyMicros"}
OSStatus AirPlayInfoArrayAddAudioLatency(CFMutableArrayRef array, int32_t streamType, CFStringRef audioType,
                                         uint32_t sampleRate, uint32_t sampleSize, uint32_t channels,
                                         uint32_t inputLatency, uint32_t outputLatency);
// {"uuid", "features", "primaryInputDevice", "maxFPS", "widthPixels", "heightPixels",
//  "widthPhysical", "heightPhysical"}; kParamErr also without a display ID.
OSStatus AirPlayInfoArrayAddScreenDisplay(CFMutableArrayRef array, CFStringRef displayID, uint32_t features,
                                          uint32_t primaryInputDevice, uint32_t maxFPS, uint32_t widthPixels,
                                          uint32_t heightPixels, uint32_t widthPhysical, uint32_t heightPhysical);
// {"uuid": deviceUID, "name", "hidVendorID", "hidProductID", "hidCountryCode", "hidDescriptor"
//  (data), "displayUUID" (only with a display ID)}
OSStatus AirPlayInfoArrayAddHIDDevice(CFMutableArrayRef array, uint32_t deviceUID, const char* name,
                                      uint16_t vendorID, uint16_t productID, uint16_t countryCode,
                                      const uint8_t* descriptor, size_t descriptorLength, CFStringRef displayID);
