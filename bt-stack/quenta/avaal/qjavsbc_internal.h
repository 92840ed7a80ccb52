#pragma once

// What the adaptation layer asks of the internal SBC codec beyond its exported functions.

#include <quenta/qjavaal.h>

namespace quenta::avsbc {

// Whether the codec object is an encoder of the internal SBC codec.
bool isInternalEncoder(const QJAVCODECS_Codec_t* codec);

} // namespace quenta::avsbc
