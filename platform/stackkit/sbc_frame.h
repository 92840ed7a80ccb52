#pragma once

// What the kit's phones read of SBC frames they send.

#include <stackkit/kit_types.h>

#include <cstddef>

namespace stackkit {

// Whether `data` (of `available` bytes) begins with a whole SBC frame; its length in bytes and its
// PCM frames (samples per channel) from its header.
bool sbcFrameAt(const U8* data, size_t available, size_t* length, U32* samples);

} // namespace stackkit
