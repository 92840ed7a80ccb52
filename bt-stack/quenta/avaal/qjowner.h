#pragma once

// The owner of a PCM stream travels through the stream layer as a 64-bit handle: the service id
// packed into it, without the record's padding.

#include <quenta/quenta_service.h>

#include <cstdint>

namespace quenta::audio {

inline uint64_t ownerHandleOf(const QUENTA_ServiceId& owner)
{
    return static_cast<uint64_t>(owner.id) | (static_cast<uint64_t>(owner.service) << 32);
}

inline QUENTA_ServiceId serviceIdOf(uint64_t handle)
{
    QUENTA_ServiceId owner{};
    owner.id = static_cast<uint8_t>(handle & 0xFF);
    owner.service = static_cast<uint32_t>(handle >> 32);
    return owner;
}

} // namespace quenta::audio
