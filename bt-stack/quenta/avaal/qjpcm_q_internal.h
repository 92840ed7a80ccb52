#pragma once

// The PCM queue's interleaved sample calls as the rest of the library makes them on every block:
// bound inside the library, where the exported names would each be reached through the
// procedure linkage table.

#include <quenta/qjpcm_q.h>

namespace quenta::pcmq {

// As QJPCMQ_WriteSampsInterleaved and QJPCMQ_ReadSampsInterleaved.
__attribute__((visibility("hidden"))) uint32_t writeSamples(QJPCMQ_t* pQ, const int16_t* pSamples, uint32_t samples);
__attribute__((visibility("hidden"))) uint32_t readSamples(QJPCMQ_t* pQ, int16_t* pSamples, uint32_t samples);

} // namespace quenta::pcmq
