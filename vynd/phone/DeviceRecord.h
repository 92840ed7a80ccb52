#pragma once

// Reading the connection manager's device records.

#include "common/VynPackets.h"
#include "common/WireRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vyn {

// Reading the connection manager's device records (qlm::QlmBraxDevice).

// Service types (qlm::E_SERVICETYPE_TAG): the index of a service-state byte of a record and
// the type of a service element.
constexpr uint8_t kServiceTypeCount = 15;
constexpr uint8_t kServiceTypeHfp = 0;
constexpr uint8_t kServiceTypeA2dp = 1;
// All types, or none.
constexpr uint8_t kServiceTypeAll = 15;

// Bits of a service-state byte.
constexpr uint8_t kServiceTemporarilyNotAvailable = 0x01;
constexpr uint8_t kServiceSupported = 0x02;
constexpr uint8_t kServiceConnecting = 0x04;
constexpr uint8_t kServiceConnected = 0x08;
constexpr uint8_t kServiceDisconnecting = 0x10;
constexpr uint8_t kServiceLastConnected = 0x20;
constexpr uint8_t kServiceDeactivated = 0x40;

// A projection service type: the wired and wireless types of CarPlay, Android Auto,
// MirrorLink, CarLife and HiCar.
constexpr bool isProjectionServiceType(uint8_t type)
{
    return (type >= 2 && type <= 9) || type == 13 || type == 14;
}

// The state byte of a service type (the callers keep to the service types); 0 past the record.
inline uint8_t serviceState(const qlm::QlmBraxDevice& record, uint8_t type)
{
    uint8_t state = 0;
    wire::readRecordAt(&record, sizeof(record), offsetof(qlm::QlmBraxDevice, mStateHFP) + type, state);
    return state;
}

// A text field, read to its first zero or its end.
template <std::size_t N>
std::string textOf(const char (&field)[N])
{
    return wire::textOf(field);
}

inline std::string uniqueIdOf(const qlm::QlmBraxDevice& record)
{
    return textOf(record.mDeviceId);
}

} // namespace vyn
