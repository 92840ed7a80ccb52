#pragma once
// Every line of the storage classes begins with the class tag.

#include <cstdint>
#include <string>

#include "tarq/runtime/log/VoskLogWrapper.h"

// Every line of the storage classes begins with the class tag, the operation in square
// brackets and one blank; errors and warnings then carry their markers.
namespace tarq::storage {

constexpr const char kErr[] = "@@@ ERR. ";
constexpr const char kWarn[] = "@@@ WARN. ";

// The start of a storage line; each storage class's tag() makes it for TARQ_LOG.
inline std::string linePrefix(const char* tag, const char* operation)
{
    return std::string(tag) + "[" + operation + "] ";
}

// Addresses are logged as numbers.
inline unsigned long addressValue(const void* address)
{
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(address));
}

} // namespace tarq::storage
