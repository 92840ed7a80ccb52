#pragma once
// The text of a 256-byte slot as a record can hold it.

#include "common/DeviceText.h"

#include <string>

namespace tarq {

// The text of a 256-byte slot as a record can hold it: up to its first zero byte and never
// more than 255 characters, even when a peer filled the slot without a terminator. Writing and
// matching with the same text keeps a stored device findable by the record it came from.
inline std::string slotText(const char (&slot)[DEVICE_TEXT_SIZE])
{
    return readBoundedText(slot, DEVICE_TEXT_MAX_LENGTH);
}

} // namespace tarq
