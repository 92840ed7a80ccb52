#pragma once

#include "platform/sse/SseLibrary.h"

#include <cstdint>
#include <string>
#include <vector>

// The test side of the SSE stand-in. By default a frame passes through: microphone 0 becomes
// the microphone output and the receive input the receive output. With echo cancellation on,
// the microphone output is microphone 0 with the receive signal's echo removed (speexdsp).
// Debug bytes from the tool come back unchanged as debug output.

namespace sse::testing {

struct Call {
    std::string name;
    uint32_t id = 0;      // sseGetData, sseSetData
    uint32_t channel = 0; // sseGetData, sseSetData
    uint32_t value = 0;   // sseSetData: the 4-byte value; sseReset: the mode
    std::vector<uint8_t> data; // sseSetConfigData: the dataset
    int result = 0;
};

std::vector<Call> calls();
std::vector<Call> callsOf(const std::string& name);
// The next `times` calls of `name` (all when negative) answer `error`.
void failCall(const std::string& name, int error, int times = -1);
void setEchoCancellation(bool on);
// The word that the look-back information parameter answers.
void setLookBackInfo(uint32_t word);
// Handles created and not destroyed.
int liveHandles();
// Forgets calls and scripts; parameters go back to their defaults.
void reset();

// Parameter ids that the stand-in knows.
constexpr uint32_t kParamActiveZone = 0x6E544A82;
constexpr uint32_t kParamLookBackInfo = 0xF334732C;
constexpr uint32_t kParamMicInStatistics = 0x91F81CB4;
constexpr uint32_t kParamRefInStatistics = 0xB6C86258;
constexpr uint32_t kParamAsrAudioInfo = 0x8D5DE3D9;

} // namespace sse::testing
