#pragma once

// The choice of a codec configuration between the local codec and a peer.

#include <cstdint>

namespace quenta::avaal {

// Writes to `out` the configuration of `codec` (SBC, MP3 or AAC) that both the local codec's
// information elements `local` and the peer's capabilities `peer` allow, and returns
// QJAVAAL_A2DP_OK, or the A2DP error of the first field the two sides share no value of.
uint8_t negotiateConfiguration(uint32_t codec, const uint8_t* local, const uint8_t* peer, uint8_t* out);

} // namespace quenta::avaal
