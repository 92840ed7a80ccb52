#pragma once

#include <cstdint>

// Status values of the AirPlay support library: signed 32-bit, 0 for success, failures in the
// library's negative status space.
typedef int32_t OSStatus;

enum : OSStatus {
    kNoErr = 0,
    kUnknownErr = -6700,
    kParamErr = -6705,
    kStateErr = -6709,
    kUnsupportedErr = -6714,
    kSizeErr = -6717,
    kNotPreparedErr = -6718,
    kTimeoutErr = -6722,
    kNotFoundErr = -6727,
    kNoMemoryErr = -6728,
    kUnsupportedDataErr = -6732,
    kNotHandledErr = -6734,
    kUnsupportedTypeErr = -6735,
    kNotInitializedErr = -6736,
    kFormatErr = -6740,
    kResponseErr = -6742,
    kNoResourcesErr = -6745,
    kEndingErr = -6753,
};
